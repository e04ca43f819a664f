#include "tabs/page_control.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

// Space around a tab's contents.
constexpr int kTextGap = 5;   // before the image and between image and text
constexpr int kTrailGap = 6;  // after the text
constexpr int kMargin = 2;    // around the rows; room for the 2-pixel shift of the fill
constexpr int kVerticalTextRoom = 16;
constexpr int kDragThreshold = 3;
constexpr int kHintShowTime = 10000;

const QColor kActiveTabColor(255, 255, 204);

QString TrimmedLikeCaption(const QString& text) {
    // Captions lose every leading and trailing blank or control character.
    int begin = 0;
    int end = text.size();
    while (begin < end && text.at(begin).unicode() <= ' ') ++begin;
    while (end > begin && text.at(end - 1).unicode() <= ' ') --end;
    return text.mid(begin, end - begin);
}

// Display text before trimming: "&&" is one "&", a lone "&" disappears.
QString UnescapeAmpersands(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption.at(i);
    }
    return out;
}

void InstallAccessibleFactory();

}  // namespace

// ---------------------------------------------------------------------------------------------
// Accessibility: the strip is a page tab list whose children are its visible tabs.

class TCVPageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TCVPageTabAccessible(TCVPageControl* strip, int id) : strip_(strip), id_(id) {}

    int Index() const {
        if (!strip_) return -1;
        return strip_->TabIndexOfPage(strip_->IndexOfId(id_));
    }
    int Id() const { return id_; }

    bool isValid() const override { return strip_ && Index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return strip_ ? strip_->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return strip_ ? QAccessible::queryAccessibleInterface(strip_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        const int page = strip_ ? strip_->IndexOfId(id_) : -1;
        if (page < 0) return QString();
        switch (t) {
            case QAccessible::Name:
                return TCVPageControl::DisplayText(strip_->Caption(page));
            case QAccessible::Description:
                return strip_->Hint(page);
            default:
                return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const int index = Index();
        if (index < 0) return QRect();
        const QRect local = strip_->TabRect(index);
        return QRect(strip_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const int index = Index();
        if (index < 0) {
            s.invisible = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const bool active = strip_->ActiveTabIndex() == index;
        s.selected = active;
        s.focused = active && strip_->hasFocus();
        s.invisible = !strip_->isVisible();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) strip_->ActivateByUser(strip_->IndexOfId(id_));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TCVPageControl> strip_;
    int id_;
};

class TCVPageControlAccessible : public QAccessibleWidget {
public:
    explicit TCVPageControlAccessible(TCVPageControl* strip)
        : QAccessibleWidget(strip, QAccessible::PageTabList) {}

    TCVPageControl* Strip() const { return static_cast<TCVPageControl*>(widget()); }

    int childCount() const override { return Strip()->TabCount(); }

    QAccessibleInterface* child(int index) const override {
        TCVPageControl* strip = Strip();
        const int page = strip->PageOfTab(index);
        if (page < 0 || strip->TabIndexOfPage(page) != index) return nullptr;
        const int id = strip->PageId(page);
        auto found = strip->accessibleTabs_.constFind(id);
        if (found != strip->accessibleTabs_.constEnd()) {
            if (QAccessibleInterface* iface = QAccessible::accessibleInterface(found.value()))
                return iface;
        }
        auto* iface = new TCVPageTabAccessible(strip, id);
        strip->accessibleTabs_.insert(id, QAccessible::registerAccessibleInterface(iface));
        return iface;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::PageTab || child->object()) return -1;
        const auto* tab = static_cast<const TCVPageTabAccessible*>(child);
        auto found = Strip()->accessibleTabs_.constFind(tab->Id());
        if (found == Strip()->accessibleTabs_.constEnd() ||
            QAccessible::accessibleInterface(found.value()) != child)
            return -1;
        return tab->Index();
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = Strip()->mapFromGlobal(QPoint(x, y));
        const int tab = Strip()->TabAtPoint(local);
        return tab >= 0 ? child(tab) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        if (!Strip()->hasFocus()) return nullptr;
        const int tab = Strip()->ActiveTabIndex();
        return tab >= 0 ? child(tab) : nullptr;
    }
};

namespace {

QAccessibleInterface* StripAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("TCVPageControl") && object && object->isWidgetType())
        return new TCVPageControlAccessible(static_cast<TCVPageControl*>(object));
    return nullptr;
}

void InstallAccessibleFactory() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(StripAccessibleFactory);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TCVPageControl::TCVPageControl(QWidget* parent) : QWidget(parent) {
    InstallAccessibleFactory();
    inactiveTabColor_ = SystemInactiveCaptionColor();
    inactiveFontColor_ = SystemHighlightTextColor();
    setMouseTracking(true);
    setAcceptDrops(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Identifies drags that started in this strip (and nowhere else).
    dragToken_ = QStringLiteral("%1:%2")
                     .arg(QCoreApplication::applicationPid())
                     .arg(reinterpret_cast<quintptr>(this), 0, 16);
}

TCVPageControl::~TCVPageControl() {
    const auto ids = accessibleTabs_;
    accessibleTabs_.clear();
    for (unsigned id : ids) QAccessible::deleteAccessibleInterface(id);
}

void TCVPageControl::ForgetAccessibleTab(int id) {
    auto found = accessibleTabs_.find(id);
    if (found == accessibleTabs_.end()) return;
    const unsigned accessibleId = found.value();
    accessibleTabs_.erase(found);
    QAccessible::deleteAccessibleInterface(accessibleId);
}

void TCVPageControl::NotifyAccessibility(int eventType, int tabIndex) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent event(this, static_cast<QAccessible::Event>(eventType));
    if (tabIndex >= 0) event.setChild(tabIndex);
    QAccessible::updateAccessibility(&event);
}

// --- Pages ------------------------------------------------------------------------------------

int TCVPageControl::InsertPage(int pageIndex, const QString& caption, bool tabVisible,
                               QObject* data) {
    Page page;
    page.id = nextId_++;
    page.visible = tabVisible;
    page.data = data;
    if (pageIndex < 0 || pageIndex > PageCount()) pageIndex = PageCount();
    pages_.insert(pageIndex, page);
    SetCaption(pageIndex, caption);
    Relayout();
    if (tabVisible) NotifyAccessibility(QAccessible::ObjectReorder);
    return pageIndex;
}

void TCVPageControl::RemovePage(int pageIndex) {
    if (!ValidPage(pageIndex)) return;
    const int id = pages_[pageIndex].id;
    const bool wasVisible = pages_[pageIndex].visible;
    int newActive = -1;
    const bool wasActive = id == activeId_;
    if (wasActive) {
        for (int i = pageIndex + 1; i < PageCount() && newActive < 0; ++i) {
            if (pages_[i].visible) newActive = i - 1;  // index after the removal
        }
        for (int i = pageIndex - 1; i >= 0 && newActive < 0; --i) {
            if (pages_[i].visible) newActive = i;
        }
    }
    pages_.removeAt(pageIndex);
    ForgetAccessibleTab(id);
    if (hintTab_ >= 0) {
        hintTab_ = -1;
        currentHint_.clear();
        HideHint();
    }
    Relayout();
    if (wasVisible) NotifyAccessibility(QAccessible::ObjectReorder);
    if (wasActive) {
        activeId_ = 0;
        if (newActive >= 0) {
            SetActivePageIndex(newActive);
        } else {
            emit activePageChanged(-1);
        }
    }
}

void TCVPageControl::MovePage(int from, int to) {
    if (!ValidPage(from) || !ValidPage(to) || from == to) return;
    pages_.move(from, to);
    Relayout();
    NotifyAccessibility(QAccessible::ObjectReorder);
}

int TCVPageControl::PageId(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].id : 0;
}

