#include "platform/engine/webengine_browser.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine/engine_settings.h"
#include "platform/engine/hidden_view_image.h"
#include "platform/engine/opener_check.h"
#include "platform/engine/page_scripts.h"
#include "platform/engine/script_dialog_channel.h"
#include "platform/engine/user_gesture.h"
#include "platform/zones/engine_zones.h"
#include "platform/zones/page_request_log.h"

namespace platform {

namespace {

int& closeWatchdogMs() {
    static int ms = 10000;
    return ms;
}

WebEngineBrowser::UnloadQuestion& unloadQuestionStore() {
    static WebEngineBrowser::UnloadQuestion question;
    return question;
}

// Script names the engine reports as the source of what the program's own scripts log.
constexpr char kOwnScriptSourcePrefix[] = "userscript:brisklet-";

}  // namespace

QString WireAddress(const QUrl& url) {
    // QUrl::toString() would decode "%20" and the like; the program works on what was sent.
    return url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
}

QString WireAddress(const QString& text) {
    return text.isEmpty() ? QString() : WireAddress(QUrl(text));
}

namespace {

// Read once: every new browser puts it into its pages.
const QString& webChannelLibrary() {
    static const QString library = [] {
        QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return library;
}

}  // namespace

// What page script reaches through the web channel of the isolated world.
class ExternalBridge : public QObject {
    Q_OBJECT
public:
    explicit ExternalBridge(WebEngineBrowser* browser) : QObject(browser), browser_(browser) {}
    Q_INVOKABLE void call(const QString& name, const QString& href) {
        browser_->onExternalCall(name, href);
    }
    Q_INVOKABLE void focus(const QString& tag, bool editable, bool designMode) {
        browser_->onFocusReport(tag, editable, designMode);
    }
    Q_INVOKABLE void windowsRefused(int count, const QString& href) {
        browser_->onWindowsRefused(count, href);
    }

private:
    WebEngineBrowser* browser_;
};

class EnginePage : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, WebEngineBrowser* browser)
        : QWebEnginePage(profile, browser), browser_(browser) {}

protected:
    // A page kept after its browser has gone (it was writing a PDF) takes nothing further.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return browser_ && browser_->onNavigationRequest(url, type, isMainFrame);
    }
    // The engine's own dialog calls want their answer before they return; none of them waits
    // for the user here (a nested loop would hold up every other page meanwhile). Page script
    // asks over the dialog scheme instead; what still arrives here is answered at once.
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override {
        if (browser_) browser_->onEngineAlert(securityOrigin, msg);
    }
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override {
        if (!browser_) return false;
        // Qt puts the page's unload question through here, with a fixed text.
        if (browser_->closePending_) {
            if (unloadQuestionStore()) return browser_->onUnloadQuestion(msg);
            return browser_->askUnloadQuestion(true);
        }
        if (msg == QCoreApplication::translate(
                       "QWebEnginePage",
                       "Are you sure you want to leave this page? Changes that you made may "
                       "not be saved."))
            return browser_->askUnloadQuestion(false);
        Q_UNUSED(securityOrigin);
        return false;
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        // The program's own scripts (the external object and the bridge) are not the page's:
        // whatever they log never reaches the user as a page error.
        if (source.startsWith(QLatin1String(kOwnScriptSourcePrefix))) return;
        if (level == ErrorMessageLevel && browser_)
            emit browser_->ScriptError(message, line, source);
    }

private:
    QPointer<WebEngineBrowser> browser_;
};

class EngineView : public QWebEngineView {
public:
    explicit EngineView(WebEngineBrowser* browser) : browser_(browser) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        // The program shows its own menu; the engine's never appears.
        if (browser_) browser_->onContextMenu(event->globalPos());
        event->accept();
    }

private:
    QPointer<WebEngineBrowser> browser_;
};

namespace {
QPointer<QWebEngineProfile>& SharedProfileStore() {
    static QPointer<QWebEngineProfile> profile;
    return profile;
}
}  // namespace

bool WebEngineBrowser::sharedProfileExists() {
    return !SharedProfileStore().isNull();
}

