// The page dialogs of the engine wrapper: those the page's frames ask over the dialog scheme, the
// engine's own calls (a frame the script did not reach) and what becomes of them.

#include <QPointer>
#include <QWebEngineUrlRequestJob>

#include "platform/engine/script_dialog.h"
#include "platform/engine/script_dialog_channel.h"
#include "platform/engine/webengine_browser.h"

namespace platform {

void WebEngineBrowser::raiseDialog(ScriptDialogKind kind, const QString& message,
                                   const QString& defaultText, const QUrl& origin,
                                   DialogDone done) {
    const QString shownOrigin = origin
                                    .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                              QUrl::RemoveQuery | QUrl::RemoveFragment)
                                    .toString();
    auto* request =
        new ScriptDialogRequest(kind, message, defaultText, shownOrigin,
                                kind != ScriptDialogKind::Unload && dialogsThisDocument_ > 0, this);
    if (kind != ScriptDialogKind::Unload) ++dialogsThisDocument_;
    dialogs_.append(request);
    connect(request, &ScriptDialogRequest::answered, this,
            [this, request, done](bool accepted, const QString& text, bool suppress) {
                dialogs_.removeOne(request);
                request->deleteLater();
                if (suppress && !dialogsSuppressed_) {
                    dialogsSuppressed_ = true;
                    // What the page has asked already goes unseen as well: answered as
                    // stopped, each of its frames stops asking.
                    const QList<ScriptDialogRequest*> waiting = dialogs_;
                    for (ScriptDialogRequest* other : waiting) {
                        if (other->kind() != ScriptDialogKind::Unload)
                            other->answer(false, QString(), true);
                    }
                }
                done(true, accepted, text, suppress);
            });
    connect(request, &ScriptDialogRequest::withdrawn, this, [this, request, done] {
        dialogs_.removeOne(request);
        request->deleteLater();
        done(false, false, QString(), false);
    });
    emit ScriptDialogRequested(request);
}

void WebEngineBrowser::onScriptDialogJob(QWebEngineUrlRequestJob* job) {
    const ScriptDialogAsk ask = ParseScriptDialogJob(job);
    ScriptDialogKind kind;
    if (ask.kind == QLatin1String("alert"))
        kind = ScriptDialogKind::Alert;
    else if (ask.kind == QLatin1String("confirm"))
        kind = ScriptDialogKind::Confirm;
    else if (ask.kind == QLatin1String("prompt"))
        kind = ScriptDialogKind::Prompt;
    else {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    if (dialogsSuppressed_) {
        ReplyScriptDialog(job, false, QString(), true);
        return;
    }
    // A frame whose origin is opaque (sandboxed, or of a data address; the engine names it
    // "null") has no name to show the user, and the engine would not let a sandboxed one ask
    // either. It is answered at once.
    if (job->initiator().scheme().isEmpty()) {
        ReplyScriptDialog(job, false, QString(), false);
        return;
    }
    // The job goes when its page does (a closed tab, a crashed renderer).
    QPointer<QWebEngineUrlRequestJob> guard(job);
    raiseDialog(kind, ask.message, ask.defaultText, job->initiator(),
                [guard](bool answered, bool accepted, const QString& text, bool suppress) {
                    if (!guard) return;
                    if (answered)
                        ReplyScriptDialog(guard, accepted, text, suppress);
                    else
                        guard->fail(QWebEngineUrlRequestJob::RequestAborted);
                });
}

void WebEngineBrowser::onEngineAlert(const QUrl& origin, const QString& message) {
    // The page has its answer already and goes on: one message is shown at a time, so a page
    // that alerts in a loop shows one, not thousands.
    if (dialogsSuppressed_ || !dialogs_.isEmpty()) return;
    raiseDialog(ScriptDialogKind::Alert, message, QString(), origin,
                [](bool, bool, const QString&, bool) {});
}

void WebEngineBrowser::withdrawDialogs() {
    const QList<ScriptDialogRequest*> open = dialogs_;
    for (ScriptDialogRequest* request : open) request->withdraw();
}

}  // namespace platform