int TCVPageControl::IndexOfId(int id) const {
    for (int i = 0; i < PageCount(); ++i) {
        if (pages_[i].id == id) return i;
    }
    return -1;
}

int TCVPageControl::IndexOfData(const QObject* data) const {
    if (!data) return -1;
    for (int i = 0; i < PageCount(); ++i) {
        if (pages_[i].data == data) return i;
    }
    return -1;
}

QString TCVPageControl::Caption(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].caption : QString();
}

void TCVPageControl::SetCaption(int pageIndex, const QString& caption) {
    if (!ValidPage(pageIndex)) return;
    if (pages_[pageIndex].caption != caption) {
        pages_[pageIndex].caption = caption;
        Relayout();
    }
    RefreshTabCaption(pageIndex);
}

int TCVPageControl::ImageIndex(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].imageIndex : -1;
}

void TCVPageControl::SetImageIndex(int pageIndex, int imageIndex) {
    if (!ValidPage(pageIndex) || pages_[pageIndex].imageIndex == imageIndex) return;
    const bool hadImage = HasImage(pages_[pageIndex]);
    pages_[pageIndex].imageIndex = imageIndex;
    if (hadImage != HasImage(pages_[pageIndex]))
        Relayout();
    else
        update();
}

int TCVPageControl::Tag(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].tag : 0;
}

void TCVPageControl::SetTag(int pageIndex, int tag) {
    if (!ValidPage(pageIndex) || pages_[pageIndex].tag == tag) return;
    pages_[pageIndex].tag = tag;
    update();
}