QString WebEngineBrowser::profileStoragePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Marrowby/brisk/Engine");
}

QString WebEngineBrowser::profileCachePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/Marrowby/brisk/Engine");
}

QWebEngineProfile* WebEngineBrowser::sharedProfile() {
    QPointer<QWebEngineProfile>& profile = SharedProfileStore();
    if (!profile) {
        profile = new QWebEngineProfile(QStringLiteral("Brisklet"), QCoreApplication::instance());
        profile->setPersistentStoragePath(profileStoragePath());
        profile->setCachePath(profileCachePath());
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        // The stored engine settings, the user-agent tokens and the request interceptor.
        AttachEngineProfile(profile);
        // The zone rules' cookie filter and the program's copy of the cookie store.
        AttachZoneProfile(profile);
    }
    return profile;
}

void WebEngineBrowser::setCloseWatchdogInterval(int milliseconds) {
    closeWatchdogMs() = std::max(0, milliseconds);
}

void WebEngineBrowser::setUnloadQuestion(UnloadQuestion question) {
    unloadQuestionStore() = std::move(question);
}

WebEngineBrowser::WebEngineBrowser(QObject* parent) : BrowserEngine(parent) {
    page_ = new EnginePage(sharedProfile(), this);
    view_ = new EngineView(this);
    ReleaseImageWhileHidden(view_);
    new UserGestureWatch(view_);
    view_->setPage(page_);
    AttachEnginePage(page_);
    // What the page loads, and the cookies the zone rules refuse it.
    requestLog_ = new PageRequestLog(this);
    page_->setUrlRequestInterceptor(requestLog_);
    AttachZonePage(page_, [this](const QUrl& origin) {
        requestLog_->NoteCookieRefused(origin);
        reportPrivacyImpacted(true);
    });

    // The external object in the page's own world, before any of its scripts; main frame only.
    AddDocumentScript(page_, QStringLiteral("brisklet-external"),
                      PageScriptResource(QStringLiteral("external_object.js")),
                      QWebEngineScript::MainWorld, false);

    AddDocumentScript(page_, QStringLiteral("brisklet-windows"),
                      PageScriptResource(QStringLiteral("window_open_watch.js")),
                      QWebEngineScript::MainWorld, false);
    // Until the page shows an address, windows asked for without a gesture reach the program,
    // which refuses them unless they come from the DMS: a DMS page that opens a window as soon as
    // it arrives in a new tab keeps it, even before the engine has heard whose page it is.
    allowUnrequestedWindows(true);

    AddDocumentScript(page_, QStringLiteral("brisklet-bridge"),
                      webChannelLibrary() + PageScriptResource(QStringLiteral("bridge.js")),
                      QWebEngineScript::ApplicationWorld, false);

    // alert, confirm and prompt in every frame ask the program without holding it up; their
    // requests pass a gate in front of the request log, and the first request of a window this
    // browser received may have to say who asked for it.
    QWebEngineUrlRequestInterceptor* gate = AttachScriptDialogs(
        page_, requestLog_,
        [guard = QPointer<WebEngineBrowser>(this)](QWebEngineUrlRequestJob* job) {
            if (guard) guard->onScriptDialogJob(job);
        },
        &dialogSecret_);
    openerCheck_ = new OpenerCheck(gate, this);
    page_->setUrlRequestInterceptor(openerCheck_);

    bridge_ = new ExternalBridge(this);
    channel_ = new QWebChannel(this);
    channel_->registerObject(QStringLiteral("briskletBridge"), bridge_);
    page_->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);

    connect(page_, &QWebEnginePage::newWindowRequested, this,
            &WebEngineBrowser::onNewWindowRequested);
    connect(page_, &QWebEnginePage::urlChanged, this, [this] { onUrlChanged(); });
    connect(page_, &QWebEnginePage::titleChanged, this, &WebEngineBrowser::onTitleChanged);
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int p) { progress_.post(p); });
    connect(page_, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { status_.post(WireAddress(url)); });
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                switch (info.status()) {
                    case QWebEngineLoadingInfo::LoadStartedStatus:
                        onLoadStarted();
                        break;
                    case QWebEngineLoadingInfo::LoadSucceededStatus:
                        onLoadFinished(true);
                        break;
                    case QWebEngineLoadingInfo::LoadFailedStatus:
                        loadFailed_ = true;
                        failCode_ = info.errorCode();
                        onLoadFinished(false);
                        break;
                    case QWebEngineLoadingInfo::LoadStoppedStatus:
                        onLoadFinished(false);
                        break;
                }
            });
    connect(page_, &QWebEnginePage::geometryChangeRequested, this,
            &WebEngineBrowser::onGeometryChangeRequested);
    connect(page_, &QWebEnginePage::windowCloseRequested, this,
            &WebEngineBrowser::onWindowCloseRequested);
    connect(page_, &QWebEnginePage::visibleChanged, this, [this](bool v) { emit OnVisible(v); });
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [this] { stayHeard(stayRound_); });
    connect(page_, &QWebEnginePage::certificateError, this,
            [this](const QWebEngineCertificateError&) { certificateErrorSeen_ = true; });

    closeWatchdog_.setSingleShot(true);
    connect(&closeWatchdog_, &QTimer::timeout, this, [this] { finishClose(true); });
}

