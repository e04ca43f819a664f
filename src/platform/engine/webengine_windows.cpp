// The windows of the engine wrapper: those its page asks for, the ones the engine refused the page
// by itself, and a window this browser received that a page asked for without the user's gesture.

#include <QPointer>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <algorithm>

#include "platform/engine/opener_check.h"
#include "platform/engine/webengine_browser.h"

namespace platform {

namespace {

// The count of refused windows comes from the page's own world, which the page can bend: one
// report never counts for more than a page could really ask for in the time between two.
constexpr int kMostRefusalsReported = 100000;

// How long a window's first navigation may wait to show who asked for it: a request the engine
// never puts through the page's interceptor leaves the question open.
constexpr int kOpenerWaitMs = 5000;

NewWindowRequest::Kind kindOf(QWebEngineNewWindowRequest::DestinationType type) {
    switch (type) {
        case QWebEngineNewWindowRequest::InNewBackgroundTab:
            return NewWindowRequest::Kind::BackgroundTab;
        case QWebEngineNewWindowRequest::InNewWindow:
            return NewWindowRequest::Kind::Window;
        case QWebEngineNewWindowRequest::InNewDialog:
            return NewWindowRequest::Kind::Dialog;
        default:
            return NewWindowRequest::Kind::Tab;
    }
}

}  // namespace

void WebEngineBrowser::allowUnrequestedWindows(bool allowed) {
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, allowed);
}

void WebEngineBrowser::onNewWindowRequested(QWebEngineNewWindowRequest& request) {
    QString address = WireAddress(request.requestedUrl());
    // The engine never hands a script address to the program: a window opened with
    // "javascript:..." (or another address a page may not open) arrives as this placeholder and
    // its first navigation is never offered. Report it as the script address it stands for.
    if (address == QLatin1String("about:blank#blocked")) address = QStringLiteral("javascript:");
    NewWindowRequest ours(address, kindOf(request.destination()), request.isUserInitiated(),
                          request.requestedGeometry());
    emit NewWindow2(&ours);
    BrowserEngine* target = ours.target();
    if (ours.isCancelled() || !target) return;
    if (auto* engine = qobject_cast<WebEngineBrowser*>(target)) {
        // Without a gesture the engine let the window through for the whole page: which of its
        // frames asked is yet to be seen. The first navigation may start inside openIn.
        const bool unrequested = !request.isUserInitiated();
        if (unrequested) engine->awaitOpener();
        request.openIn(engine->page());
        // The window's page works on the engine's new contents now, which know nothing of the
        // interceptor the page had.
        engine->page()->setUrlRequestInterceptor(engine->openerCheck_);
        // The new contents take scripts once the engine has finished handing them over.
        if (unrequested) QTimer::singleShot(0, engine, [engine] { engine->probeOpener(); });
        return;
    }
    if (!ours.url().isEmpty()) NewWindowHandOver::adopt(target, ours.url());
}

void WebEngineBrowser::onWindowsRefused(int count, const QString& reportedUrl) {
    // A DMS page's null from window.open was no refusal (a window opened without an opener, for
    // one); a report from a document that has gone counts for nobody.
    const QUrl pageUrl = page()->url();
    if (count <= 0 || isDmsPage(pageUrl) || !isSameOrigin(pageUrl, QUrl(reportedUrl))) return;
    emit UnrequestedWindowsRefused(std::min(count, kMostRefusalsReported));
}

void WebEngineBrowser::awaitOpener() {
    openerCheck_->arm([this](const QUrl& initiator) { return judgeOpener(initiator); });
}

void WebEngineBrowser::probeOpener() {
    // A window that is never sent anywhere (a blank one a frame writes into) makes no request.
    // Its first, empty document has the origin of the frame that asked for it, as long as no
    // navigation has begun.
    page()->runJavaScript(
        QStringLiteral("self.origin"), QWebEngineScript::ApplicationWorld,
        [guard = QPointer<WebEngineBrowser>(this)](const QVariant& origin) {
            if (!guard || !guard->openerCheck_->armed() || !guard->awaitedUrl_.isEmpty()) return;
            if (!isDmsPage(QUrl(origin.toString()))) guard->refuseWindow();
        });
}

bool WebEngineBrowser::deferFirstNavigation(const QUrl& url, int type) {
    // An address the program loads itself is no frame's. A blob or filesystem address belongs
    // to the document of its inner origin that made it, and may be loaded without any request:
    // that origin answers for it.
    const QString scheme = url.scheme();
    const bool blob = scheme == QLatin1String("blob") || scheme == QLatin1String("filesystem");
    if (type == QWebEnginePage::NavigationTypeTyped || blob) {
        openerCheck_->disarm();
        if (blob && !isDmsPage(QUrl(url.path()))) {
            refuseWindow();
            return false;
        }
        bool cancel = false;
        emit BeforeNavigate2(WireAddress(url), kTopLevelFrame, QString(), &cancel);
        return !cancel;
    }
    // The owner hears of the navigation once its request has shown who asked for the window.
    awaitedUrl_ = url;
    const quint64 round = ++openerRound_;
    QTimer::singleShot(kOpenerWaitMs, this, [this, round] {
        if (round == openerRound_ && openerCheck_->armed()) refuseWindow();
    });
    return true;
}

bool WebEngineBrowser::judgeOpener(const QUrl& initiator) {
    ++openerRound_;
    const QUrl url = std::exchange(awaitedUrl_, QUrl());
    // DMS pages may open windows by themselves; a frame of any other origin inside one may not,
    // nor one whose origin is opaque (a sandboxed frame, which the engine names "null").
    if (!isDmsPage(initiator)) {
        refuseWindow();
        return false;
    }
    if (url.isEmpty()) return true;
    bool cancel = false;
    emit BeforeNavigate2(WireAddress(url), kTopLevelFrame, QString(), &cancel);
    return !cancel;
}

void WebEngineBrowser::refuseWindow() {
    ++openerRound_;
    openerCheck_->disarm();
    awaitedUrl_.clear();
    // The window tells its owner nothing more (the engine still shows its refused navigation as
    // an error page) but that it was refused, once the engine's call has returned.
    blockSignals(true);
    QTimer::singleShot(0, this, [this] {
        blockSignals(false);
        emit WindowRefused();
        blockSignals(true);
    });
}

}  // namespace platform