QString TCVPageControl::Hint(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].hint : QString();
}

void TCVPageControl::SetHint(int pageIndex, const QString& hint) {
    if (ValidPage(pageIndex)) pages_[pageIndex].hint = hint;
}

bool TCVPageControl::TabVisible(int pageIndex) const {
    return ValidPage(pageIndex) && pages_[pageIndex].visible;
}

void TCVPageControl::SetTabVisible(int pageIndex, bool visible) {
    if (!ValidPage(pageIndex) || pages_[pageIndex].visible == visible) return;
    pages_[pageIndex].visible = visible;
    if (!visible) ForgetAccessibleTab(pages_[pageIndex].id);
    Relayout();
    NotifyAccessibility(QAccessible::ObjectReorder);
}

QObject* TCVPageControl::PageData(int pageIndex) const {
    return ValidPage(pageIndex) ? pages_[pageIndex].data.data() : nullptr;
}

void TCVPageControl::SetPageData(int pageIndex, QObject* data) {
    if (ValidPage(pageIndex)) pages_[pageIndex].data = data;
}

int TCVPageControl::ActivePageIndex() const {
    return activeId_ ? IndexOfId(activeId_) : -1;
}

void TCVPageControl::SetActivePageIndex(int pageIndex) {
    if (!ValidPage(pageIndex)) return;
    const int id = pages_[pageIndex].id;
    if (id == activeId_) return;
    activeId_ = id;
    RefreshTabCaptions();
    Relayout();  // the active tab is as wide as its bold caption
    const int tab = TabIndexOfPage(pageIndex);
    if (tab >= 0) {
        NotifyAccessibility(QAccessible::Selection, tab);
        if (hasFocus()) NotifyAccessibility(QAccessible::Focus, tab);
    }
    emit activePageChanged(pageIndex);
}

void TCVPageControl::ActivateByUser(int pageIndex) {
    if (!ValidPage(pageIndex) || pages_[pageIndex].id == activeId_) return;
    SetActivePageIndex(pageIndex);
    emit pageSelectedByUser(pageIndex);
}

void TCVPageControl::SelectNextPage(bool forward) {
    const int count = PageCount();
    if (count == 0) return;
    const int start = ActivePageIndex();
    int index = start;
    for (int step = 0; step < count; ++step) {
        if (index < 0)
            index = forward ? 0 : count - 1;
        else
            index = (index + (forward ? 1 : count - 1)) % count;
        if (index != start && pages_[index].visible) {
            ActivateByUser(index);
            return;
        }
    }
}

// --- Tabs -------------------------------------------------------------------------------------

int TCVPageControl::TabCount() const {
    return static_cast<int>(
        std::count_if(pages_.cbegin(), pages_.cend(), [](const Page& p) { return p.visible; }));
}

int TCVPageControl::TabIndexOfPage(int pageIndex) const {
    if (!ValidPage(pageIndex) || !pages_[pageIndex].visible) return -1;
    int tab = 0;
    for (int i = 0; i < pageIndex; ++i) {
        if (pages_[i].visible) ++tab;
    }
    return tab;
}

int TCVPageControl::PageOfTab(int tabIndex) const {
    if (tabIndex < 0) return -1;
    for (int i = tabIndex; i < PageCount(); ++i) {
        if (TabIndexOfPage(i) == tabIndex) return i;
    }
    return -1;
}

int TCVPageControl::TabAtPoint(const QPoint& clientPoint) const {
    const Layout& layout = CurrentLayout();
    for (int i = 0; i < layout.rects.size(); ++i) {
        if (layout.rects[i].contains(clientPoint)) return i;
    }
    return -1;
}

QRect TCVPageControl::TabRect(int tabIndex) const {
    const Layout& layout = CurrentLayout();
    return tabIndex >= 0 && tabIndex < layout.rects.size() ? layout.rects[tabIndex] : QRect();
}

int TCVPageControl::RowCount() const {
    return CurrentLayout().lines;
}

void TCVPageControl::RefreshTabCaption(int pageIndex) {
    if (!ValidPage(pageIndex)) return;
    QString caption = TrimmedLikeCaption(pages_[pageIndex].caption);
    if (pages_[pageIndex].id == activeId_) caption = PadActiveCaption(caption);
    if (caption != pages_[pageIndex].caption) {
        pages_[pageIndex].caption = caption;
        Relayout();
        const int tab = TabIndexOfPage(pageIndex);
        if (tab >= 0) NotifyAccessibility(QAccessible::NameChanged, tab);
    }
}

void TCVPageControl::RefreshTabCaptions() {
    if (!boldActiveTab_) return;
    for (int i = 0; i < PageCount(); ++i) RefreshTabCaption(i);
}

