#pragma once

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "platform/engine/browser_engine.h"
#include "platform/engine/event_coalescer.h"

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;
class QWebEngineNewWindowRequest;
class QWebChannel;
class QWebEngineUrlRequestJob;

namespace platform {

// The page zoom of each text size, smallest to largest.
inline constexpr qreal kZoomSteps[] = {0.75, 0.9, 1.0, 1.2, 1.5};

class EnginePage;
class ExternalBridge;
class OpenerCheck;
class PageRequestLog;

// An address as the engine sends it on the wire: percent-encoded ("%20" stays "%20"), the form
// every address has when it leaves the engine for the program.
QString WireAddress(const QUrl& url);
QString WireAddress(const QString& text);

// The browser engine on QtWebEngine: a view and a page of our own on the program's one profile.
class WebEngineBrowser : public BrowserEngine {
    Q_OBJECT
public:
    explicit WebEngineBrowser(QObject* parent = nullptr);
    ~WebEngineBrowser() override;

    // The profile every page shares; its storage lives in the program's data location.
    static QWebEngineProfile* sharedProfile();
    // Whether the profile has been made in this process, and the folders it keeps its data in.
    static bool sharedProfileExists();
    static QString profileStoragePath();
    static QString profileCachePath();
    QWebEnginePage* page() const;

    // How long a page may take to answer requestClose() before it is let go (a hung renderer).
    static void setCloseWatchdogInterval(int milliseconds);
    // Shows the page's "may I leave?" question and answers true to leave. The default asks with
    // the engine's own box; tests answer by themselves.
    using UnloadQuestion = std::function<bool(QWidget* view, const QString& message)>;
    static void setUnloadQuestion(UnloadQuestion question);

    QWidget* widget() const override;
    void setFocus() override;
    bool hasFocus() const override;

    bool busy() const override;
    ReadyState readyState() const override { return readyState_; }
    QString locationUrl() const override;
    QString locationName() const override;
    bool hasDocument() const override { return hasDocument_; }
    int frameCount() const override { return 0; }

    void navigate(const QString& url) override;
    void goBack() override;
    void goForward() override;
    void goHome() override;
    void goSearch() override;
    void refresh() override;
    void refresh2(int level) override;
    void stop() override;

    int historyLength() const override;
    int historyIndex() const override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    bool goHistory(int delta) override;

    int textSize() const override { return textSize_; }
    void setTextSize(int level) override;

    void editCommand(EditCommand command) override;
    bool isEditCommandEnabled(EditCommand command) const override;
    void print(QPrinter* printer, std::function<void(bool ok)> done) override;
    void savePage(const QString& path, std::function<void(bool ok)> done) override;
    void findText(const QString& text, bool backward, bool caseSensitive,
                  std::function<void(bool found)> found) override;
    void viewSource() override;
    void toHtml(std::function<void(const QString& html)> result) const override;
    void setHtml(const QString& html, const QUrl& baseUrl) override;
    void openContextLinkInNewWindow() override;
    void setScrollBarsVisible(bool visible) override;
    FocusState focusState() const override { return focus_; }

    void requestClose() override;
    QList<PrivacyRecord> privacyRecords() const override;

private:
    friend class EnginePage;
    friend class EngineView;
    friend class ExternalBridge;

