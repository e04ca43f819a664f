/*
 * Builds the program's icon lists from SVG resources and runs the animated logo. LoadImageList
 * asks LayoutOf for a folder, count, size and tone, then fills an ImageList with icons backed by
 * SvgPictureEngine. No drawing is rendered at that point: the engine renders, recolours and stores
 * a pixmap in QPixmapCache when one is asked for. Functions that hand out a resource path or build
 * icons register the resources first. LogoAnimation plays one of two GIFs chosen by pixel ratio,
 * and its paint handler is where a change of screen is noticed.
 */
#include "widgets/image_lists.h"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QMouseEvent>
#include <QMovie>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <mutex>

// Resources compiled into a static library are only registered when something asks for them.
static void RegisterImageResources() {
    // The macro declares an outside function, so it has to stand in a function outside every
    // namespace; inside the anonymous one below it would name a symbol that does not exist.
    Q_INIT_RESOURCE(images);
}

namespace {

void EnsureImageResources() {
    static std::once_flag once;
    std::call_once(once, RegisterImageResources);
}

// How a list shows its drawings: the plain colours, softened colours for the resting state of
// lists that have a separate "hot" list (the hover state shows the plain colours), or the
// greyed disabled look.
enum class Tone { Plain, Muted, Disabled };

// Works in place: each channel moves towards the pixel's grey by `amount`, then towards white by
// `lighten`, and alpha is scaled by `opacity`. With the disabled values 1.0, 0.35 and 0.5, opaque
// red (255, 0, 0) has grey 76.2, becomes 139 in all three channels and gets alpha 128.
void MixTowardsGrey(QImage& image, double amount, double lighten, double opacity) {
    // The sums need straight colour values. In the premultiplied format the channels are already
    // scaled by alpha, and lightening could push them above it.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const double grey = 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
            auto channel = [&](int c) {
                double v = c + (grey - c) * amount;
                v += (255.0 - v) * lighten;
                return qBound(0, qRound(v), 255);
            };
            line[x] = qRgba(channel(qRed(p)), channel(qGreen(p)), channel(qBlue(p)),
                            qRound(qAlpha(p) * opacity));
        }
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Renders an SVG drawing at whatever pixel size is asked for. An optional simpler drawing
// serves the small sizes.
class SvgPictureEngine : public QIconEngine {
public:
    SvgPictureEngine(QString path, Tone tone, QString smallPath = {}, int smallUpTo = 0)
        : path_(std::move(path)),
          smallPath_(std::move(smallPath)),
          smallUpTo_(smallUpTo),
          tone_(tone) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // `rect` is in logical units while pixmap() takes device pixels: a 16 x 16 rect at ratio
        // 1.5 is rendered at 24 x 24 and drawn back into the 16 x 16 rect.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty()) return {};
        Tone tone = tone_;
        // Disabled mode overrides the list's own tone. Active mode only lifts Muted to Plain, so a
        // list made with the Disabled tone stays grey under the pointer.
        if (mode == QIcon::Disabled) tone = Tone::Disabled;
        if (mode == QIcon::Active && tone == Tone::Muted) tone = Tone::Plain;
        // The longer side decides and the limit is inclusive: with a limit of 24, a 24 x 24
        // request takes the small drawing and 25 x 25 the full one.
        const QString& source =
            (!smallPath_.isEmpty() && qMax(size.width(), size.height()) <= smallUpTo_) ? smallPath_
                                                                                       : path_;
        // The key must hold everything that changes the pixels. The mode is already folded into
        // the tone, so a muted list in Active mode shares its entry with the plain list of the
        // same drawing.
        const QString key = QStringLiteral("brisklet-svg:%1:%2x%3:%4")
                                .arg(source)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(static_cast<int>(tone));
        QPixmap cached;
        if (QPixmapCache::find(key, &cached)) return cached;

        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The block ends the painter before the image is recoloured or copied. The drawing
            // goes into the largest centred square: a 20 x 16 request gives side 16, starting at x
            // = 2.
            QSvgRenderer renderer(source);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            const int side = qMin(size.width(), size.height());
            renderer.render(&painter, QRectF((size.width() - side) / 2.0,
                                             (size.height() - side) / 2.0, side, side));
        }
        if (tone == Tone::Muted) MixTowardsGrey(image, 0.35, 0.0, 1.0);
        if (tone == Tone::Disabled) MixTowardsGrey(image, 1.0, 0.35, 0.5);
        cached = QPixmap::fromImage(image);
        // The cache may drop entries at any time, so nothing relies on finding one again; a miss
        // just renders the drawing anew.
        QPixmapCache::insert(key, cached);
        return cached;
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        // QIcon hands over the size in device pixels already.
        QPixmap pm = pixmap(size, mode, state);
        // QPixmap shares its data until written to, so setting the ratio changes this copy and
        // leaves the cached one as it was.
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(16, 16)}; }
    QString key() const override { return QStringLiteral("brisklet-svg"); }
    QIconEngine* clone() const override { return new SvgPictureEngine(*this); }
    // Answered without opening the drawing. This is what tells a filled slot from a free one,
    // whose QIcon has no engine.
    bool isNull() override { return false; }

