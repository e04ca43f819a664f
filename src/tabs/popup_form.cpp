#include "tabs/popup_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <QtEndian>

#include <algorithm>

#include "browser/keeper_browser.h"
#include "core/page_text.h"
#include "platform/engine/browser_engine.h"
#include "platform/registry/registry_store.h"
#include "tabs/browser_tab.h"
#include "tabs/external_window.h"
#include "tabs/tab_host.h"
#include "widgets/image_lists.h"

namespace {

const char* const kProductName = "Brisklet";
const char* const kPlacementKey = "Software\\Microsoft\\Internet Explorer\\Main";
const char* const kPlacementValue = "Window_Placement";
// A window-placement record: length, flags, show command, minimised and maximised positions
// (28 bytes), then the normal rectangle.
constexpr int kPlacementSize = 44;
constexpr int kNormalRectOffset = 28;

// A browser nobody sees that takes a new window for the external browser gives up after this.

qint32 ReadInt32(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

QSize ScreenSizeOf(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

// True when some part of the rectangle lies on a screen (a window restored entirely off every
// screen could not be reached).
bool OnSomeScreen(const QRect& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) return true;
    for (const QScreen* screen : screens) {
        if (screen->geometry().intersects(rect)) return true;
    }
    return false;
}

// The screen a window rectangle belongs on: the one holding its centre, else the one it covers
// most, else `fallback`.
const QScreen* ScreenFor(const QRect& rect, const QScreen* fallback) {
    if (const QScreen* at = QGuiApplication::screenAt(rect.center())) return at;
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = screen->geometry().intersected(rect);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best) return best;
    return fallback ? fallback : QGuiApplication::primaryScreen();
}

}  // namespace

std::optional<QRect> TPopupForm::SavedPlacement(platform::RegistryStore& store) {
    const std::optional<platform::RegValue> value = store.value(
        platform::Hive::CurrentUser, QLatin1String(kPlacementKey), QLatin1String(kPlacementValue));
    if (!value || value->type != platform::RegType::Binary) return std::nullopt;
    if (value->bytes.size() != kPlacementSize) return std::nullopt;
    const qint32 left = ReadInt32(value->bytes, kNormalRectOffset);
    const qint32 top = ReadInt32(value->bytes, kNormalRectOffset + 4);
    const qint32 right = ReadInt32(value->bytes, kNormalRectOffset + 8);
    const qint32 bottom = ReadInt32(value->bytes, kNormalRectOffset + 12);
    // Compared in 64 bits: the record's numbers may be anything.
    if (qint64(right) <= qint64(left) || qint64(bottom) <= qint64(top)) return std::nullopt;
    if (qint64(right) - left > 1000000 || qint64(bottom) - top > 1000000) return std::nullopt;
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QString TPopupForm::CaptionFor(const QString& title) {
    const QString product = QLatin1String(kProductName);
    return title.isEmpty() ? product
                           : pagetext::WindowTitle(title) + QLatin1String(" - ") + product;
}

platform::BrowserEngine* TPopupForm::OpenForNewWindow(QWidget* opener, TTabHost* host,
                                                      const platform::NewWindowRequest& request,
                                                      platform::RegistryStore* store) {
    auto* form = new TPopupForm(opener, host, store);
    form->ApplyRequestedGeometry(request.requestedGeometry());
    form->show();
    return form->Engine();
}

TPopupForm::TPopupForm(QWidget* opener, TTabHost* host, platform::RegistryStore* store)
    : QWidget(opener, Qt::Window), host_(host) {
    setObjectName(QStringLiteral("PopupForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(CaptionFor(QString()));
    setWindowIcon(AppIcon());
    resize(kDesignWidth, kDesignHeight);

    platform::RegistryStore& registry = store ? *store : platform::RegistryStore::instance();
    if (const std::optional<QRect> placement = SavedPlacement(registry);
        placement && OnSomeScreen(*placement))
        Place(placement->topLeft(), placement->size());

    browser_ = new TKeeperBrowser(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setFocusPolicy(Qt::StrongFocus);

    platform::BrowserEngine* engine = browser_->Engine();
    // The window's caption follows the page title; the browser keeps no titles of its own here.
    disconnect(engine, &platform::BrowserEngine::TitleChange, browser_, nullptr);
    connect(engine, &platform::BrowserEngine::TitleChange, this, &TPopupForm::HandleTitleChange);
    connect(engine, &platform::BrowserEngine::ClientToHostWindow, this,
            &TPopupForm::HandleClientToHostWindow);
    connect(engine, &platform::BrowserEngine::WindowSetWidth, this, [this](int) {
        if (requestedWidth_ > 0) Place(pos(), QSize(requestedWidth_, height()));
    });
    connect(engine, &platform::BrowserEngine::WindowSetHeight, this, [this](int) {
        if (requestedHeight_ > 0) Place(pos(), QSize(width(), requestedHeight_));
    });
    // The engine names the place before the size: the place is fitted to the size asked for.
    connect(engine, &platform::BrowserEngine::WindowSetLeft, this,
            [this](int left) { Place(QPoint(left, y()), PendingClientSize()); });
    connect(engine, &platform::BrowserEngine::WindowSetTop, this,
            [this](int top) { Place(QPoint(x(), top), PendingClientSize()); });
    connect(engine, &platform::BrowserEngine::NewWindow2, this, &TPopupForm::HandleNewWindow2);
    connect(engine, &platform::BrowserEngine::UnrequestedWindowsRefused, this, [this](int count) {
        if (host_) host_->NoteUnrequestedPopups(count);
    });
    connect(engine, &platform::BrowserEngine::WindowClosing, this,
            &TPopupForm::HandleWindowClosing);
    connect(engine, &platform::BrowserEngine::WindowRefused, this, [this] {
        if (host_) host_->NoteUnrequestedPopup(QString());
        close();
    });
    connect(browser_, &TKeeperBrowser::OnNextNewPopup, this, [this] { nextNewPopup_ = true; });
    connect(browser_, &TKeeperBrowser::OnNextNewExternal, this,
            [this] { nextNewExternal_ = true; });
    // The page's wishes for its next window end with the page.
    WhenDocumentLeft(engine, this, [this] {
        nextNewExternal_ = false;
        nextNewPopup_ = false;
    });
}

TPopupForm::~TPopupForm() = default;

platform::BrowserEngine* TPopupForm::Engine() const {
    return browser_->Engine();
}

void TPopupForm::ApplyRequestedGeometry(const QRect& geometry) {
    if (geometry.width() <= 0 || geometry.height() <= 0) return;
    requestedWidth_ = geometry.width();
    requestedHeight_ = geometry.height();
    // A request that names no position leaves the window where it was placed.
    Place(geometry.topLeft().isNull() ? pos() : geometry.topLeft(), geometry.size());
}

QSize TPopupForm::PendingClientSize() const {
    return QSize(requestedWidth_ > 0 ? requestedWidth_ : width(),
                 requestedHeight_ > 0 ? requestedHeight_ : height());
}

QMargins TPopupForm::FrameMargins() const {
    if (const QWindow* window = windowHandle(); window && !window->frameMargins().isNull())
        return window->frameMargins();
    // Not framed yet: room for a title bar and a border of the usual size.
    const int border = std::max(1, style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth));
    const int title = std::max(20, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return QMargins(border, title + border, border, border);
}

QRect TPopupForm::FitFrame(const QRect& frame, const QMargins& margins, const QRect& area) {
    if (area.isEmpty()) return frame;
    // Larger than the area: the client area gives way, the title bar stays.
    const int frameWidth = margins.left() + margins.right();
    const int frameHeight = margins.top() + margins.bottom();
    const int width = std::max(std::min(frame.width(), area.width()), frameWidth + 1);
    const int height = std::max(std::min(frame.height(), area.height()), frameHeight + 1);
    const int left =
        std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - width));
    const int top =
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - height));
    return QRect(left, top, width, height);
}

