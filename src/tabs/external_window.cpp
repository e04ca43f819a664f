#include "tabs/external_window.h"

#include <QPointer>
#include <QTimer>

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
            guard->disconnect();
            guard->deleteLater();
            host->OpenInExternalBrowser(url);
        });
    QObject::connect(receiver, &platform::BrowserEngine::NewWindow2, receiver,
                     [](platform::NewWindowRequest* inner) { inner->cancel(); });
    QTimer::singleShot(kExternalWindowTimeoutMs, receiver, [guard] {
        if (guard) guard->deleteLater();
    });
    request->openIn(receiver);
}