WebEngineBrowser::~WebEngineBrowser() {
    DetachScriptDialogs(dialogSecret_);
    closePending_ = false;
    withdrawDialogs();
    // The view goes before its page; the page before the profile it lives on.
    delete view_.data();
    if (pdfPrinting_) {
        // The engine writes the page's PDF still, and would call back into a page that is gone:
        // the page goes once the file is done (or after a minute, whatever comes first).
        QWebEnginePage* page = page_;
        page->setParent(nullptr);
        connect(page, &QWebEnginePage::pdfPrintingFinished, page, &QObject::deleteLater);
        QTimer::singleShot(60000, page, &QObject::deleteLater);
        return;
    }
    delete page_;
}

QList<PrivacyRecord> WebEngineBrowser::privacyRecords() const {
    return requestLog_->Records();
}

QWebEnginePage* WebEngineBrowser::page() const {
    return page_;
}

QWidget* WebEngineBrowser::widget() const {
    return view_;
}

void WebEngineBrowser::setFocus() {
    if (view_) view_->setFocus();
}

bool WebEngineBrowser::hasFocus() const {
    if (!view_) return false;
    const QWidget* proxy = view_->focusProxy();
    return view_->hasFocus() || (proxy && proxy->hasFocus());
}

bool WebEngineBrowser::busy() const {
    return page_->isLoading();
}

QString WebEngineBrowser::locationUrl() const {
    return hasDocument_ ? WireAddress(page_->url()) : QString();
}

QString WebEngineBrowser::locationName() const {
    if (!hasDocument_) return {};
    const QString title = page_->title();
    return title.isEmpty() ? locationUrl() : title;
}

void WebEngineBrowser::navigate(const QString& url) {
    if (url.isEmpty()) return;
    // A page waiting for its dialog's answer could not let go of itself.
    withdrawDialogs();
    unloadReplayUrl_ = url;
    loadPage(QUrl::fromUserInput(url));
}

void WebEngineBrowser::goBack() {
    page_->triggerAction(QWebEnginePage::Back);
}
void WebEngineBrowser::goForward() {
    page_->triggerAction(QWebEnginePage::Forward);
}
void WebEngineBrowser::goHome() {
    navigate(homePage());
}
void WebEngineBrowser::goSearch() {
    navigate(searchPage());
}
void WebEngineBrowser::refresh() {
    page_->triggerAction(QWebEnginePage::Reload);
}

void WebEngineBrowser::refresh2(int level) {
    page_->triggerAction(level >= 3 ? QWebEnginePage::ReloadAndBypassCache
                                    : QWebEnginePage::Reload);
}

void WebEngineBrowser::stop() {
    page_->triggerAction(QWebEnginePage::Stop);
}