private:
    QString path_;
    QString smallPath_;
    int smallUpTo_;
    Tone tone_;
};

QIcon SvgIcon(const QString& path, Tone tone) {
    return QIcon(new SvgPictureEngine(path, tone));
}

struct ListLayout {
    const char* folder;
    int count;
    int size;
    Tone tone;
};

// A normal and a hot list name the same folder and count and differ in tone alone, so one index
// means the same drawing in both. A value outside the enum gets an empty list.
ListLayout LayoutOf(ImageListId id) {
    switch (id) {
        case ImageListId::Tabs:
            return {"tabs", TabImage::Count, 16, Tone::Plain};
        case ImageListId::Zones:
            return {"zones", ZoneImage::Count, 16, Tone::Plain};
        case ImageListId::Close:
            return {"close", CloseImage::Count, 16, Tone::Plain};
        case ImageListId::Close12:
            return {"close12", Close12Image::Count, 12, Tone::Plain};
        case ImageListId::AddressBar:
            return {"addr", AddressImage::Count, 16, Tone::Muted};
        case ImageListId::AddressBarHot:
            return {"addr", AddressImage::Count, 16, Tone::Plain};
        case ImageListId::Images16:
            return {"tb16", ToolImage::Count, 16, Tone::Muted};
        case ImageListId::Images16Hot:
            return {"tb16", ToolImage::Count, 16, Tone::Plain};
        case ImageListId::Images16Disabled:
            return {"tb16", ToolImage::Count, 16, Tone::Disabled};
        case ImageListId::FavKG:
            return {"favkg", FavImage::Count, 16, Tone::Plain};
    }
    return {"", 0, 16, Tone::Plain};
}

bool IsFreeToolSlot(int index) {
    return index >= 24 && index <= 26;
}

}  // namespace

std::optional<ImageListId> ImageListIdFromName(const QString& name) {
    static const struct {
        const char* name;
        ImageListId id;
    } names[] = {
        {"ilTabs", ImageListId::Tabs},
        {"ilZones", ImageListId::Zones},
        {"ilClose", ImageListId::Close},
        {"ilClose12", ImageListId::Close12},
        {"ilAddressBar", ImageListId::AddressBar},
        {"ilAddressBarHot", ImageListId::AddressBarHot},
        {"ilImages16", ImageListId::Images16},
        {"ilImages16Hot", ImageListId::Images16Hot},
        {"ilImages16Disabled", ImageListId::Images16Disabled},
        {"ilFavKG", ImageListId::FavKG},
    };
    for (const auto& entry : names) {
        if (name == QLatin1String(entry.name)) return entry.id;
    }
    return std::nullopt;
}

QIcon ImageList::Icon(int index) const {
    if (index < 0 || index >= icons_.size()) return {};
    return icons_.at(index);
}

QPixmap ImageList::Pixmap(int index, qreal devicePixelRatio, QIcon::Mode mode) const {
    const QIcon icon = Icon(index);
    if (icon.isNull()) return {};
    return icon.pixmap(size_, devicePixelRatio, mode);
}