    bool onNavigationRequest(const QUrl& url, int type, bool isMainFrame);
    bool onUnloadQuestion(const QString& message);
    void onNewWindowRequested(QWebEngineNewWindowRequest& request);
    void onUrlChanged();
    void noteSameDocumentNavigation();
    void rememberReportedEntry();
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onTitleChanged(const QString& title);
    void onGeometryChangeRequested(const QRect& geometry);
    void onWindowCloseRequested();
    void onExternalCall(const QString& name, const QString& reportedUrl);
    void onFocusReport(const QString& tag, bool editable, bool designMode);
    void onWindowsRefused(int count, const QString& reportedUrl);
    void allowUnrequestedWindows(bool allowed);
    // A window this browser received, asked for without the user's gesture: its first
    // navigation waits for the origin of the frame that asked (see OpenerCheck).
    void awaitOpener();
    void probeOpener();
    bool deferFirstNavigation(const QUrl& url, int type);
    bool judgeOpener(const QUrl& initiator);
    void refuseWindow();
    void onContextMenu(const QPoint& globalPos);
    void maybeCommit(bool finishing, bool loadOk);
    void commitTopLevel();
    void reportHistoryState();
    void finishClose(bool leave);
    // Page dialogs: those the page's script asks over the dialog scheme, the engine's own calls
    // (a frame the script did not reach) and the page's unload question. None waits here.
    using DialogDone =
        std::function<void(bool answered, bool accepted, const QString& text, bool suppress)>;
    void raiseDialog(ScriptDialogKind kind, const QString& message, const QString& defaultText,
                     const QUrl& origin, DialogDone done);
    void onScriptDialogJob(QWebEngineUrlRequestJob* job);
    void onEngineAlert(const QUrl& origin, const QString& message);
    bool askUnloadQuestion(bool closing);
    void withdrawDialogs();
    // Loads `url`, or, while the page's "stay" is still on its way to the engine, once it has
    // arrived (see stayInFlight_).
    void loadPage(const QUrl& url);
    void awaitStayHeard();
    void stayHeard(quint64 round);

    QPointer<QWebEngineView> view_;
    EnginePage* page_ = nullptr;
    QWebChannel* channel_ = nullptr;
    ExternalBridge* bridge_ = nullptr;
    PageRequestLog* requestLog_ = nullptr;
    OpenerCheck* openerCheck_ = nullptr;  // the page's interceptor, in front of the others
    QUrl awaitedUrl_;                     // the first navigation, while its opener is unknown
    quint64 openerRound_ = 0;

    ReadyState readyState_ = ReadyState::Uninitialized;
    bool hasDocument_ = false;
    int textSize_ = 2;
    FocusState focus_;

    // The accepted top-level navigation that has not yet arrived, and the history before it.
    bool pending_ = false;
    QUrl pendingUrl_;
    int snapCount_ = 0;
    int snapIndex_ = -1;
    QUrl snapUrl_;
    bool committedThisLoad_ = false;
    bool loadFailed_ = false;
    int failCode_ = 0;
    bool certificateErrorSeen_ = false;
    QString lastTitle_;
    // What the page changes as often as it likes reaches the program a few times a second.
    LatestValue<QString> title_{[this](const QString& title) { emit TitleChange(title); }};
    LatestValue<int> progress_{[this](const int& progress) { emit ProgressChange(progress, 100); }};
    LatestValue<QString> status_{[this](const QString& text) { emit StatusTextChange(text); }};
    // The history entry last reported to the owner, so a move inside the document shows.
    QUrl reportedUrl_;
    int reportedCount_ = 0;
    int reportedIndex_ = -1;

    bool closePending_ = false;
    QTimer closeWatchdog_;
    // A PDF of the page is being written: the engine must keep the page until it is done.
    bool pdfPrinting_ = false;

    QString dialogSecret_;
    QList<ScriptDialogRequest*> dialogs_;  // open, oldest first
    int dialogsThisDocument_ = 0;
    bool dialogsSuppressed_ = false;
    // After the user chose to leave a page that asked to be kept: the next question is answered
    // "leave", and the address the program was going to is gone to again.
    bool leaveNext_ = false;
    QString unloadReplayUrl_;
    // The unload question is answered "stay" at once, but the engine only hears it when the page
    // has finished its event and sent the answer back. A load asked for before then would be
    // taken for the one the page has just refused and dropped with it. Such a load waits here
    // until a round trip through the page, sent after the answer, has come back.
    bool stayInFlight_ = false;
    quint64 stayRound_ = 0;
    QUrl loadAfterStay_;
};

}  // namespace platform