QString TCVPageControl::PadActiveCaption(const QString& text) const {
    QString result = TrimmedLikeCaption(text);
    const QString shown = UnescapeAmpersands(result);
    QFont normal = font();
    normal.setBold(false);
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics normalMetrics(normal);
    const int boldWidth = QFontMetrics(bold).horizontalAdvance(shown);
    const int spaceWidth = normalMetrics.horizontalAdvance(QLatin1Char(' '));
    if (spaceWidth <= 0) return result;
    int normalWidth = normalMetrics.horizontalAdvance(shown);
    const int extra = font().family() == QLatin1String("MS Sans Serif") ? 4 : 0;
    while (normalWidth < boldWidth - spaceWidth + extra) {
        result += QLatin1Char(' ');
        normalWidth += spaceWidth;
    }
    return result;
}

QString TCVPageControl::DisplayText(const QString& caption) {
    return TrimmedLikeCaption(UnescapeAmpersands(caption));
}

// --- Appearance -------------------------------------------------------------------------------

void TCVPageControl::SetImages(const QList<QPixmap>& images) {
    images_ = images;
    Relayout();
}

void TCVPageControl::SetPosition(TabPosition position) {
    if (position_ == position) return;
    position_ = position;
    QSizePolicy policy = Vertical() ? QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred)
                                    : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(!Vertical());
    setSizePolicy(policy);
    Relayout();
}

void TCVPageControl::SetMultiLine(bool on) {
    if (multiLine_ == on) return;
    multiLine_ = on;
    Relayout();
}

void TCVPageControl::SetBoldActiveTab(bool on) {
    if (boldActiveTab_ == on) return;
    boldActiveTab_ = on;
    RefreshTabCaptions();
    Relayout();
}

void TCVPageControl::SetInactiveTabColor(const QColor& color) {
    if (inactiveTabColor_ == color) return;
    inactiveTabColor_ = color;
    update();
}

void TCVPageControl::SetInactiveFontColor(const QColor& color) {
    if (inactiveFontColor_ == color) return;
    inactiveFontColor_ = color;
    update();
}

void TCVPageControl::SetShowHints(bool on) {
    showHints_ = on;
    if (!on) HideHint();
}

void TCVPageControl::SetShowFavIcons(bool on) {
    if (showFavIcons_ == on) return;
    showFavIcons_ = on;
    update();
}

QFont TCVPageControl::TabFont(bool active) const {
    QFont f = font();
    f.setBold(active && boldActiveTab_);
    if (Vertical()) f.setFamily(QStringLiteral("Tahoma"));
    return f;
}

// --- Layout -----------------------------------------------------------------------------------

bool TCVPageControl::HasImage(const Page& page) const {
    return page.imageIndex >= 0 && page.imageIndex < images_.size();
}

QSize TCVPageControl::ImageSize() const {
    for (const QPixmap& image : images_) {
        if (!image.isNull()) return image.deviceIndependentSize().toSize();
    }
    return QSize(16, 16);
}

int TCVPageControl::ActiveTextShift() const {
    // The active tab's caption starts further in (its image offset on top or at the bottom, the
    // larger shift of turned text on the left or right).
    return Vertical() ? 4 : 2;
}

int TCVPageControl::TextRoom(const QString& caption, bool active) const {
    // Tabs are sized with the normal font (the active caption's added spaces make room for its
    // bold text); the room is never less than the caption needs as it is drawn.
    const int stored = QFontMetrics(TabFont(false)).horizontalAdvance(UnescapeAmpersands(caption));
    if (!active) return stored;
    const int drawn = QFontMetrics(TabFont(true)).horizontalAdvance(DisplayText(caption));
    return std::max(stored, drawn + ActiveTextShift());
}

QSize TCVPageControl::ExtentForText(const Page& page, int textWidth) const {
    const QFontMetrics metrics(TabFont(false));
    const QSize image = ImageSize();
    const int imageRoom = HasImage(page) ? image.width() + kTextGap : 0;
    if (Vertical()) {
        const int width = kTextGap + imageRoom + metrics.height() + kTrailGap;
        const int height = std::max(textWidth + kVerticalTextRoom, image.height() + 2 * kTextGap);
        return QSize(width, height);
    }
    const int height = std::max(metrics.height(), image.height()) + 6;
    return QSize(kTextGap + imageRoom + textWidth + kTrailGap, height);
}

QSize TCVPageControl::TabExtent(const Page& page, bool active) const {
    return ExtentForText(page, TextRoom(page.caption, active));
}