int WebEngineBrowser::historyLength() const {
    return page_->history()->count();
}
int WebEngineBrowser::historyIndex() const {
    return page_->history()->currentItemIndex();
}
bool WebEngineBrowser::canGoBack() const {
    return page_->history()->canGoBack();
}
bool WebEngineBrowser::canGoForward() const {
    return page_->history()->canGoForward();
}

bool WebEngineBrowser::goHistory(int delta) {
    QWebEngineHistory* history = page_->history();
    const int target = history->currentItemIndex() + delta;
    if (delta == 0 || target < 0 || target >= history->count()) return false;
    history->goToItem(history->itemAt(target));
    return true;
}

void WebEngineBrowser::requestClose() {
    if (closePending_) return;
    // A page waiting for its dialog could not answer the unload question.
    withdrawDialogs();
    closePending_ = true;
    if (!hasDocument_) {
        QTimer::singleShot(0, this, [this] { finishClose(true); });
        return;
    }
    closeWatchdog_.start(closeWatchdogMs());
    page_->triggerAction(QWebEnginePage::RequestClose);
}

void WebEngineBrowser::finishClose(bool leave) {
    if (!closePending_) return;
    closePending_ = false;
    closeWatchdog_.stop();
    emit CloseRequestAnswered(leave);
}

bool WebEngineBrowser::onUnloadQuestion(const QString& message) {
    const bool leave = unloadQuestionStore()(view_, message);
    if (!leave) finishClose(false);
    // When the page may go, the engine answers with windowCloseRequested.
    return leave;
}

bool WebEngineBrowser::askUnloadQuestion(bool closing) {
    if (leaveNext_) {
        leaveNext_ = false;
        return true;
    }
    // The page stays for now; the user's answer decides later.
    if (closing) closeWatchdog_.stop();
    const QString replay = closing ? QString() : unloadReplayUrl_;
    raiseDialog(ScriptDialogKind::Unload, QString(), QString(), page_->url(),
                [this, closing, replay](bool answered, bool leave, const QString&, bool) {
                    if (closing) {
                        finishClose(answered && leave);
                        return;
                    }
                    if (!answered || !leave) return;
                    leaveNext_ = true;
                    if (!replay.isEmpty()) loadPage(QUrl::fromUserInput(replay));
                });
    if (!closing) awaitStayHeard();
    return false;
}

void WebEngineBrowser::awaitStayHeard() {
    stayInFlight_ = true;
    const quint64 round = ++stayRound_;
    // Sent now, while the page still waits for this answer, it runs only after the page has
    // finished its event and sent the answer on; both go back to the engine in that order.
    page_->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                         [guard = QPointer<WebEngineBrowser>(this), round](const QVariant&) {
                             if (guard) guard->stayHeard(round);
                         });
}

void WebEngineBrowser::stayHeard(quint64 round) {
    if (!stayInFlight_ || round != stayRound_) return;
    stayInFlight_ = false;
    const QUrl url = std::exchange(loadAfterStay_, QUrl());
    if (!url.isEmpty()) page_->load(url);
}

void WebEngineBrowser::loadPage(const QUrl& url) {
    if (stayInFlight_) {
        loadAfterStay_ = url;
        return;
    }
    page_->load(url);
}

bool WebEngineBrowser::onNavigationRequest(const QUrl& url, int type, bool isMainFrame) {
    const auto navType = static_cast<QWebEnginePage::NavigationType>(type);
    // A reload is not a new navigation; a server redirect continues the one already accepted.
    if (navType == QWebEnginePage::NavigationTypeReload) {
        if (isMainFrame) ApplyZoneRules(page_, url, false);
        return true;
    }
    if (navType == QWebEnginePage::NavigationTypeRedirect) {
        if (isMainFrame) ApplyZoneRules(page_, url, false);
        if (isMainFrame && pending_) pendingUrl_ = url;
        return true;
    }
    // The program's own content (setHtml) arrives as a data address.
    const bool ownContent = url.scheme() == QLatin1String("data") && isMainFrame &&
                            navType == QWebEnginePage::NavigationTypeTyped;
    if (!ownContent && isMainFrame && openerCheck_->armed()) {
        if (!deferFirstNavigation(url, type)) return false;
    } else if (!ownContent) {
        bool cancel = false;
        emit BeforeNavigate2(WireAddress(url), isMainFrame ? kTopLevelFrame : kSubFrame, QString(),
                             &cancel);
        if (cancel) return false;
    }
    if (isMainFrame) {
        // The rules of the new page's zone, before its document starts.
        ApplyZoneRules(page_, url, ownContent);
        QWebEngineHistory* history = page_->history();
        pending_ = true;
        pendingUrl_ = url;
        snapCount_ = history->count();
        snapIndex_ = history->currentItemIndex();
        snapUrl_ = snapCount_ > 0 ? history->currentItem().url() : QUrl();
        committedThisLoad_ = false;
        loadFailed_ = false;
        failCode_ = 0;
        certificateErrorSeen_ = false;
        reportPrivacyImpacted(false);
    }
    return true;
}

