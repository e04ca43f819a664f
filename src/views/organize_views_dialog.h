#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Edits the entries of one view file: rename the tabs (their sticky names), delete entries and
// change their order. Addresses and lock marks are carried along unchanged. OK writes the view
// back to its file, keeping the file's other sections.
class TfrmKeeperGroup : public QDialog {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, LocationColumn = 1, LockedColumn = 2 };

    // Asks for a file to save the view into when its file has gone; empty to give up.
    using FileNameAsker = std::function<QString(QWidget* owner)>;

    TfrmKeeperGroup(QWidget* owner, const QString& viewFile);

    QLabel* lblKeeperGroupName = nullptr;
    QLabel* lblTitle = nullptr;
    QTreeWidget* lstSites = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdUp = nullptr;
    QPushButton* cmdDown = nullptr;
    QPushButton* cmdInsert = nullptr;  // entries are never added here: always hidden
    QWidget* grpEdit = nullptr;
    QLabel* lblStickyName = nullptr;
    QLineEdit* edtTitle = nullptr;
    QLabel* lblLocation = nullptr;
    QLineEdit* edtLocation = nullptr;  // addresses are not edited here: always hidden
    QCheckBox* chkLocked = nullptr;    // nor the lock: always hidden
    QPushButton* cmdUrlInsert = nullptr;
    QPushButton* cmdUrlCancel = nullptr;  // hidden: the dialog's Cancel ends an edit

    QString FileName() const { return fileName_; }
    // The row being renamed, or -1.
    int EditIndex() const { return editIndex_; }
    bool IsEditing() const;

    // Replaces the question for a new file name (by default the view save dialog).
    void SetFileNameAsker(FileNameAsker asker) { askFileName_ = std::move(asker); }
    // Why the last OK could not write the file; empty when it could.
    QString LastError() const { return lastError_; }

    void cmdUpdateClick();
    void cmdDeleteClick();
    void cmdUpClick();
    void cmdDownClick();
    void cmdUrlInsertClick();
    void cmdUrlCancelClick();
    void cmdOkClick();
    void UpdateButtons();

    void reject() override;

    // The view save dialog: a ".kgp" file in the Views folder (made if missing), with the
    // overwrite question for a file that is already there. Empty when the user gives up.
    static QString AskViewFileName(QWidget* owner);

private:
    void CloseEditGroup();
    void MoveSelected(int step);
    QTreeWidgetItem* FirstSelected() const;

    QString fileName_;
    int editIndex_ = -1;
    FileNameAsker askFileName_;
    QString lastError_;
};
