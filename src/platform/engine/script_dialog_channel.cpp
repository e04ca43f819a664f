#include "platform/engine/script_dialog_channel.h"

#include <QBuffer>
#include <QHash>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "platform/engine/page_scheme.h"
#include "platform/engine/page_scripts.h"

namespace platform {

namespace {

constexpr char kScheme[] = "brisklet-dialog";
// The mark the page's interceptor puts on the requests it lets through.
constexpr char kKeyHeader[] = "X-Brisklet-Dialog-Key";

// A page's longest message, as shown: the rest is cut off.
constexpr int kMaxMessage = 4000;

// 256 bits from the system's source of randomness, as text.
QByteArray RandomText() {
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// "<secret>/<kind>?m=...&d=...": the secret names the page whose frame asks.
QString SecretOf(const QUrl& url) {
    return url.path().section(u'/', 0, 0);
}

class ScriptDialogGate : public QWebEngineUrlRequestInterceptor {
public:
    ScriptDialogGate(const QString& secret, const QByteArray& key,
                     QWebEngineUrlRequestInterceptor* next, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), secret_(secret), key_(key), next_(next) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.requestUrl().scheme() != QLatin1String(kScheme)) {
            if (next_) next_->interceptRequest(info);
            return;
        }
        // Only a script's request with this page's own secret: whatever else carries the
        // scheme, from this page, is refused here and reaches nobody.
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeXhr ||
            SecretOf(info.requestUrl()) != secret_) {
            info.block(true);
            return;
        }
        info.setHttpHeader(kKeyHeader, key_);
    }

private:
    const QString secret_;
    const QByteArray key_;
    QPointer<QWebEngineUrlRequestInterceptor> next_;
};

class DialogSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const auto found = receivers_.constFind(SecretOf(job->requestUrl()));
        // A request that did not pass its page's gate has no key, or another page's.
        if (found == receivers_.constEnd() ||
            job->requestHeaders().value(kKeyHeader) != found->key) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        found->receive(job);
    }

    struct Receiver {
        QByteArray key;
        ScriptDialogReceiver receive;
    };
    QHash<QString, Receiver> receivers_;
};

QPointer<DialogSchemeHandler>& Handler() {
    static QPointer<DialogSchemeHandler> handler;
    return handler;
}

}  // namespace

void RegisterScriptDialogScheme() {
    RegisterPageScheme(kScheme);
}

QWebEngineUrlRequestInterceptor* AttachScriptDialogs(QWebEnginePage* page,
                                                     QWebEngineUrlRequestInterceptor* next,
                                                     ScriptDialogReceiver receiver,
                                                     QString* secret) {
    // Without the scheme (a program that did not register it in time) pages keep the engine's
    // own dialog call, which the browser answers without waiting.
    if (!page || QWebEngineUrlScheme::schemeByName(kScheme).name() != kScheme) return next;
    QWebEngineProfile* profile = page->profile();
    if (!Handler()) {
        Handler() = new DialogSchemeHandler(profile);
        profile->installUrlSchemeHandler(kScheme, Handler());
    }
    *secret = QString::fromLatin1(RandomText());
    const QByteArray key = RandomText();
    auto* gate = new ScriptDialogGate(*secret, key, next, page);
    Handler()->receivers_.insert(*secret, {key, std::move(receiver)});

    const QString most = QString::number(kMaxMessage);
    AddDocumentScript(page, QStringLiteral("brisklet-dialogs"),
                      PageScriptResource(QStringLiteral("dialog_shim.js"), {{"MOST", most}}),
                      QWebEngineScript::MainWorld, true);
    AddDocumentScript(
        page, QStringLiteral("brisklet-dialog-asker"),
        PageScriptResource(
            QStringLiteral("dialog_asker.js"),
            {{"MOST", most}, {"SCHEME", QLatin1String(kScheme)}, {"SECRET", *secret}}),
        QWebEngineScript::ApplicationWorld, true);
    return gate;
}

void DetachScriptDialogs(const QString& secret) {
    if (Handler() && !secret.isEmpty()) Handler()->receivers_.remove(secret);
}

ScriptDialogAsk ParseScriptDialogJob(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QUrlQuery query(url);
    ScriptDialogAsk ask;
    ask.kind = url.path().section(u'/', 1, 1);
    ask.message = query.queryItemValue(QStringLiteral("m"), QUrl::FullyDecoded).left(kMaxMessage);
    ask.defaultText =
        query.queryItemValue(QStringLiteral("d"), QUrl::FullyDecoded).left(kMaxMessage);
    return ask;
}

void ReplyScriptDialog(QWebEngineUrlRequestJob* job, bool accepted, const QString& text,
                       bool suppressFurther) {
    if (!job) return;
    auto* body = new QBuffer(job);
    body->setData(QByteArray(accepted ? "1" : "0") + (suppressFurther ? "1" : "0") + text.toUtf8());
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/plain;charset=utf-8"), body);
}

}  // namespace platform
