/*
 * Queues a page's dialog requests and shows them one after another in a single set of widgets that
 * is refilled for each. Add() puts a request in the queue, ShowNext() moves the first one still
 * open into shown_, and Answer() replies to it and calls ShowNext() again. A request that is
 * withdrawn or destroyed leads to ShowNext() as well, so that method has to cope with being called
 * at any moment. The remaining code keeps keyboard focus and the dialog's keys inside the panel
 * while a request is shown.
 */
#include "browser/script_dialog_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "browser/browser_texts.h"
#include "core/page_text.h"

using platform::ScriptDialogKind;
using platform::ScriptDialogRequest;

namespace {

// Puts "ScriptDialog" before the key, so "Leave" is looked up as "ScriptDialogLeave". Both strings
// are read as Latin-1, so other characters must not be used in them.
QString PanelText(const char* key, const char* english) {
    return browsertexts::MainText(QLatin1String("ScriptDialog") + QLatin1String(key),
                                  QLatin1String(english));
}

}  // namespace

// Creates the widgets once and ends with hide(), so the panel does not appear with its parent
// before there is a request.
ScriptDialogPanel::ScriptDialogPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("scriptDialogPanel"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);

    origin_ = new QLabel(this);
    origin_->setObjectName(QStringLiteral("scriptDialogOrigin"));
    origin_->setTextFormat(Qt::PlainText);
    QFont bold = origin_->font();
    bold.setBold(true);
    origin_->setFont(bold);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("scriptDialogMessage"));
    // A page's text is shown as it is, never as markup.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("scriptDialogText"));
    suppress_ = new QCheckBox(
        PanelText("Suppress", "Prevent this page from creating additional dialogs"), this);
    suppress_->setObjectName(QStringLiteral("scriptDialogSuppress"));
    ok_ = new QPushButton(this);
    ok_->setObjectName(QStringLiteral("scriptDialogOk"));
    // Enter answers OK unless Cancel has the focus.
    ok_->setDefault(true);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("scriptDialogCancel"));
    // Named from the start: a screen reader lists the panel's buttons while it is hidden too.
    ok_->setText(browsertexts::GlobalText(QStringLiteral("OK"), QStringLiteral("OK")));
    cancel_->setText(browsertexts::GlobalText(QStringLiteral("Cancel"), QStringLiteral("Cancel")));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(suppress_);
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(origin_);
    layout->addWidget(message_);
    layout->addWidget(text_);
    layout->addLayout(buttons);

    connect(ok_, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Answer(false); });
    connect(text_, &QLineEdit::returnPressed, this, [this] { Answer(true); });
    // The page waits for the answer and takes no keys meanwhile: when the engine gives its page
    // the focus (a load, a script), the keyboard comes back to the dialog.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QWidget* browser = parentWidget();
        // Only focus that lands on a widget inside the same browser is taken back. Focus going
        // elsewhere in the window, or out of the program (`now` is null), is left alone.
        if (!shown_ || isHidden() || !now || !browser || !browser->isAncestorOf(now)) return;
        // Without this test the panel's own focus changes, made by TakeKeyboard() or the Tab key,
        // would set off another round.
        if (now == this || isAncestorOf(now)) return;
        // Waits until the current focus change is finished instead of moving focus in the middle
        // of it. The request may be gone by then, which TakeKeyboard() checks for.
        QTimer::singleShot(0, this, [this] { TakeKeyboard(); });
    });
    hide();
}

// The panel does not own the request and holds it only through guarded pointers. One that is null
// or no longer open is ignored.
void ScriptDialogPanel::Add(ScriptDialogRequest* request) {
    if (!request || !request->isOpen()) return;
    // A request the page no longer waits for leaves the queue; the next one shows.
    connect(request, &ScriptDialogRequest::withdrawn, this, [this] { ShowNext(); });
    connect(request, &QObject::destroyed, this, [this] { ShowNext(); });
    waiting_.append(request);
    if (!shown_) ShowNext();
}

