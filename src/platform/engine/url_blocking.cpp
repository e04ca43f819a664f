/*
 * Decides whether an http or https request made through the shared profile goes out, is refused,
 * or is redirected to a small GIF compiled into the program. InstallUrlBlocker puts two objects on
 * the profile: an interceptor that maps the engine's resource type to a UrlRequestKind and asks
 * the filter, and a scheme handler that serves the GIF. A redirected request comes back under the
 * program's own scheme and ends in that handler, so RegisterBlockerScheme has to run first.
 */
#include "platform/engine/url_blocking.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <mutex>

#include "platform/engine/engine_settings.h"
#include "platform/engine/page_scheme.h"
#include "platform/engine/webengine_browser.h"

// Resources compiled into a static library are only registered when something asks for them.
static void RegisterClearDotResource() {
    // Q_INIT_RESOURCE declares a global function and cannot be used inside a namespace, hence this
    // helper outside platform.
    Q_INIT_RESOURCE(images);
}

namespace platform {

namespace {

// Registration, the handler's installation and BlockedImageUrl() must agree on this name, or
// redirected requests find no handler.
const char kScheme[] = "brisk-clrdot";

QByteArray ClearDot() {
    // Read once and kept for the whole process; if the file cannot be opened, the empty array is
    // kept too.
    static const QByteArray bytes = [] {
        static std::once_flag once;
        std::call_once(once, RegisterClearDotResource);
        QFile file(QStringLiteral(":/images/clrdot.gif"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return bytes;
}

UrlRequestKind KindOf(QWebEngineUrlRequestInfo::ResourceType type) {
    using R = QWebEngineUrlRequestInfo;
    switch (type) {
        case R::ResourceTypeMainFrame:
        case R::ResourceTypeNavigationPreloadMainFrame:
            return UrlRequestKind::MainFrame;
        case R::ResourceTypeSubFrame:
        case R::ResourceTypeNavigationPreloadSubFrame:
            return UrlRequestKind::SubFrame;
        case R::ResourceTypeImage:
        case R::ResourceTypeFavicon:
            return UrlRequestKind::Image;
        case R::ResourceTypeStylesheet:
            return UrlRequestKind::Stylesheet;
        case R::ResourceTypeScript:
        case R::ResourceTypeWorker:
        case R::ResourceTypeSharedWorker:
        case R::ResourceTypeServiceWorker:
            return UrlRequestKind::Script;
        case R::ResourceTypeFontResource:
            return UrlRequestKind::Font;
        case R::ResourceTypeMedia:
            return UrlRequestKind::Media;
        case R::ResourceTypeXhr:
            return UrlRequestKind::Xhr;
        // Types without a case, such as pings, become Other, so when blocked they are redirected
        // rather than refused.
        default:
            return UrlRequestKind::Other;
    }
}

class BlockingInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    explicit BlockingInterceptor(UrlRequestFilter filter, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), filter_(std::move(filter)) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        // This also passes the clear dot's own address, so a redirected request is not put to the
        // filter again.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
        // Working offline nothing goes to the network.
        if (WorkOffline()) {
            info.block(true);
            return;
        }
        // Calling an empty std::function would throw.
        if (!filter_) return;
        const UrlRequestKind kind = KindOf(info.resourceType());
        if (!filter_(url.toString(QUrl::FullyEncoded), kind)) return;
        // A blocked picture goes on to brisk-clrdot:clrdot.gif, while a blocked script fails here.
        if (AnswersWithClearDot(kind))
            info.redirect(BlockedImageUrl());
        else
            info.block(true);
    }

private:
    UrlRequestFilter filter_;
};

class ClearDotHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        // The engine reads the buffer after this method returns, so it belongs to the job and goes
        // with it.
        auto* buffer = new QBuffer(job);
        buffer->setData(ClearDot());
        buffer->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("image/gif"), buffer);
    }
};

// The profile owns the interceptor as its parent; the QPointer turns null if the profile deletes
// it first.
QPointer<BlockingInterceptor>& Installed() {
    static QPointer<BlockingInterceptor> interceptor;
    return interceptor;
}

}  // namespace

void RegisterBlockerScheme() {
    RegisterPageScheme(kScheme);
}

QUrl BlockedImageUrl() {
    return QUrl(QStringLiteral("%1:clrdot.gif").arg(QLatin1String(kScheme)));
}

bool AnswersWithClearDot(UrlRequestKind kind) {
    switch (kind) {
        case UrlRequestKind::Image:
        case UrlRequestKind::Media:
        case UrlRequestKind::Other:
            return true;
        default:
            return false;
    }
}

void InstallUrlBlocker(UrlRequestFilter filter) {
    QWebEngineProfile* profile = WebEngineBrowser::sharedProfile();
    if (!profile) return;
    // A repeated call replaces only the interceptor; the handler holds no filter and stays.
    if (!profile->urlSchemeHandler(kScheme))
        profile->installUrlSchemeHandler(kScheme, new ClearDotHandler(profile));
    // The old interceptor goes only once the profile no longer uses it.
    const QPointer<BlockingInterceptor> old = Installed();
    // Installed() returns a reference, so the previous pointer has to be copied before this
    // assignment overwrites it.
    Installed() = new BlockingInterceptor(std::move(filter), profile);
    profile->setUrlRequestInterceptor(Installed());
    delete old;
}

}  // namespace platform