void WebEngineBrowser::onLoadStarted() {
    // The page has moved on: whatever it answered has reached the engine, and a round trip
    // through the document it leaves may never come back.
    if (stayInFlight_)
        QTimer::singleShot(0, this, [this, round = stayRound_] { stayHeard(round); });
    // A new document: its dialogs start afresh.
    withdrawDialogs();
    dialogsThisDocument_ = 0;
    dialogsSuppressed_ = false;
    leaveNext_ = false;
    unloadReplayUrl_.clear();
    if (pending_) readyState_ = ReadyState::Loading;
}

void WebEngineBrowser::onUrlChanged() {
    // The engine weighs a window asked for without a gesture against this setting before it
    // makes anything for it, so a page of another site is refused at no cost. The setting reaches
    // the page shortly after the address changes; a window asked for before then comes to the
    // program, which refuses it the same way. A blank page (a new window not yet navigated)
    // changes nothing.
    const QUrl url = page_->url();
    if (!url.isEmpty() && url != QUrl(QStringLiteral("about:blank")))
        allowUnrequestedWindows(isDmsPage(url));
    if (pending_)
        maybeCommit(false, true);
    else
        noteSameDocumentNavigation();
}

void WebEngineBrowser::rememberReportedEntry() {
    QWebEngineHistory* history = page_->history();
    reportedUrl_ = page_->url();
    reportedCount_ = history->count();
    reportedIndex_ = history->currentItemIndex();
}

void WebEngineBrowser::noteSameDocumentNavigation() {
    // The engine asks nothing before a move inside the document (no navigation request comes
    // for a fragment link, pushState or Back between such entries): only the address and the
    // history change, and they are reported as a navigation that has already happened.
    if (!hasDocument_) return;
    QWebEngineHistory* history = page_->history();
    if (history->count() == 0) return;
    const QUrl url = page_->url();
    if (url != history->currentItem().url()) return;
    if (url == reportedUrl_ && history->count() == reportedCount_ &&
        history->currentItemIndex() == reportedIndex_)
        return;
    rememberReportedEntry();
    QPointer<WebEngineBrowser> self(this);
    const QString address = WireAddress(url);
    emit SameDocumentNavigation(address);
    if (!self) return;
    reportHistoryState();
    if (!self) return;
    emit NavigateComplete2(kTopLevelFrame, address);
    // While the page is still loading, its own DocumentComplete is yet to come.
    if (self && !page_->isLoading()) emit DocumentComplete(kTopLevelFrame, address);
}

void WebEngineBrowser::maybeCommit(bool finishing, bool loadOk) {
    if (!pending_) return;
    QWebEngineHistory* history = page_->history();
    if (history->count() == 0) return;
    const QUrl current = history->currentItem().url();
    const bool changed = history->count() != snapCount_ ||
                         history->currentItemIndex() != snapIndex_ || current != snapUrl_;
    const bool landed = page_->url() == pendingUrl_ || pendingUrl_.scheme() == "data";
    // A new entry with the requested address has arrived; at the end of a successful load the
    // same address may also have replaced itself without any visible history change.
    if ((changed && landed) || (finishing && loadOk && landed)) commitTopLevel();
}

