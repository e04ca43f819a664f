/*
 * Lets the user tick kinds of browsing data and removes them one at a time without leaving the
 * event loop for the whole run. A click stores the choice, fills the queue and starts RunNext,
 * which shows a status line, removes one kind from a zero timer and calls itself again until the
 * queue is empty. Finish then unlocks the controls, reports the result and emits cleanUpDone. The
 * queue doubles as the running flag, so an item has to stay in it until its removal has returned.
 */
#include "privacy/cleanup_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/options.h"
#include "core/string_loader.h"
#include "platform/engine/stored_data.h"
#include "widgets/dialog_flags.h"

TfrmCleanUp::TfrmCleanUp(QWidget* owner, TCleanUpTargets targets)
    : QDialog(owner, kDialogWindowFlags), targets_(std::move(targets)) {
    setObjectName(QString::fromLatin1(kObjectName));
    setWindowTitle(Text("CLEANUP", "Caption"));

    const TCVOptions* options = AppOptions();
    // Without a settings store the choice is empty, so no box starts ticked, not even those that
    // Remembered would tick by default.
    const TCleanUpChoice choice = options ? TCleanUpChoice::Remembered(*options) : TCleanUpChoice();

    auto* layout = new QVBoxLayout(this);
    auto* choose = new QLabel(Text("CLEANUP", "ChooseLabel"), this);
    choose->setObjectName(QStringLiteral("lblChoose"));
    layout->addWidget(choose);
    for (TCleanUpItem item : kCleanUpItems) {
        auto* check = new QCheckBox(CleanUpItemName(item), this);
        // The object names follow the item keys, as in "chkCache".
        check->setObjectName(QStringLiteral("chk") + CleanUpItemKey(item));
        check->setChecked(choice.Has(item));
        checks_.insert(item, check);
        layout->addWidget(check);
    }
    auto* note = new QLabel(Text("CLEANUP", "DeleteNote"), this);
    note->setObjectName(QStringLiteral("lblDeleteNote"));
    note->setWordWrap(true);
    layout->addWidget(note);
    chkCloseOnDone = new QCheckBox(Text("CLEANUP", "CloseOnDone"), this);
    chkCloseOnDone->setObjectName(QStringLiteral("chkCloseOnDone"));
    chkCloseOnDone->setChecked(choice.CloseOnDone);
    layout->addWidget(chkCloseOnDone);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    layout->addWidget(lblStatus);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnCleanUp = new QPushButton(Text("CLEANUP", "Caption"), this);
    btnCleanUp->setObjectName(QStringLiteral("btnCleanUp"));
    btnCleanUp->setDefault(true);
    btnClose = new QPushButton(Text("GLOBAL", "Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnCleanUp);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // The window grows with the result it reports, so no line of it is cut; the wrapped texts
    // keep one width, so the window does not change its width as they change.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The width follows the dialog's font: about 60 average characters.
    const int textWidth = fontMetrics().averageCharWidth() * 60;
    note->setFixedWidth(textWidth);
    lblStatus->setFixedWidth(textWidth);

    connect(btnCleanUp, &QPushButton::clicked, this, &TfrmCleanUp::btnCleanUpClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds the choice from the boxes and starts the run. With nothing ticked it only shows a prompt
// and leaves the remembered choice as it was.
void TfrmCleanUp::btnCleanUpClick() {
    // A second start would replace the queue while a timer still holds an item of the first run.
    if (Running()) return;
    TCleanUpChoice choice;
    for (TCleanUpItem item : kCleanUpItems) {
        if (checks_.value(item)->isChecked()) choice.Items << item;
    }
    choice.CloseOnDone = chkCloseOnDone->isChecked();
    if (choice.Items.isEmpty()) {
        lblStatus->setText(Text("CLEANUP", "ChoosePrompt"));
        return;
    }
    // Remembered for the next time and for the clean-up at close (a failure is told by the
    // settings store itself).
    if (TCVOptions* options = AppOptions()) choice.Remember(*options);

    queue_ = choice.Items;
    failed_.clear();
    // Taken now because the queue shrinks as the run goes on, while the status lines and the final
    // count need the full number.
    taskCount_ = int(queue_.size());
    taskNumber_ = 0;
    // Kept from the moment of the click, so Finish goes by the same choice that was stored.
    closeOnDone_ = choice.CloseOnDone;
    SetBusy(true);
    RunNext();
}

// Each call handles one item and schedules the next from the timer, so the calls do not nest and
// the event loop gets a turn between items.
void TfrmCleanUp::RunNext() {
    if (queue_.isEmpty()) {
        Finish();
        return;
    }
    ++taskNumber_;
    // Only looked at, not taken out: Running() has to stay true while the item waits for the timer
    // and is being removed.
    const TCleanUpItem item = queue_.first();
    lblStatus->setText(FillPlaceholders(
        Text("CLEANUP", "ProcessingStatus"),
        {QString::number(taskNumber_), QString::number(taskCount_), CleanUpItemName(item)}));
    // The window shows which task runs before it runs.
    QTimer::singleShot(0, this, [this, item] {
        if (!CleanUpItem(item, targets_)) failed_ << item;
        queue_.removeFirst();
        RunNext();
    });
}

// Runs with the queue already empty, so Running() is false before the signal goes out. With three
// kinds ticked and one failed, the text counts 3 - 1 = 2 as completed and names the failed one on
// a second line.
void TfrmCleanUp::Finish() {
    SetBusy(false);
    QString text = FillPlaceholders(Text("CLEANUP", "DoneStatus"),
                                    {QString::number(taskCount_ - int(failed_.size()))});
    if (!failed_.isEmpty()) {
        QStringList names;
        for (TCleanUpItem item : failed_) names << CleanUpItemName(item);
        text += QLatin1Char('\n') + FillPlaceholders(Text("CLEANUP", "FailedStatus"),
                                                     {names.join(QStringLiteral(", "))});
    }
    // Asked of the engine apart from the failures, so this line can also follow a run in which
    // every kind succeeded.
    if (platform::EngineStoredData::current().HasPending())
        text += QLatin1Char('\n') + Text("CLEANUP", "CacheAtClose");
    lblStatus->setText(text);
    // A slot may run inside the emit and start another clean-up, which clears failed_; the copy
    // keeps this run's result for the test below.
    const QList<TCleanUpItem> failed = failed_;
    emit cleanUpDone(failed);
    // A failure stays on screen to be read.
    if (closeOnDone_ && failed.isEmpty()) accept();
}

// Locks the choices and both buttons during a run, so the ticks on screen keep matching the queue
// being worked through.
void TfrmCleanUp::SetBusy(bool busy) {
    for (QCheckBox* check : checks_) check->setEnabled(!busy);
    chkCloseOnDone->setEnabled(!busy);
    btnCleanUp->setEnabled(!busy);
    btnClose->setEnabled(!busy);
}
