#pragma once

// The Clean Up window: one check box per kind of data, ticked as the user left them last time;
// "Clean Up" remembers the ticks and removes the ticked kinds one after another, telling which
// task runs, then how many completed and which could not be completed.

#include <QDialog>
#include <QList>
#include <QMap>

#include "privacy/cleanup.h"

class QCheckBox;
class QLabel;
class QPushButton;

class TfrmCleanUp : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kObjectName = "frmCleanUp";

    // `targets` are the running window's closed tabs and site icons.
    TfrmCleanUp(QWidget* owner, TCleanUpTargets targets);

    // The check box of an item ("chk" followed by the item's key).
    QCheckBox* CheckBoxOf(TCleanUpItem item) const { return checks_.value(item); }
    QCheckBox* chkCloseOnDone = nullptr;
    QLabel* lblStatus = nullptr;
    QPushButton* btnCleanUp = nullptr;
    QPushButton* btnClose = nullptr;

    // Whether a clean-up is under way.
    bool Running() const { return !queue_.isEmpty(); }

signals:
    // The ticked kinds have all been handled; `failed` could not be removed whole.
    void cleanUpDone(const QList<TCleanUpItem>& failed);

private:
    void btnCleanUpClick();
    void RunNext();
    void Finish();
    void SetBusy(bool busy);

    TCleanUpTargets targets_;
    QMap<TCleanUpItem, QCheckBox*> checks_;
    QList<TCleanUpItem> queue_;
    QList<TCleanUpItem> failed_;
    int taskCount_ = 0;
    int taskNumber_ = 0;
    bool closeOnDone_ = false;
};