void TPopupForm::Place(const QPoint& framePos, const QSize& clientSize) {
    const QMargins margins = FrameMargins();
    const QRect frame(framePos, clientSize.grownBy(margins));
    const QScreen* screen = ScreenFor(frame, this->screen());
    const QRect fitted = FitFrame(frame, margins, screen ? screen->availableGeometry() : QRect());
    resize(fitted.size().shrunkBy(margins));
    // A window's position is that of its frame.
    move(fitted.topLeft());
}

void TPopupForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window system has framed the window now (or soon): fit it again with its real frame.
    Place(pos(), size());
    QPointer<TPopupForm> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible()) self->Place(self->pos(), self->size());
    });
}

void TPopupForm::HandleClientToHostWindow(int* width, int* height) {
    requestedWidth_ = *width;
    requestedHeight_ = *height;
    // The engine's own resizing is answered with a size it cannot use: the window sets its
    // client area itself from the stored request.
    const QSize screen = ScreenSizeOf(this);
    *width += screen.width() + 1;
    *height += screen.height() + 1;
}

void TPopupForm::HandleTitleChange(const QString& title) {
    setWindowTitle(CaptionFor(title));
}

void TPopupForm::HandleNewWindow2(platform::NewWindowRequest* request) {
    if (nextNewPopup_) {
        nextNewPopup_ = false;
        auto* form = new TPopupForm(this, host_);
        form->ApplyRequestedGeometry(request->requestedGeometry());
        request->openIn(form->Engine());
        form->show();
        return;
    }
    if (nextNewExternal_) {
        nextNewExternal_ = false;
        OpenNewWindowExternally(request);
        return;
    }
    if (RefuseUnrequestedWindow(Engine(), host_, request)) return;
    QPointer<TPopupForm> self(this);
    TBrowserTab* tab = host_ ? host_->TabForNewWindow() : nullptr;
    if (!self) return;
    if (!tab || !tab->Browser()) {
        request->cancel();
        return;
    }
    tab->TakeNewWindow(request);
}

void TPopupForm::OpenNewWindowExternally(platform::NewWindowRequest* request) {
    if (!host_) {
        request->cancel();
        return;
    }
    HandNewWindowToExternalBrowser(this, host_, request);
}

void TPopupForm::HandleWindowClosing(bool isChildWindow, bool* cancel) {
    if (!isChildWindow) {
        *cancel = true;
        return;
    }
    close();
}

void TPopupForm::closeEvent(QCloseEvent* event) {
    // The page is unloaded before the window goes; the window frees itself (and the browser).
    browser_->NavigateTo(QStringLiteral("about:blank"));
    event->accept();
}
