/*
 * Settles what happens to windows that pages ask for, and tells callers when a page's document is
 * replaced. A request ends either cancelled or opened in a receiver engine that only exists to
 * learn the address. The navigation watcher is separate: it pairs two engine signals through one
 * shared flag.
 */
#include "tabs/external_window.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

#include "platform/engine/browser_engine.h"
#include "tabs/tab_host.h"

namespace {
constexpr int kExternalWindowTimeoutMs = 60000;
}

void HandNewWindowToExternalBrowser(QObject* owner, TTabHost* host,
                                    platform::NewWindowRequest* request) {
    if (!request->url().isEmpty()) {
        host->OpenInExternalBrowser(request->url());
        request->cancel();
        return;
    }
    platform::BrowserEngine* receiver = platform::BrowserEngineFactory::create(owner);
    receiver->setObjectName(QStringLiteral("externalWindowReceiver"));
    QPointer<platform::BrowserEngine> guard(receiver);
    QObject::connect(
        receiver, &platform::BrowserEngine::BeforeNavigate2, owner,
        [guard, host](const QString& url, platform::FrameId frame, const QString&, bool* cancel) {
            if (frame != platform::kTopLevelFrame || !guard) return;
            *cancel = true;
            // Only the first address counts: the receiver lives on until its deferred delete, and
            // without its connections it cannot hand over a second one.
            guard->disconnect();
            guard->deleteLater();
            host->OpenInExternalBrowser(url);
        });
    // The page inside the receiver gets no windows of its own.
    QObject::connect(receiver, &platform::BrowserEngine::NewWindow2, receiver,
                     [](platform::NewWindowRequest* inner) { inner->cancel(); });
    // With the receiver as context the timer lapses when the receiver is deleted earlier.
    QTimer::singleShot(kExternalWindowTimeoutMs, receiver, [guard] {
        if (guard) guard->deleteLater();
    });
    request->openIn(receiver);
}

bool RefuseUnrequestedWindow(const platform::BrowserEngine* opener, TTabHost* host,
                             platform::NewWindowRequest* request) {
    if (request->isUserInitiated()) return false;
    // A null opener counts as a page outside the DMS host.
    if (opener && platform::BrowserEngine::isDmsPage(QUrl(opener->locationUrl()))) return false;
    request->cancel();
    if (host) host->NoteUnrequestedPopup(request->url());
    return true;
}

void WhenDocumentLeft(platform::BrowserEngine* engine, QObject* context,
                      std::function<void()> left) {
    // A move inside the document is announced before its NavigateComplete2; every other
    // top-level NavigateComplete2 is a new document.
    auto insideDocument = std::make_shared<bool>(false);
    QObject::connect(engine, &platform::BrowserEngine::SameDocumentNavigation, context,
                     [insideDocument](const QString&) { *insideDocument = true; });
    QObject::connect(engine, &platform::BrowserEngine::NavigateComplete2, context,
                     [insideDocument, left](platform::FrameId frame, const QString&) {
                         if (frame != platform::kTopLevelFrame) return;
                         // One move inside the document uses up one completion: after
                         // SameDocumentNavigation the next NavigateComplete2 is skipped, the one
                         // after it calls left.
                         if (*insideDocument) {
                             *insideDocument = false;
                             return;
                         }
                         left();
                     });
}
