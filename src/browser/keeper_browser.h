#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

#include "browser/nav_stack.h"
#include "platform/engine/browser_engine.h"

class QAction;
class QMenu;
class AddFavoriteDialog;
class FindDialog;

// The one kind of page view of the program: a browser engine with what makes it this browser
// rather than a bare engine. It shows the program's own context menu, keeps the page's address,
// title and Back/Forward states, feeds its own history list for the Back and Forward drop-down
// menus, routes page keys to the page, turns the page's external calls into its own signals and
// offers the page commands (edit, print, save, find, text size, favorites...).
//
// Owned by its tab, popup window or pane. The engine's other events are left to the owner, which
// connects to Engine() directly.
class TKeeperBrowser : public QFrame {
    Q_OBJECT
public:
    // `addOnClassIds`: class ids of add-on objects to attach to the engine for the browser's
    // lifetime. This platform has no component system to create them with, so every id is
    // accepted and skipped, malformed ones too.
    explicit TKeeperBrowser(QWidget* owner, const QStringList& addOnClassIds = QStringList());
    ~TKeeperBrowser() override;

    // Process-wide switches the main window and the options dialog set.
    // Script errors of pages: reported in a small non-modal box unless suppressed.
    static void SetSuppressScriptErrors(bool on);
    static bool SuppressScriptErrors();
    // Flat browser border instead of a sunken one; existing browsers take it at their next page.
    static void SetUseFlatBrowserBorder(bool on);
    static bool UseFlatBrowserBorder();
    // The engine options dialog, when the platform has one; the command is disabled without it.
    using EngineOptionsHandler = std::function<void(QWidget* parent)>;
    static void SetEngineOptionsHandler(EngineOptionsHandler handler);
    static bool HasEngineOptions();

    platform::BrowserEngine* Engine() const { return engine_; }

    // Page state, kept from the engine's events.
    QString CurrentURL() const { return currentUrl_; }
    QString PageTitle() const { return pageTitle_; }
    bool CanGoBack() const { return canGoBack_; }
    bool CanGoForward() const { return canGoForward_; }
    const TNavStack& History() const { return history_; }
    const NavigationTracker& HistoryTracker() const { return tracker_; }

    // The page without scroll bars.
    bool NoScroll() const { return noScroll_; }
    void SetNoScroll(bool on);

    // Stops a running load first.
    void NavigateTo(const QString& url);
    // Only when the engine reported the command enabled.
    void GoBack();
    void GoForward();
    // Jumps delta steps in the engine's history and moves the history list's position with it,
    // kept inside the list even when the engine cannot make the whole jump.
    void GoHistory(int delta);

    // The program's context menu (built once; its items are enabled for each request).
    QMenu* ContextMenu() const { return contextMenu_; }

    // --- Page commands. Without a document they do nothing unless a result is named. ---
    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    void PageSetup();
    // With the print dialog first, or straight to the default printer.
    void Print(bool prompt);
    void PrintPreview();
    // Asks for a file and saves the page into it.
    void SaveAs();
    // A small dialog with the page's title, address, type and security.
    void ShowProperties();
    // Text size on the scale 0..4; a value outside it leaves the size as it is.
    void SetTextSize(int value);
    // 2 when nothing has been loaded.
    int GetTextSize() const;
    // The find dialog for this page (searches forward and back, says when nothing is found).
    void FindInPage();
    void ViewSource();
    void ShowEngineOptions();
    // A freedesktop link file to the page on the user's desktop; its path, empty on failure.
    QString CreateDesktopShortcut();
    void RefreshPage();
    void RefreshCompletely();

    // The page's markup written to `path`; done(false) without a document or when the file could
    // not be written. `done` runs later, never inside the call.
    void SaveDocument(const QString& path, std::function<void(bool ok)> done);
    // The page saved as a ".htm" file in a new private temporary folder; done(path), an empty
    // path on failure.
    void SaveToTempFile(std::function<void(const QString& path)> done);
    // The page saved for mailing: a file named after the page in a new private temporary folder,
    // starting with a base line so its relative links still work. done(path); an empty path when
    // there is no document or the file could not be written (the latter is also shown to the
    // user).
    void SaveWithBaseHref(std::function<void(const QString& path)> done);
    QString BaseHref() const;
    // Replaces the document's whole content.
    void WriteHtml(const QString& html);
    // The add-favorite dialog starting in `folder` (nothing when the folder does not exist);
    // confirming writes an Internet shortcut to the page. Returns the dialog, already open.
    AddFavoriteDialog* AddToFavorites(const QString& folder);
    // What is known about the focused element of the page; nothing without a document.
    std::optional<platform::FocusState> ActiveDocument() const;
    // The native window showing the page.
    WId WindowHandle() const;

    // The last secure-lock state the engine reported (0 none ... 6 secure).
    int SecureLockState() const { return lockState_; }
    // True when a key belongs to the page and must not be taken by the program's shortcuts.
    bool IsPageKey(int key, Qt::KeyboardModifiers modifiers) const;

signals:
    // The page's external calls.
    void OnNextNewExternal();
    void OnNextNewPopup();
    void OnUserLoggedOn();
    void OnUserLoggedOff();
    // The engine's events, passed on after the browser's own bookkeeping.
    void OnTitleChangeWrapper(const QString& title);
    void OnBeforeNavigate2Wrapper(const QString& url, platform::FrameId frame,
                                  const QString& targetFrame, bool* cancel);
    void OnNavigateComplete2Wrapper(platform::FrameId frame, const QString& url);
    void OnDocumentCompleteWrapper(platform::FrameId frame, const QString& url);
    void OnCommandStateChangeWrapper(int command, bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildContextMenu();
    void ShowContextMenu(const platform::ContextMenuInfo& info);
    void WatchKeys(QObject* object);
    void ApplyBorder();
    void ReportScriptError(const QString& message, int line, const QString& source);

    void HandleTitleChange(const QString& title);
    void HandleBeforeNavigate2(const QString& url, platform::FrameId frame,
                               const QString& targetFrame, bool* cancel);
    void HandleSameDocumentNavigation(const QString& url);
    void HandleNavigateComplete2(platform::FrameId frame, const QString& url);
    void HandleDocumentComplete(platform::FrameId frame, const QString& url);
    void HandleCommandStateChange(int command, bool enabled);
    void HandleExternalCall(platform::ExternalCall call);

    platform::BrowserEngine* engine_ = nullptr;
    QString currentUrl_;
    QString pageTitle_;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
    bool noScroll_ = false;
    int lockState_ = 0;
    TNavStack history_;
    NavigationTracker tracker_{history_};

    QMenu* contextMenu_ = nullptr;
    // What the last context-menu request was about; cleared by the menu's actions.
    std::optional<platform::ContextMenuInfo> menuTarget_;
    QAction* openInNewTab_ = nullptr;
    QAction* goBack_ = nullptr;
    QAction* goForward_ = nullptr;
    QAction* cut_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* print_ = nullptr;

    QPointer<FindDialog> findDialog_;
};