QSize TCVPageControl::BreakExtent(const Page& page) const {
    // The most room the tab takes in any state: inactive, or active with its added spaces and
    // bold caption. Rows are broken with this, so which tab is active never moves a tab to
    // another row.
    const QString trimmed = TrimmedLikeCaption(page.caption);
    const int room = std::max({TextRoom(trimmed, false), TextRoom(trimmed, true),
                               TextRoom(PadActiveCaption(trimmed), true)});
    return ExtentForText(page, room);
}

TCVPageControl::Layout TCVPageControl::ComputeLayout(const QSize& area) const {
    Layout layout;
    layout.valid = true;
    layout.area = area;
    const bool vertical = Vertical();
    // Every tab of a row (column) has the same thickness.
    int thickness = 0;
    QList<int> lengths;
    QList<int> breakLengths;
    for (int i = 0; i < PageCount(); ++i) {
        if (!pages_[i].visible) continue;
        const QSize extent = TabExtent(pages_[i], pages_[i].id == activeId_);
        const QSize most = BreakExtent(pages_[i]);
        lengths.append(vertical ? extent.height() : extent.width());
        breakLengths.append(vertical ? most.height() : most.width());
        layout.pageOfTab.append(i);
        thickness = std::max(thickness, vertical ? most.width() : most.height());
    }
    if (thickness == 0) {
        const QFontMetrics metrics(TabFont(false));
        thickness = vertical ? metrics.height() + kTextGap + kTrailGap
                             : std::max(metrics.height(), ImageSize().height()) + 6;
    }
    const int room = (vertical ? area.height() : area.width()) - 2 * kMargin;
    int line = 0;
    int along = 0;       // where the next tab starts
    int breakAlong = 0;  // the row's length were every tab at its widest
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        if (multiLine_ && breakAlong > 0 && breakAlong + breakLengths[i] > room) {
            ++line;
            along = 0;
            breakAlong = 0;
        }
        const int across = kMargin + line * thickness;
        const QRect rect = vertical ? QRect(across, kMargin + along, thickness, lengths[i])
                                    : QRect(kMargin + along, across, lengths[i], thickness);
        layout.rects.append(rect);
        along += lengths[i];
        breakAlong += breakLengths[i];
    }
    layout.lines = lengths.isEmpty() ? 1 : line + 1;
    const int depth = 2 * kMargin + layout.lines * thickness;
    layout.size = vertical ? QSize(depth, area.height()) : QSize(area.width(), depth);
    return layout;
}

const TCVPageControl::Layout& TCVPageControl::CurrentLayout() const {
    // A hidden widget gets its resize event only when shown, so the size is checked here too.
    if (!layout_.valid || layout_.area != size()) layout_ = ComputeLayout(size());
    return layout_;
}

void TCVPageControl::Relayout() {
    const int oldLines = layout_.valid ? layout_.lines : -1;
    const QSize oldSize = layout_.valid ? layout_.size : QSize();
    layout_.valid = false;
    const Layout& layout = CurrentLayout();
    if (layout.lines != oldLines || layout.size != oldSize) updateGeometry();
    update();
}

QSize TCVPageControl::sizeHint() const {
    if (Vertical()) {
        const int height = std::max(this->height(), 100);
        return ComputeLayout(QSize(0, height)).size;
    }
    int width = 0;
    for (const Page& page : pages_) {
        if (page.visible) width += TabExtent(page, page.id == activeId_).width();
    }
    width = std::max(width + 2 * kMargin, 100);
    return QSize(width, heightForWidth(this->width() > 0 ? this->width() : width));
}

QSize TCVPageControl::minimumSizeHint() const {
    const Layout one = ComputeLayout(QSize(QWIDGETSIZE_MAX / 2, QWIDGETSIZE_MAX / 2));
    return Vertical() ? QSize(one.size.width(), 0) : QSize(0, one.size.height());
}

bool TCVPageControl::hasHeightForWidth() const {
    return !Vertical();
}

int TCVPageControl::heightForWidth(int width) const {
    if (Vertical()) return -1;
    return ComputeLayout(QSize(width, 0)).size.height();
}

void TCVPageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void TCVPageControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        RefreshTabCaptions();
        Relayout();
    } else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        update();
    }
    QWidget::changeEvent(event);
}

// --- Drawing ----------------------------------------------------------------------------------

void TCVPageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const Layout& layout = CurrentLayout();

    // The edge of the page area, which the tabs sit on.
    painter.setPen(palette().color(QPalette::Dark));
    switch (position_) {
        case TabPosition::Top:
            painter.drawLine(0, height() - 1, width() - 1, height() - 1);
            break;
        case TabPosition::Bottom:
            painter.drawLine(0, 0, width() - 1, 0);
            break;
        case TabPosition::Left:
            painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
            break;
        case TabPosition::Right:
            painter.drawLine(0, 0, 0, height() - 1);
            break;
    }

    const int active = ActiveTabIndex();
    for (int i = 0; i < layout.rects.size(); ++i) {
        if (i != active) DrawTab(painter, i, false);
    }
    // The active tab last, so nothing covers it.
    if (active >= 0 && active < layout.rects.size()) DrawTab(painter, active, true);
}

