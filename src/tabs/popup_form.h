#pragma once

// A separate top-level window with one browser, for a page that asked for a real popup window
// ("nextnewpopup" on its external object) before opening a new window. The window starts where
// the engine last saved its own window, then follows the page's size and position requests,
// shows the page title in its caption, lets a script-opened page close it and frees itself when
// closed. It is owned by the tab or popup window that opened it and goes with it.

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <optional>

class TKeeperBrowser;
class TTabHost;

namespace platform {
class BrowserEngine;
class NewWindowRequest;
class RegistryStore;
}  // namespace platform

class TPopupForm : public QWidget {
    Q_OBJECT
public:
    // The window's size before anything places it.
    static constexpr int kDesignWidth = 389;
    static constexpr int kDesignHeight = 232;

    // For a page's request of a popup window: a new window owned by `opener`, shown at once,
    // taking the size the request asks for. Returns the engine the request is to be opened in.
    // `host` gives tabs for the popup page's own new windows (nullptr: they are refused).
    static platform::BrowserEngine* OpenForNewWindow(QWidget* opener, TTabHost* host,
                                                     const platform::NewWindowRequest& request,
                                                     platform::RegistryStore* store = nullptr);

    // Created hidden; `store` (default: the process-wide one) holds the engine's saved placement.
    TPopupForm(QWidget* opener, TTabHost* host, platform::RegistryStore* store = nullptr);
    ~TPopupForm() override;

    TKeeperBrowser* Browser() const { return browser_; }
    platform::BrowserEngine* Engine() const;

    int RequestedClientWidth() const { return requestedWidth_; }
    int RequestedClientHeight() const { return requestedHeight_; }
    bool NextNewPopup() const { return nextNewPopup_; }
    bool NextNewExternal() const { return nextNewExternal_; }

    // The window rectangle of the engine's saved placement: HKEY_CURRENT_USER
    // "Software\Microsoft\Internet Explorer\Main" "Window_Placement", a binary value of exactly
    // 44 bytes whose last 16 bytes are the normal rectangle (left, top, right, bottom, 32-bit
    // little-endian). Nothing for any other value, or for a rectangle with no area or one larger
    // than any screen could be (a damaged record).
    static std::optional<QRect> SavedPlacement(platform::RegistryStore& store);
    // The caption for a page title.
    static QString CaptionFor(const QString& title);
    // A window's outer rectangle `frame` (its frame adds `margins` to the client area) moved into
    // `area`, and cut down to it when larger, so that the whole window, title bar first, is
    // on the screen.
    static QRect FitFrame(const QRect& frame, const QMargins& margins, const QRect& area);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void HandleClientToHostWindow(int* width, int* height);
    void HandleTitleChange(const QString& title);
    void HandleNewWindow2(platform::NewWindowRequest* request);
    void HandleWindowClosing(bool isChildWindow, bool* cancel);
    void OpenNewWindowExternally(platform::NewWindowRequest* request);
    // The page's own size request carried by a new-window request.
    void ApplyRequestedGeometry(const QRect& geometry);
    // Puts the window's frame at `framePos` with a client area of `clientSize`, kept within the
    // available area of its screen.
    void Place(const QPoint& framePos, const QSize& clientSize);
    // The client size the page's latest request asks for, else the present one.
    QSize PendingClientSize() const;
    // The window system's frame, or a likely one before the window has been framed.
    QMargins FrameMargins() const;

    TTabHost* host_;
    TKeeperBrowser* browser_ = nullptr;
    int requestedWidth_ = 0;
    int requestedHeight_ = 0;
    bool nextNewPopup_ = false;
    bool nextNewExternal_ = false;
};
