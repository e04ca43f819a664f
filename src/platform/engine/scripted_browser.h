#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <optional>

#include "platform/engine/browser_engine.h"

namespace platform {

// A browser engine that loads nothing: a test tells it what happens, and it raises the same
// events, in the same order and with the same meaning, as the real engine. Everything happens
// synchronously inside the script call, except the answer to requestClose(), which comes on a
// later turn of the event loop as it does from a real page.
class ScriptedBrowser : public BrowserEngine {
    Q_OBJECT
public:
    explicit ScriptedBrowser(QObject* parent = nullptr);
    ~ScriptedBrowser() override;

    // --- The test's side ---

    // navigate() loads the page at once (the default); when off, navigate() only records the
    // address and the test plays the navigation with scriptNavigate().
    void setAutoLoad(bool on) { autoLoad_ = on; }
    QStringList navigateCalls() const { return navigateCalls_; }
    // The title a page gets when it loads; without one the page has none.
    void setPageTitle(const QString& url, const QString& title) { titles_.insert(url, title); }

    // A top-level navigation (a link, a script, the user): BeforeNavigate2, then unless
    // cancelled the page arrives with its events. False when it was cancelled.
    bool scriptNavigate(const QString& url);
    // A top-level navigation whose page fails to load: the error page arrives for the address
    // and NavigateError comes before DocumentComplete.
    bool scriptFailedNavigate(const QString& url, int statusCode);
    // A navigation inside a frame; addsHistoryEntry makes it a step of the top window's history.
    bool scriptFrameNavigate(FrameId frame, const QString& url, const QString& targetFrame,
                             bool addsHistoryEntry);
    // A move inside the page's document (a "#anchor" link, history.pushState): a new history
    // entry for the address, reported as the real engine does, with nothing to cancel.
    void scriptSameDocumentNavigation(const QString& url);
    void scriptTitleChange(const QString& title);
    void scriptProgress(int progress, int maximum) { emit ProgressChange(progress, maximum); }
    void scriptStatusText(const QString& text) { emit StatusTextChange(text); }
    void scriptSecureLockIcon(int state) { emit SetSecureLockIcon(state); }
    // The page asks for a new window. Returns the browser that received it, or nullptr when
    // the request was cancelled or nobody supplied one. The receiver's first navigation (when
    // the address is not empty) goes through its own BeforeNavigate2.
    BrowserEngine* scriptNewWindow(const QString& url,
                                   NewWindowRequest::Kind kind = NewWindowRequest::Kind::Tab,
                                   bool userInitiated = true, const QRect& geometry = QRect());
    // The engine refused `count` windows the page asked for without a gesture, by itself.
    void scriptUnrequestedWindowsRefused(int count) { emit UnrequestedWindowsRefused(count); }
    // Page script calls window.external.<name>(). pageUrl defaults to the current page.
    void scriptExternalCall(const QString& name, const QString& pageUrl = QString(),
                            bool topLevelFrame = true);
    // window.close() from script; true when no handler cancelled it.
    bool scriptWindowClose(bool isChildWindow);
    // window.moveTo/resizeTo: the window-size events in the engine's order.
    void scriptGeometryRequest(const QRect& geometry);
    void scriptContextMenu(const ContextMenuInfo& info) { emit ContextMenuRequested(info); }
    void scriptScriptError(const QString& message, int line, const QString& source) {
        emit ScriptError(message, line, source);
    }
    void scriptVisible(bool visible) { emit OnVisible(visible); }
    // A page's dialog, as the page would wait on it; the browser owns the request until it is
    // answered or withdrawn.
    ScriptDialogRequest* scriptDialog(ScriptDialogKind kind, const QString& message,
                                      const QString& defaultText = QString(),
                                      bool offersSuppression = false) {
        auto* request =
            new ScriptDialogRequest(kind, message, defaultText,
                                    QStringLiteral("http://page.example"), offersSuppression, this);
        connect(request, &ScriptDialogRequest::answered, request, &QObject::deleteLater);
        connect(request, &ScriptDialogRequest::withdrawn, request, &QObject::deleteLater);
        emit ScriptDialogRequested(request);
        return request;
    }
    void scriptResizable(bool resizable) { emit WindowSetResizable(resizable); }
    void setFrameCount(int count) { frameCount_ = count; }
    // Makes historyLength() report a value of the test's choice (the engine may report 0).
    void setHistoryLengthOverride(std::optional<int> length) { historyOverride_ = length; }
    void setFocusState(const FocusState& state);
    void setPageHtml(const QString& html) { html_ = html; }
    void setEditCommandEnabled(EditCommand command, bool enabled);
    void setFindMatches(bool found) { findMatches_ = found; }