void TCVPageControl::DrawTab(QPainter& painter, int tabIndex, bool active) const {
    const Layout& layout = CurrentLayout();
    const QRect cell = layout.rects[tabIndex];
    const Page& page = pages_[layout.pageOfTab[tabIndex]];
    painter.save();

    const QColor background = active ? kActiveTabColor : inactiveTabColor_;
    const QColor textColor = active ? palette().color(QPalette::WindowText) : inactiveFontColor_;

    // The fill moves 2 pixels towards the pages, so the tab joins the page area.
    QPoint shift;
    switch (position_) {
        case TabPosition::Top:
            shift = QPoint(0, 2);
            break;
        case TabPosition::Bottom:
            shift = QPoint(0, -2);
            break;
        case TabPosition::Left:
            shift = QPoint(2, 0);
            break;
        case TabPosition::Right:
            shift = QPoint(-2, 0);
            break;
    }
    const QRect rect = cell.translated(shift);
    painter.setClipRect(rect.united(cell));
    painter.fillRect(rect, background);

    // Outline on the three sides away from the pages.
    painter.setPen(palette().color(active ? QPalette::Shadow : QPalette::Dark));
    const QRect edge = rect.adjusted(0, 0, -1, -1);
    if (position_ != TabPosition::Bottom) painter.drawLine(edge.topLeft(), edge.topRight());
    if (position_ != TabPosition::Top) painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    if (position_ != TabPosition::Right) painter.drawLine(edge.topLeft(), edge.bottomLeft());
    if (position_ != TabPosition::Left) painter.drawLine(edge.topRight(), edge.bottomRight());

    // Image offsets by state and side.
    int xOffset = 0;
    int yOffset = 0;
    if (active) {
        if (position_ == TabPosition::Top) {
            xOffset = 2;
            yOffset = -1;
        } else if (position_ == TabPosition::Bottom) {
            xOffset = 2;
            yOffset = 2;
        }
    } else if (position_ == TabPosition::Top) {
        yOffset = 1;
    }

    int textLeft = rect.left() + xOffset + kTextGap;
    if (HasImage(page)) {
        const QPixmap& image = images_[page.imageIndex];
        const QSize imageSize = image.deviceIndependentSize().toSize();
        const int x = rect.left() + xOffset + kTextGap;
        const int y = rect.top() + rect.height() / 2 - imageSize.height() / 2 + yOffset;
        painter.drawPixmap(x, y, image);
        if (page.tag != 0 && showFavIcons_ && kUnseenMarkImage < images_.size())
            painter.drawPixmap(x, y, images_[kUnseenMarkImage]);
        textLeft = x + imageSize.width() + kTextGap;
    }
    QRect textRect(QPoint(textLeft, rect.top()), rect.bottomRight());
    textRect.translate(0, yOffset);

    const QFont font = TabFont(active);
    painter.setFont(font);
    painter.setPen(textColor);
    const QString text = DisplayText(page.caption);
    const QFontMetrics metrics(font);
    if (position_ == TabPosition::Left) {
        // Reads bottom to top.
        textRect.translate(active ? QPoint(-2, -8) : QPoint(-4, -4));
        painter.translate(textRect.left(), textRect.top() + textRect.height());
        painter.rotate(-90);
        painter.drawText(QPoint(0, metrics.ascent()), text);
    } else if (position_ == TabPosition::Right) {
        // Reads top to bottom.
        textRect.translate(active ? QPoint(0, 8) : QPoint(0, 4));
        painter.translate(textRect.left() + textRect.width(), textRect.top());
        painter.rotate(90);
        painter.drawText(QPoint(0, metrics.ascent()), text);
    } else {
        painter.drawText(textRect,
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs,
                         text);
    }
    painter.restore();
}

// --- Mouse, hints and keyboard -----------------------------------------------------------------

bool TCVPageControl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!showHints_ || currentHint_.isEmpty()) {
            HideHint();
            event->ignore();
            return true;
        }
        // Just under the tab the mouse is on, not under the mouse pointer.
        const int tab = TabAtPoint(help->pos());
        QPoint where = help->globalPos() + QPoint(2, 16);
        if (tab >= 0) {
            const QRect r = TabRect(tab);
            where = mapToGlobal(QPoint(r.left() + 3, r.top() + r.height() + 1));
        }
        ShowHintAt(where);
        return true;
    }
    return QWidget::event(event);
}