// Does nothing while the current request is open, so extra calls are harmless. A waiting request
// that is withdrawn stays in the queue and is skipped when its turn comes.
void ScriptDialogPanel::ShowNext() {
    if (shown_ && shown_->isOpen()) return;
    shown_ = nullptr;
    while (!waiting_.isEmpty() && !shown_) {
        QPointer<ScriptDialogRequest> next = waiting_.takeFirst();
        if (next && next->isOpen()) shown_ = next;
    }
    if (!shown_) {
        // Has to be read before hide(), which takes the focus away from the panel's children. The
        // browser gets the focus only if the dialog had it, so typing elsewhere is not
        // interrupted.
        const bool hadFocus = isAncestorOf(QApplication::focusWidget());
        hide();
        if (hadFocus && parentWidget()) parentWidget()->setFocus();
        return;
    }
    const ScriptDialogKind kind = shown_->kind();
    // A leave question uses fixed wording; the request's own message is not shown.
    if (kind == ScriptDialogKind::Unload) {
        origin_->setText(PanelText("LeaveCaption", "Leave this page?"));
        message_->setText(PanelText(
            "LeaveText", "The page asks to be kept open. Changes that you made may not be saved."));
        ok_->setText(PanelText("Leave", "&Leave"));
        cancel_->setText(PanelText("Stay", "&Stay"));
    } else {
        origin_->setText(
            PanelText("From", "The page at %1 says:").arg(pagetext::Line(shown_->origin())));
        message_->setText(pagetext::Message(shown_->message()));
        // Set again for each request, because an earlier leave question may have left "Leave" and
        // "Stay" on the buttons.
        ok_->setText(browsertexts::GlobalText(QStringLiteral("OK"), QStringLiteral("OK")));
        cancel_->setText(
            browsertexts::GlobalText(QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    }
    text_->setVisible(kind == ScriptDialogKind::Prompt);
    // Filled even when the field is hidden, which also removes what was typed into an earlier
    // prompt.
    text_->setText(pagetext::Line(shown_->defaultText(), pagetext::kMessageChars));
    cancel_->setVisible(kind != ScriptDialogKind::Alert);
    // Cleared each time so that a tick made for one request does not count for the next.
    suppress_->setChecked(false);
    suppress_->setVisible(shown_->offersSuppression());
    show();
    // The dialog takes the keyboard when its page has it or its tab is on show.
    if (isVisible()) TakeKeyboard();
    emit questionShown();
}

// Tests isHidden() and not isVisible(), so it also returns true for a panel whose tab is in the
// background. A prompt's default text is selected, so typing replaces it.
bool ScriptDialogPanel::TakeKeyboard() {
    if (!shown_ || isHidden()) return false;
    if (shown_->kind() == ScriptDialogKind::Prompt) {
        text_->setFocus(Qt::OtherFocusReason);
        text_->selectAll();
    } else {
        ok_->setFocus(Qt::OtherFocusReason);
    }
    return true;
}

// Builds the ring from the controls in use now and wraps at both ends. With text, OK and Cancel,
// Shift+Tab from the text gives (0 + 2) % 3 = 2, Cancel, and Tab from there gives (2 + 1) % 3 = 0.
// If none of them has the focus, the first one gets it.
bool ScriptDialogPanel::focusNextPrevChild(bool next) {
    QList<QWidget*> ring;
    for (QWidget* w : {static_cast<QWidget*>(text_), static_cast<QWidget*>(suppress_),
                       static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_)}) {
        if (!w->isHidden() && w->isEnabled()) ring.append(w);
    }
    if (ring.isEmpty()) return QFrame::focusNextPrevChild(next);
    const qsizetype here = ring.indexOf(QApplication::focusWidget());
    const qsizetype count = ring.size();
    const qsizetype to = here < 0 ? 0 : (here + (next ? 1 : count - 1)) % count;
    ring.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ScriptDialogPanel::Answer(bool accepted) {
    if (!shown_) return;
    // A copy is kept because answering may run other code, including ShowNext(), that changes
    // shown_.
    QPointer<ScriptDialogRequest> request = shown_;
    // The tick counts only if the box was offered and on show. Typed text goes along only with an
    // accepted prompt; otherwise the answer carries an empty string.
    const bool suppress = suppress_->isVisible() && suppress_->isChecked();
    const bool typed = accepted && request->kind() == ScriptDialogKind::Prompt;
    request->answer(accepted, typed ? text_->text() : QString(), suppress);
    ShowNext();
}

bool ScriptDialogPanel::event(QEvent* event) {
    // The dialog's keys are its own: Escape is also the window's Stop, and a shortcut would
    // otherwise take it before the dialog sees it.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift is not tested, so Shift+Tab still counts as plain. Combinations with Ctrl or Alt
        // stay available as shortcuts of the window.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        switch (key->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                if (plain) {
                    // Accepting the override makes Qt deliver the key as an ordinary key press
                    // instead of running a shortcut.
                    event->accept();
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QFrame::event(event);
}

// Receives the keys that the focused control did not use itself. Escape gives the refusing answer
// for every kind of request, also for an alert, which shows no Cancel button.
void ScriptDialogPanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            Answer(false);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (cancel_->hasFocus())
                Answer(false);
            else
                Answer(true);
            event->accept();
            return;
        default:
            QFrame::keyPressEvent(event);
    }
}