    // The page's answer to the next requestClose(): leave, stay, or (nullopt) none until
    // scriptCloseAnswer().
    void setUnloadAnswer(std::optional<bool> leave) { unloadAnswer_ = leave; }
    void scriptCloseAnswer(bool leave);
    int closeRequestCount() const { return closeRequests_; }

    // What the owner asked of the engine.
    QList<EditCommand> editCommands() const { return editCommands_; }
    int printCount() const { return printCount_; }
    QStringList savedPaths() const { return savedPaths_; }
    QStringList findRequests() const { return findRequests_; }
    int viewSourceCount() const { return viewSourceCount_; }
    int refreshCount() const { return refreshCount_; }
    int lastRefreshLevel() const { return lastRefreshLevel_; }
    int stopCount() const { return stopCount_; }
    bool scrollBarsVisible() const { return scrollBarsVisible_; }
    int contextLinkOpenCount() const { return contextLinkOpens_; }

    // --- The engine's side ---

    QWidget* widget() const override;
    void setFocus() override;
    bool hasFocus() const override;

    bool busy() const override { return busy_; }
    ReadyState readyState() const override { return readyState_; }
    QString locationUrl() const override { return url_; }
    QString locationName() const override;
    bool hasDocument() const override { return hasDocument_; }
    int frameCount() const override { return frameCount_; }

    void navigate(const QString& url) override;
    void goBack() override;
    void goForward() override;
    void goHome() override { navigate(homePage()); }
    void goSearch() override { navigate(searchPage()); }
    void refresh() override;
    void refresh2(int level) override;
    void stop() override;

    int historyLength() const override;
    int historyIndex() const override { return index_; }
    bool canGoBack() const override { return index_ > 0; }
    bool canGoForward() const override { return index_ >= 0 && index_ < entries_.size() - 1; }
    bool goHistory(int delta) override;

    int textSize() const override { return hasDocument_ ? textSize_ : 2; }
    void setTextSize(int level) override;
    // The last value asked for, in range or not.
    int lastTextSizeAsked() const { return lastTextSizeAsked_; }

    void editCommand(EditCommand command) override;
    bool isEditCommandEnabled(EditCommand command) const override;
    void print(QPrinter* printer, std::function<void(bool ok)> done) override;
    void savePage(const QString& path, std::function<void(bool ok)> done) override;
    void findText(const QString& text, bool backward, bool caseSensitive,
                  std::function<void(bool found)> found) override;
    void viewSource() override;
    void toHtml(std::function<void(const QString& html)> result) const override;
    void setHtml(const QString& html, const QUrl& baseUrl) override;
    void openContextLinkInNewWindow() override { ++contextLinkOpens_; }
    void setScrollBarsVisible(bool visible) override { scrollBarsVisible_ = visible; }
    FocusState focusState() const override { return focus_; }

    void requestClose() override;

protected:
    void adoptNewWindow(const QString& url) override;

private:
    struct Entry {
        QString url;
        QString title;
    };
    enum class Outcome { Loaded, Failed };
    // Plays one top-level navigation; historyTarget moves inside the history instead of adding.
    bool playTopLevel(const QString& url, std::optional<int> historyTarget, Outcome outcome,
                      int statusCode);
    void pushEntry(const QString& url, const QString& title);
    void reportHistoryState();

    mutable QPointer<QWidget> widget_;
    bool autoLoad_ = true;
    QStringList navigateCalls_;
    QHash<QString, QString> titles_;

    QList<Entry> entries_;
    int index_ = -1;
    std::optional<int> historyOverride_;
    QString url_;
    QString title_;
    bool hasDocument_ = false;
    bool busy_ = false;
    ReadyState readyState_ = ReadyState::Uninitialized;
    int frameCount_ = 0;
    int textSize_ = 2;
    int lastTextSizeAsked_ = -1;
    FocusState focus_;
    QString html_;
    QHash<int, bool> editEnabled_;
    bool findMatches_ = true;

    std::optional<bool> unloadAnswer_ = true;
    bool closePending_ = false;
    int closeRequests_ = 0;

    QList<EditCommand> editCommands_;
    int printCount_ = 0;
    QStringList savedPaths_;
    QStringList findRequests_;
    int viewSourceCount_ = 0;
    int refreshCount_ = 0;
    int lastRefreshLevel_ = -1;
    int stopCount_ = 0;
    bool scrollBarsVisible_ = true;
    int contextLinkOpens_ = 0;
};

}  // namespace platform
