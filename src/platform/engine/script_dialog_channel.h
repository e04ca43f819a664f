#pragma once

#include <QString>

#include <functional>

class QWebEngineProfile;
class QWebEngineUrlRequestJob;

namespace platform {

// Page dialogs (alert, confirm, prompt) reach the program over a scheme of its own instead of the
// engine's dialog call, which wants its answer before it returns and so would hold up every page
// while one waits for the user. The page's script asks with a synchronous request that the
// program answers whenever the user has: the page waits, as it would for the engine's own
// dialog, and the program and every other page go on.

// The scheme must be known before the application object exists.
void RegisterScriptDialogScheme();

// The script, for the page's own world in every frame, that puts alert, confirm and prompt
// through the scheme for the browser that owns `token`.
QString ScriptDialogScript(const QString& token);

// A browser's end: it receives the requests its pages make and answers each job with
// ScriptDialogReply (or fails it). Registered under a token only its own pages know.
using ScriptDialogReceiver = std::function<void(QWebEngineUrlRequestJob* job)>;
void AddScriptDialogReceiver(QWebEngineProfile* profile, const QString& token,
                             ScriptDialogReceiver receiver);
void RemoveScriptDialogReceiver(const QString& token);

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