void ImageList::Draw(QPainter* painter, int x, int y, int index, QIcon::Mode mode) const {
    if (!painter) return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = Pixmap(index, ratio, mode);
    if (pm.isNull()) return;
    painter->drawPixmap(QRect(QPoint(x, y), size_), pm);
}

// Equal icons are not merged: adding one twice gives two indexes.
int ImageList::Add(const QIcon& icon) {
    icons_.append(icon);
    return Count() - 1;
}

ImageList LoadImageList(ImageListId id) {
    EnsureImageResources();
    const ListLayout layout = LayoutOf(id);
    ImageList list(QSize(layout.size, layout.size));
    for (int i = 0; i < layout.count; ++i) {
        const bool isToolList = QLatin1String(layout.folder) == QLatin1String("tb16");
        // A null icon still takes up its index, which keeps the later pictures at their button
        // ids: Cut stays at 27.
        if (isToolList && IsFreeToolSlot(i)) {
            list.Add(QIcon());
            continue;
        }
        list.Add(
            SvgIcon(QStringLiteral(":/images/%1/%2.svg").arg(QLatin1String(layout.folder)).arg(i),
                    layout.tone));
    }
    return list;
}

QIcon AppIcon() {
    EnsureImageResources();
    return QIcon(new SvgPictureEngine(QStringLiteral(":/images/app/brisklet.svg"), Tone::Plain,
                                      QStringLiteral(":/images/app/brisklet-16.svg"), 24));
}

QString ClearDotResourcePath() {
    EnsureImageResources();
    return QStringLiteral(":/images/clrdot.gif");
}

QByteArray ClearDotBytes() {
    QFile file(ClearDotResourcePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString LogoAnimationResourcePath(qreal devicePixelRatio) {
    EnsureImageResources();
    // Fractional ratios such as 1.25 also take the double-size file; it is scaled down when
    // painted.
    return devicePixelRatio > 1.0 ? QStringLiteral(":/images/logo/anim@2x.gif")
                                  : QStringLiteral(":/images/logo/anim.gif");
}

QSize LogoAnimationSize() {
    return {22, 22};
}

LogoAnimation::LogoAnimation(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    LoadMovie(devicePixelRatioF());
}

LogoAnimation::~LogoAnimation() = default;

void LogoAnimation::LoadMovie(qreal devicePixelRatio) {
    // Uses the same threshold as LogoAnimationResourcePath. Ratios 1.5 and 3 both count as 2, so
    // moving between such screens keeps the running movie.
    const qreal ratio = devicePixelRatio > 1.0 ? 2.0 : 1.0;
    if (movie_ && ratio == movieRatio_) return;
    delete movie_;
    movie_ = nullptr;
    movie_ = new QMovie(LogoAnimationResourcePath(ratio), QByteArray(), this);
    movie_->setCacheMode(QMovie::CacheAll);
    movieRatio_ = ratio;
    connect(movie_, &QMovie::frameChanged, this, [this] { update(); });
    // A replacement movie has to take over the current state, because SetActive returns early when
    // the state does not change and would not start it.
    if (active_) {
        movie_->start();
    } else {
        movie_->jumpToFrame(0);
    }
}

void LogoAnimation::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    if (active_) {
        movie_->start();
    } else {
        // At rest the logo shows the still mark.
        movie_->stop();
        // stop() leaves the movie on the frame it had reached, so the step back to the first frame
        // has to follow it.
        movie_->jumpToFrame(0);
    }
    update();
}

QSize LogoAnimation::sizeHint() const {
    return LogoAnimationSize();
}

void LogoAnimation::paintEvent(QPaintEvent*) {
    // The window may have moved to a screen of another pixel ratio since the movie was loaded.
    LoadMovie(devicePixelRatioF());
    QPixmap frame = movie_->currentPixmap();
    if (frame.isNull()) return;
    frame.setDevicePixelRatio(movieRatio_);
    const QSize size = LogoAnimationSize();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), frame);
}

void LogoAnimation::mousePressEvent(QMouseEvent* event) {
    // Assigned for every press, so pressing another button while the left one is held cancels the
    // click.
    pressed_ = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void LogoAnimation::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    // Cleared before the signal goes out, so a slot that runs its own event loop does not meet an
    // old press.
    pressed_ = false;
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}