void TCVPageControl::NoteHover(const QPoint& pos) {
    hoveredTab_ = TabAtPoint(pos);
    if (showHints_ && hoveredTab_ != hintTab_) {
        hintTab_ = hoveredTab_;
        HideHint();
        currentHint_ = hoveredTab_ >= 0 ? Hint(PageOfTab(hoveredTab_)) : QString();
    }
}

void TCVPageControl::ShowHintAt(const QPoint& globalPos) {
    if (!hintLabel_) {
        hintLabel_ = new QLabel(this, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
        hintLabel_->setObjectName(QStringLiteral("tabHint"));
        hintLabel_->setForegroundRole(QPalette::ToolTipText);
        hintLabel_->setBackgroundRole(QPalette::ToolTipBase);
        hintLabel_->setPalette(QToolTip::palette());
        hintLabel_->setFont(QToolTip::font());
        hintLabel_->setFrameStyle(QFrame::Box | QFrame::Plain);
        hintLabel_->setMargin(2);
        hintLabel_->setTextFormat(Qt::PlainText);
        hintLabel_->setAutoFillBackground(true);
        hintTimer_ = new QTimer(this);
        hintTimer_->setSingleShot(true);
        connect(hintTimer_, &QTimer::timeout, this, &TCVPageControl::HideHint);
    }
    hintLabel_->setText(currentHint_);
    hintLabel_->adjustSize();
    hintLabel_->move(globalPos);
    hintLabel_->show();
    hintLabel_->raise();
    hintTimer_->start(kHintShowTime);
}

void TCVPageControl::HideHint() {
    if (hintLabel_) hintLabel_->hide();
    if (hintTimer_) hintTimer_->stop();
}

void TCVPageControl::enterEvent(QEnterEvent* event) {
    mouseInside_ = true;
    emit OnMouseEnter();
    QWidget::enterEvent(event);
}

void TCVPageControl::leaveEvent(QEvent* event) {
    mouseInside_ = false;
    hoveredTab_ = -1;
    emit OnMouseLeave();
    if (showHints_ && hintTab_ != -1) {
        hintTab_ = -1;
        currentHint_.clear();
    }
    HideHint();
    QWidget::leaveEvent(event);
}

void TCVPageControl::mousePressEvent(QMouseEvent* event) {
    HideHint();
    const QPoint pos = event->position().toPoint();
    const int tab = TabAtPoint(pos);
    if (event->button() == Qt::LeftButton) {
        leftDown_ = true;
        pressPos_ = pos;
        if (tab >= 0) ActivateByUser(PageOfTab(tab));
    }
    emit tabPressed(tab, event->button(), event->modifiers());
    if (event->button() == Qt::MiddleButton)
        emit tabMiddleClicked(tab, event->modifiers());
    else if (event->button() == Qt::RightButton)
        emit tabRightClicked(tab, event->modifiers());
    event->accept();
}

void TCVPageControl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int tab = TabAtPoint(pos);
    if (event->button() == Qt::LeftButton) {
        // The press before it has normally activated the tab already.
        leftDown_ = true;
        pressPos_ = pos;
        if (tab >= 0) ActivateByUser(PageOfTab(tab));
    }
    emit tabPressed(tab, event->button(), event->modifiers());
    if (event->button() == Qt::LeftButton) emit tabDoubleClicked(tab, event->modifiers());
    event->accept();
}

void TCVPageControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    NoteHover(pos);
    if (leftDown_ && (event->buttons() & Qt::LeftButton) && allowTabShifting_) {
        const QPoint moved = pos - pressPos_;
        if (std::abs(moved.x()) >= kDragThreshold || std::abs(moved.y()) >= kDragThreshold) {
            leftDown_ = false;
            BeginTabDrag(pos);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TCVPageControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftDown_ = false;
    if (event->button() == Qt::RightButton) {
        const QPoint pos = event->position().toPoint();
        emit contextMenuRequested(TabAtPoint(pos), mapToGlobal(pos));
    }
    event->accept();
}

void TCVPageControl::contextMenuEvent(QContextMenuEvent* event) {
    // Mouse requests come from the right-button release; the keyboard's menu key asks for the
    // active tab's menu.
    if (event->reason() != QContextMenuEvent::Mouse) {
        const int tab = ActiveTabIndex();
        const QRect r = TabRect(tab);
        emit contextMenuRequested(tab, mapToGlobal(r.isValid() ? r.center() : event->pos()));
    }
    event->accept();
}

void TCVPageControl::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            SelectNextPage(false);
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            SelectNextPage(true);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

// --- Dragging ---------------------------------------------------------------------------------

QMimeData* TCVPageControl::CreateTabDragData(int tabIndex) const {
    const int page = PageOfTab(tabIndex);
    if (page < 0) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kTabMimeType),
                  QStringLiteral("%1 %2").arg(dragToken_).arg(pages_[page].id).toUtf8());
    return mime;
}

