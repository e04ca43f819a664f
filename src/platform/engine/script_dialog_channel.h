#pragma once

#include <QString>

#include <functional>

class QWebEnginePage;
class QWebEngineUrlRequestInterceptor;
class QWebEngineUrlRequestJob;

namespace platform {

// Page dialogs (alert, confirm, prompt) reach the program over a scheme of its own instead of the
// engine's dialog call, which wants its answer before it returns and so would hold up every page
// while one waits for the user. The page's script asks with a synchronous request that the
// program answers whenever the user has: the page waits, as it would for the engine's own
// dialog, and the program and every other page go on.
//
// Only the program's isolated world of each document makes such a request, with a secret of the
// page's that page script never sees. Every request passes the page's own request interceptor,
// which refuses one without this page's secret (a request of another tab, whatever it carries,
// never reaches this page) and marks the ones it lets through with a key the program alone
// knows, so a request that came by any other road is refused too. The engine names the origin
// of the frame that asks. A window the page opens gets another engine page: whoever hands it
// over gives the page its interceptor again.

// The scheme must be known before the application object exists.
void RegisterScriptDialogScheme();

// A browser's end: it receives the requests its page's frames make and answers each job with
// ReplyScriptDialog (or fails it).
using ScriptDialogReceiver = std::function<void(QWebEngineUrlRequestJob* job)>;

// Puts alert, confirm and prompt of every frame of `page` through the scheme to `receiver`.
// Returns the interceptor the page is to use from now on: the gate of its dialog requests, which
// hands every other request on to `next` (or `next` itself, when pages cannot use the scheme).
// `secret` receives the page's secret, to be given back to DetachScriptDialogs when it goes.
QWebEngineUrlRequestInterceptor* AttachScriptDialogs(QWebEnginePage* page,
                                                     QWebEngineUrlRequestInterceptor* next,
                                                     ScriptDialogReceiver receiver,
                                                     QString* secret);
void DetachScriptDialogs(const QString& secret);

// What a request job asks: its kind ("alert", "confirm", "prompt"), message and default text.
struct ScriptDialogAsk {
    QString kind;
    QString message;
    QString defaultText;
};
ScriptDialogAsk ParseScriptDialogJob(QWebEngineUrlRequestJob* job);
// Answers a request: accepted or not, the typed text, and whether the page's further dialogs
// are to be answered by its script at once.
void ReplyScriptDialog(QWebEngineUrlRequestJob* job, bool accepted, const QString& text,
                       bool suppressFurther);

}  // namespace platform