void WebEngineBrowser::commitTopLevel() {
    title_.flush();  // the page being left had it
    pending_ = false;
    committedThisLoad_ = true;
    hasDocument_ = true;
    readyState_ = ReadyState::Interactive;
    if (textSize_ != 2 && !qFuzzyCompare(page_->zoomFactor(), kZoomSteps[textSize_]))
        page_->setZoomFactor(kZoomSteps[textSize_]);
    rememberReportedEntry();
    reportHistoryState();
    const QUrl url = page_->url();
    int lock = 0;
    if (url.scheme() == QLatin1String("https")) lock = certificateErrorSeen_ ? 2 : 6;
    emit SetSecureLockIcon(lock);
    emit NavigateComplete2(kTopLevelFrame, WireAddress(url));
}

void WebEngineBrowser::reportHistoryState() {
    emit CommandStateChange(kCommandForward, canGoForward());
    emit CommandStateChange(kCommandBack, canGoBack());
}

void WebEngineBrowser::onTitleChanged(const QString& title) {
    maybeCommit(false, true);
    if (title != lastTitle_) title_.post(lastTitle_ = title);
}

void WebEngineBrowser::onLoadFinished(bool ok) {
    QPointer<WebEngineBrowser> self(this);
    maybeCommit(true, ok || loadFailed_);
    progress_.cancel();  // the end of the load is the last progress, and the page's last
    title_.flush();      // title comes before it
    if (!self) return;
    if (!committedThisLoad_) {
        // Cancelled or stopped before anything arrived: the old page stays as it was.
        pending_ = false;
        if (hasDocument_) readyState_ = ReadyState::Complete;
        emit ProgressChange(-1, 100);
        return;
    }
    committedThisLoad_ = false;
    readyState_ = ReadyState::Complete;
    const QString url = WireAddress(page_->url());
    if (loadFailed_) emit NavigateError(kTopLevelFrame, url, failCode_);
    loadFailed_ = false;
    if (!self) return;
    emit DocumentComplete(kTopLevelFrame, url);
    // The load is over: a negative progress tells the owner to clear its progress display.
    if (self) emit ProgressChange(-1, 100);
}

void WebEngineBrowser::onGeometryChangeRequested(const QRect& geometry) {
    int width = geometry.width();
    int height = geometry.height();
    emit ClientToHostWindow(&width, &height);
    emit WindowSetLeft(geometry.x());
    emit WindowSetTop(geometry.y());
    emit WindowSetWidth(width);
    emit WindowSetHeight(height);
}

void WebEngineBrowser::onWindowCloseRequested() {
    if (closePending_) {
        finishClose(true);
        return;
    }
    // The engine lets only script-opened windows close themselves.
    bool cancel = false;
    emit WindowClosing(true, &cancel);
}

void WebEngineBrowser::onExternalCall(const QString& name, const QString& reportedUrl) {
    ExternalCall call;
    if (!externalCallFromName(name, &call)) return;
    // The isolated world reports the calling document's address: a call that arrives after its
    // page has gone (another site has since loaded) must not count for the new page.
    const QUrl pageUrl = page_->url();
    if (!isSameOrigin(pageUrl, QUrl(reportedUrl))) return;
    deliverExternalCall(call, pageUrl, true);
}

void WebEngineBrowser::onFocusReport(const QString& tag, bool editable, bool designMode) {
    focus_.known = true;
    focus_.tag = tag;
    focus_.editable = editable;
    focus_.designMode = designMode;
    emit FocusStateChanged();
}

void WebEngineBrowser::onContextMenu(const QPoint& globalPos) {
    ContextMenuInfo info;
    info.globalPos = globalPos;
    if (const QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest()) {
        if (request->linkUrl().isValid()) info.linkUrl = WireAddress(request->linkUrl());
        const auto flags = request->editFlags();
        info.canCut = flags.testFlag(QWebEngineContextMenuRequest::CanCut);
        info.canCopy = flags.testFlag(QWebEngineContextMenuRequest::CanCopy);
        info.canPaste = flags.testFlag(QWebEngineContextMenuRequest::CanPaste);
    }
    emit ContextMenuRequested(info);
}

}  // namespace platform

#include "webengine_browser.moc"