void TCVPageControl::BeginTabDrag(const QPoint& pos) {
    HideHint();
    const int tab = TabAtPoint(pos);
    if (tab < 0) return;
    QMimeData* mime = CreateTabDragData(tab);
    if (!mime) return;
    emit tabDragStarted(PageOfTab(tab));
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

bool TCVPageControl::IsOwnTabDrag(const QMimeData* mime) const {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kTabMimeType))) return false;
    const QString payload = QString::fromUtf8(mime->data(QString::fromLatin1(kTabMimeType)));
    return payload.section(QLatin1Char(' '), 0, 0) == dragToken_;
}

bool TCVPageControl::CanTakeLink(const QMimeData* mime) const {
    return acceptLinkDrops_ && mime && !mime->hasFormat(QString::fromLatin1(kTabMimeType)) &&
           (mime->hasUrls() || mime->hasText());
}

QString TCVPageControl::DroppedText(const QMimeData* mime) const {
    QString text;
    if (mime->hasUrls() && !mime->urls().isEmpty()) {
        const QUrl url = mime->urls().constFirst();
        text = url.isLocalFile() ? url.toLocalFile() : url.toString();
    } else if (mime->hasText()) {
        text = mime->text();
    }
    return text.trimmed();
}

void TCVPageControl::dragEnterEvent(QDragEnterEvent* event) {
    if (IsOwnTabDrag(event->mimeData()) || CanTakeLink(event->mimeData())) {
        event->setDropAction(IsOwnTabDrag(event->mimeData()) ? Qt::MoveAction
                                                             : event->proposedAction());
        event->accept();
    } else {
        event->ignore();
    }
}

void TCVPageControl::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int tab = TabAtPoint(pos);
    const bool own = IsOwnTabDrag(event->mimeData());
    if (!own && CanTakeLink(event->mimeData())) emit linkDragOver(tab);
    if (tab >= 0 && (own || CanTakeLink(event->mimeData()))) {
        event->setDropAction(own ? Qt::MoveAction : event->proposedAction());
        event->accept(TabRect(tab));
    } else {
        event->ignore();
    }
}

void TCVPageControl::dropEvent(QDropEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int tab = TabAtPoint(pos);
    const QMimeData* mime = event->mimeData();
    if (tab < 0) {
        event->ignore();
        return;
    }
    if (IsOwnTabDrag(mime)) {
        const QString payload = QString::fromUtf8(mime->data(QString::fromLatin1(kTabMimeType)));
        bool ok = false;
        const int id = payload.section(QLatin1Char(' '), 1, 1).toInt(&ok);
        const int from = ok ? IndexOfId(id) : -1;
        // The dragged page takes the place of the page it was dropped on.
        const int to = PageOfTab(tab);
        if (from >= 0 && to >= 0 && from != to) {
            MovePage(from, to);
            emit pageMoved(from, to);
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    if (CanTakeLink(mime)) {
        const QString text = DroppedText(mime);
        if (!text.isEmpty()) {
            event->acceptProposedAction();
            emit linkDropped(tab, text);
            return;
        }
    }
    event->ignore();
}

// --- Colours ----------------------------------------------------------------------------------

QColor SystemInactiveCaptionColor() {
    return QApplication::palette().color(QPalette::Inactive, QPalette::Highlight);
}

QColor SystemHighlightTextColor() {
    return QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
}

QColor SystemButtonFaceColor() {
    return QApplication::palette().color(QPalette::Button);
}

QColor SystemWindowTextColor() {
    return QApplication::palette().color(QPalette::WindowText);
}

TTabColors TabColorsForScheme(const QString& scheme, const QColor& customTab,
                              const QColor& customFont) {
    if (scheme == QLatin1String("std")) return {SystemButtonFaceColor(), SystemWindowTextColor()};
    if (scheme == QLatin1String("custom")) return {customTab, customFont};
    return {SystemInactiveCaptionColor(), SystemHighlightTextColor()};
}

QColor ColorFromColorRef(qint32 value) {
    const quint32 v = static_cast<quint32>(value);
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

qint32 ColorRefFromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return static_cast<qint32>(static_cast<quint32>(rgb.red()) |
                               (static_cast<quint32>(rgb.green()) << 8) |
                               (static_cast<quint32>(rgb.blue()) << 16));
}
