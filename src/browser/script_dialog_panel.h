#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

#include "platform/engine/script_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A page's dialogs (alert, confirm, prompt, "leave this page?") shown inside the page's own
// browser, above the page. Nothing else waits for it: other tabs and the rest of the window go on,
// and the dialog is seen whenever its tab is. One is shown at a time, the others wait their turn.
// From a page's second dialog on, the user may stop its further dialogs.
class ScriptDialogPanel : public QFrame {
    Q_OBJECT
public:
    explicit ScriptDialogPanel(QWidget* parent = nullptr);

    // Takes a page's request; it is shown now, or after those before it are answered.
    void Add(platform::ScriptDialogRequest* request);
    // The request shown now, if any.
    platform::ScriptDialogRequest* Current() const { return shown_; }
    // Puts the keyboard in the dialog shown now (the text of a prompt, else OK); false when none
    // is shown.
    bool TakeKeyboard();

    QLabel* Message() const { return message_; }
    QLineEdit* TextEdit() const { return text_; }
    QCheckBox* Suppress() const { return suppress_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

signals:
    // A request is shown now (also when its browser is not on show).
    void questionShown();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go round the dialog's own controls: the page below would keep the focus.
    bool focusNextPrevChild(bool next) override;

private:
    void ShowNext();
    void Answer(bool accepted);

    QList<QPointer<platform::ScriptDialogRequest>> waiting_;
    QPointer<platform::ScriptDialogRequest> shown_;
    QLabel* origin_;
    QLabel* message_;
    QLineEdit* text_;
    QCheckBox* suppress_;
    QPushButton* ok_;
    QPushButton* cancel_;
};
