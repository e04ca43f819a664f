#include "platform/engine/script_dialog_channel.h"

#include <QBuffer>
#include <QHash>
#include <QPointer>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "platform/engine/page_scheme.h"

namespace platform {

namespace {

constexpr char kScheme[] = "brisklet-dialog";

// A page's longest message, as shown: the rest is cut off.
constexpr int kMaxMessage = 4000;

// The page's own world: its script may replace the three functions (pages do, with dialogs of
// their own), but what the functions use is taken before any of the page's scripts run. Once
// the user has stopped the page's dialogs, they answer here without asking the program.
const char kDialogScript[] = R"JS(
(function () {
  'use strict';
  var token = '%1';
  var Request = XMLHttpRequest;
  var open = Request.prototype.open;
  var send = Request.prototype.send;
  var statusOf = Object.getOwnPropertyDescriptor(Request.prototype, 'status').get;
  var textOf = Object.getOwnPropertyDescriptor(Request.prototype, 'responseText').get;
  var encode = encodeURIComponent;
  var toText = String;
  var slice = String.prototype.slice;
  var charAt = String.prototype.charAt;
  var define = Object.defineProperty;
  var stopped = false;
  function text(value) {
    return value === undefined ? '' : slice.call(toText(value), 0, %2);
  }
  function ask(kind, message, value) {
    if (stopped) return null;
    try {
      var request = new Request();
      open.call(request, 'GET', '%3:' + token + '/' + kind + '?m=' + encode(message) +
                '&d=' + encode(value), false);
      send.call(request);
      if (statusOf.call(request) !== 200) return null;
      var reply = textOf.call(request);
      if (charAt.call(reply, 1) === '1') stopped = true;
      return {ok: charAt.call(reply, 0) === '1', text: slice.call(reply, 2)};
    } catch (e) {
      return null;
    }
  }
  var dialogs = {
    alert: function alert(message) { ask('alert', text(message), ''); },
    confirm: function confirm(message) {
      var answer = ask('confirm', text(message), '');
      return !!(answer && answer.ok);
    },
    prompt: function prompt(message, value) {
      var answer = ask('prompt', text(message), text(value));
      return answer && answer.ok ? answer.text : null;
    }
  };
  ['alert', 'confirm', 'prompt'].forEach(function (name) {
    try {
      define(window, name, {value: dialogs[name], writable: true, configurable: true,
                            enumerable: true});
    } catch (e) {}
  });
})();
)JS";

class DialogSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        // "<token>/<kind>": the token names the browser whose page asks.
        const QString path = job->requestUrl().path();
        const QString token = path.section(u'/', 0, 0);
        const auto found = receivers_.constFind(token);
        if (token.isEmpty() || found == receivers_.constEnd()) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        (*found)(job);
    }

    QHash<QString, ScriptDialogReceiver> receivers_;
};

QPointer<DialogSchemeHandler>& Handler() {
    static QPointer<DialogSchemeHandler> handler;
    return handler;
}

}  // namespace

void RegisterScriptDialogScheme() {
    RegisterPageScheme(kScheme);
}

QString ScriptDialogScript(const QString& token) {
    return QString::fromLatin1(kDialogScript)
        .arg(token, QString::number(kMaxMessage), QLatin1String(kScheme));
}

void AddScriptDialogReceiver(QWebEngineProfile* profile, const QString& token,
                             ScriptDialogReceiver receiver) {
    // Without the scheme (a program that did not register it in time) pages keep the engine's
    // own dialog call, which the browser answers without waiting.
    if (!profile || QWebEngineUrlScheme::schemeByName(kScheme).name() != kScheme) return;
    if (!Handler()) {
        Handler() = new DialogSchemeHandler(profile);
        profile->installUrlSchemeHandler(kScheme, Handler());
    }
    Handler()->receivers_.insert(token, std::move(receiver));
}

void RemoveScriptDialogReceiver(const QString& token) {
    if (Handler()) Handler()->receivers_.remove(token);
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
