/*
 * Shows the tabs of one saved view as rows that can be renamed, deleted and reordered, and writes
 * the rows back to the file on OK. The constructor reads the view into a tree whose hidden columns
 * carry each address and lock mark, so the tree is the working copy and the disk stays as it was
 * until cmdOkClick. Whether grpEdit is hidden decides if a rename is under way, and editIndex_
 * holds the row it belongs to; methods that change either one call UpdateButtons afterwards.
 * cmdOkClick builds a fresh TKeeperGroup from the rows in tree order and closes the dialog once it
 * is saved.
 */
#include "views/organize_views_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browser/browser_texts.h"
#include "core/folders.h"
#include "tabs/tab_list_dialogs.h"
#include "views/keeper_group.h"
#include "widgets/confirm.h"
#include "widgets/dialog_flags.h"

using browsertexts::GlobalText;
using browsertexts::PlainCaption;
using browsertexts::Text;

namespace {

const QString kSection = QStringLiteral("KEEPERGROUPS");
// Written into the hidden lock column by the constructor and compared by cmdOkClick; both must use
// the same text or the tabs would lose their lock on saving.
const QString kLockedMark = QStringLiteral("X");

// Key and default text are read as Latin-1, so literals passed in here should stay plain ASCII.
QString SectionText(const char* key, const char* english) {
    return Text(kSection, QString::fromLatin1(key), QString::fromLatin1(english));
}

}  // namespace

TfrmKeeperGroup::TfrmKeeperGroup(QWidget* owner, const QString& viewFile)
    : QDialog(owner, kDialogWindowFlags),
      fileName_(viewFile),
      askFileName_(&TfrmKeeperGroup::AskViewFileName) {
    setObjectName(QStringLiteral("frmKeeperGroup"));
    if (owner) setFont(owner->window()->font());
    setWindowTitle(SectionText("Caption", "Organize View"));

    lblKeeperGroupName = new QLabel(this);
    lblKeeperGroupName->setObjectName(QStringLiteral("lblKeeperGroupName"));
    // Set before the text, because a label left to guess could take a file name with tags in it
    // for rich text.
    lblKeeperGroupName->setTextFormat(Qt::PlainText);
    lblKeeperGroupName->setText(SectionText("KeeperGroup", "View") + QStringLiteral(": ") +
                                QFileInfo(viewFile).fileName());
    lblTitle = new QLabel(SectionText("StickyMessage", ""), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setWordWrap(true);

    lstSites = new QTreeWidget(this);
    lstSites->setObjectName(QStringLiteral("lstSites"));
    lstSites->setColumnCount(3);
    lstSites->setHeaderLabels({SectionText("StickyNameColumn", "Tab Name"),
                               SectionText("LocationColumn", "Location"),
                               SectionText("LockedColumn", "Locked")});
    lstSites->setRootIsDecorated(false);
    lstSites->setItemsExpandable(false);
    // Several rows can be selected, but Delete, Up and Down act on the topmost one, and Update
    // wants exactly one.
    lstSites->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With the other columns hidden the name column would otherwise stretch to the edge.
    lstSites->header()->setStretchLastSection(false);
    lstSites->setColumnWidth(NameColumn, 465);
    // The rows carry the address and the lock mark; only the name is shown.
    lstSites->setColumnHidden(LocationColumn, true);
    lstSites->setColumnHidden(LockedColumn, true);
    lstSites->setMinimumWidth(480);

    // Needed only to fill the rows and gone when the constructor ends; cmdOkClick opens the file
    // again. A missing or unreadable file gives a dialog without rows.
    const TKeeperGroup group(viewFile);
    for (const TKeeperGroupEntry& entry : group.Entries()) {
        auto* item = new QTreeWidgetItem(lstSites);
        // The reader's own test of a "blank" name, so an unchanged OK gives back the same file.
        item->setText(NameColumn, TKeeperGroup::StickyNameOf(entry.name));
        // The address comes without its lock marker: a stored value of "*" plus an address becomes
        // that address here and "X" in the next column. AddTab puts the "*" back on OK.
        item->setText(LocationColumn, entry.address);
        item->setText(LockedColumn, entry.locked ? kLockedMark : QString());
    }

    cmdOK = new QPushButton(GlobalText("OK", "OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(GlobalText("Cancel", "Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdUpdate = new QPushButton(GlobalText("Update", "&Update"), this);
    cmdUpdate->setObjectName(QStringLiteral("cmdUpdate"));
    cmdDelete = new QPushButton(GlobalText("Delete", "&Delete"), this);
    cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    cmdInsert = new QPushButton(GlobalText("Insert", "&Insert"), this);
    cmdInsert->setObjectName(QStringLiteral("cmdInsert"));
    cmdUp = new QPushButton(this);
    cmdUp->setObjectName(QStringLiteral("cmdUp"));
    cmdUp->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    cmdUp->setToolTip(PlainCaption(GlobalText("Up", "&Up")));
    cmdDown = new QPushButton(this);
    cmdDown->setObjectName(QStringLiteral("cmdDown"));
    cmdDown->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    cmdDown->setToolTip(PlainCaption(GlobalText("Down", "&Down")));
    // Push buttons in a dialog are auto-default, so one with the focus would take the Enter key.
    // Switching that off leaves Enter to cmdOK, or to cmdUrlInsert during a rename.
    for (QPushButton* button : {cmdCancel, cmdUpdate, cmdDelete, cmdInsert, cmdUp, cmdDown})
        button->setAutoDefault(false);

    // One parent for all the edit controls, so a single show or hide switches them together and
    // its state can serve as the editing flag.
    grpEdit = new QWidget(this);
    grpEdit->setObjectName(QStringLiteral("grpEdit"));
    lblStickyName = new QLabel(SectionText("StickyName", "Tab Name:"), grpEdit);
    lblStickyName->setObjectName(QStringLiteral("lblStickyName"));
    edtTitle = new QLineEdit(grpEdit);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    lblStickyName->setBuddy(edtTitle);
    lblLocation = new QLabel(SectionText("Location", "Location:"), grpEdit);
    lblLocation->setObjectName(QStringLiteral("lblLocation"));
    edtLocation = new QLineEdit(grpEdit);
    edtLocation->setObjectName(QStringLiteral("edtLocation"));
    chkLocked = new QCheckBox(SectionText("TabLocked", "Tab Locked?"), grpEdit);
    chkLocked->setObjectName(QStringLiteral("chkLocked"));
    cmdUrlInsert = new QPushButton(GlobalText("Insert", "&Insert"), grpEdit);
    cmdUrlInsert->setObjectName(QStringLiteral("cmdUrlInsert"));
    cmdUrlInsert->setAutoDefault(false);
    cmdUrlCancel = new QPushButton(GlobalText("Cancel", "Cancel"), grpEdit);
    cmdUrlCancel->setObjectName(QStringLiteral("cmdUrlCancel"));
    cmdUrlCancel->setAutoDefault(false);
    auto* editLayout = new QGridLayout(grpEdit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addWidget(lblStickyName, 0, 0);
    editLayout->addWidget(edtTitle, 0, 1);
    editLayout->addWidget(cmdUrlInsert, 0, 2);
    editLayout->addWidget(lblLocation, 1, 0);
    editLayout->addWidget(edtLocation, 1, 1);
    editLayout->addWidget(cmdUrlCancel, 1, 2);
    editLayout->addWidget(chkLocked, 2, 1);
    // The dialog's own Cancel (and Escape) ends a name edit: a second Cancel under it would
    // read as a second OK/Cancel pair.
    cmdUrlCancel->hide();
    // Entries are neither added nor re-addressed nor re-locked here.
    cmdInsert->hide();
    // A child hidden by its own call stays hidden when its parent is shown, so these do not
    // reappear when cmdUpdateClick shows grpEdit.
    lblLocation->hide();
    edtLocation->hide();
    chkLocked->hide();
    grpEdit->hide();

    auto* side = new QVBoxLayout;
    side->addWidget(cmdOK);
    side->addWidget(cmdCancel);
    side->addSpacing(12);
    side->addWidget(cmdInsert);
    side->addWidget(cmdUpdate);
    side->addWidget(cmdDelete);
    side->addSpacing(12);
    side->addWidget(cmdUp);
    side->addWidget(cmdDown);
    side->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(lstSites, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(lblKeeperGroupName);
    layout->addWidget(lblTitle);
    layout->addLayout(body, 1);
    layout->addWidget(grpEdit);

    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmKeeperGroup::cmdOkClick);
    // While a name is being edited, Cancel ends the edit (reject is this dialog's own).
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdUpdate, &QPushButton::clicked, this, &TfrmKeeperGroup::cmdUpdateClick);
    connect(cmdDelete, &QPushButton::clicked, this, &TfrmKeeperGroup::cmdDeleteClick);
    connect(cmdUp, &QPushButton::clicked, this, &TfrmKeeperGroup::cmdUpClick);
    connect(cmdDown, &QPushButton::clicked, this, &TfrmKeeperGroup::cmdDownClick);
    connect(cmdUrlInsert, &QPushButton::clicked, this, &TfrmKeeperGroup::cmdUrlInsertClick);
    connect(cmdUrlCancel, &QPushButton::clicked, this, &TfrmKeeperGroup::cmdUrlCancelClick);
    connect(lstSites, &QTreeWidget::itemSelectionChanged, this, &TfrmKeeperGroup::UpdateButtons);
    connect(edtTitle, &QLineEdit::textChanged, this, &TfrmKeeperGroup::UpdateButtons);
    // The rows were added before the signals were connected, so the buttons get their first state
    // here.
    UpdateButtons();
}

// Asks isHidden and not isVisible, because a child of a dialog that is not on screen counts as
// invisible even after its own show().
bool TfrmKeeperGroup::IsEditing() const {
    return !grpEdit->isHidden();
}

// Goes by row order, whatever order the rows were clicked in: with row 4 selected first and row 2
// after it, row 2 is returned. Null when nothing is selected.
QTreeWidgetItem* TfrmKeeperGroup::FirstSelected() const {
    for (int i = 0; i < lstSites->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstSites->topLevelItem(i);
        if (item->isSelected()) return item;
    }
    return nullptr;
}

void TfrmKeeperGroup::UpdateButtons() {
    const bool selected = FirstSelected() != nullptr;
    // While a name is being edited, Update and Delete wait for the edit to end.
    cmdUpdate->setEnabled(selected && !IsEditing());
    cmdDelete->setEnabled(selected && !IsEditing());
    // Moving stays possible during a rename because MoveSelected keeps editIndex_ on the right
    // row. The ends of the list are checked there too, not here.
    cmdUp->setEnabled(selected);
    cmdDown->setEnabled(selected);
}

void TfrmKeeperGroup::cmdUpdateClick() {
    const QList<QTreeWidgetItem*> selected = lstSites->selectedItems();
    // The button is also enabled with several rows selected, so that case is turned away here; one
    // edit field can hold only one name.
    if (selected.size() != 1) return;
    QTreeWidgetItem* item = selected.constFirst();
    // Kept as a row number, so whatever reorders or removes rows has to keep it right:
    // MoveSelected adjusts it and cmdDeleteClick refuses to run during a rename.
    editIndex_ = lstSites->indexOfTopLevelItem(item);
    grpEdit->show();
    adjustSize();
    edtTitle->setText(item->text(NameColumn));
    edtTitle->setFocus(Qt::OtherFocusReason);
    cmdUrlInsert->setText(GlobalText("Update", "&Update"));
    // Enter now confirms the new name instead of saving the view; CloseEditGroup gives it back to
    // cmdOK.
    cmdOK->setDefault(false);
    cmdUrlInsert->setDefault(true);
    UpdateButtons();
}

// Puts the edited name into its row only; the file changes on OK. With an empty field nothing
// happens and the edit stays open.
void TfrmKeeperGroup::cmdUrlInsertClick() {
    if (!IsEditing() || edtTitle->text().isEmpty()) return;
    if (QTreeWidgetItem* item = lstSites->topLevelItem(editIndex_))
        item->setText(NameColumn, edtTitle->text().trimmed());
    CloseEditGroup();
}

void TfrmKeeperGroup::cmdUrlCancelClick() {
    CloseEditGroup();
}

// Common end of a confirmed and a cancelled rename. The group is hidden first, so that
// UpdateButtons, which clearing the field can also trigger through textChanged, already sees the
// edit as over.
void TfrmKeeperGroup::CloseEditGroup() {
    grpEdit->hide();
    // Matches no row, so later moves leave it alone.
    editIndex_ = -1;
    edtTitle->clear();
    cmdUrlInsert->setDefault(false);
    cmdOK->setDefault(true);
    adjustSize();
    lstSites->setFocus(Qt::OtherFocusReason);
    UpdateButtons();
}

// Cancel, Escape and closing the window all arrive here, since reject is virtual. During a rename
// the first one drops the new name and the next one closes the dialog.
void TfrmKeeperGroup::reject() {
    // Escape while a name is being edited cancels the edit, not the dialog.
    if (IsEditing()) {
        cmdUrlCancelClick();
        return;
    }
    QDialog::reject();
}

void TfrmKeeperGroup::cmdDeleteClick() {
    // Removing a row would shift the ones below it and leave editIndex_ on the wrong one.
    if (IsEditing()) return;
    QTreeWidgetItem* item = FirstSelected();
    if (!item) return;
    // Deleting a tree item also takes it out of its tree.
    delete item;
    UpdateButtons();
}

// Moves the topmost selected row by one place. The step must be -1 or 1: only the moved row and
// the one at its target are matched against editIndex_, and a longer step would shift the rows
// between as well. Example: while row 1 is being renamed, moving row 0 down gives from 0 and to 1,
// so the renamed row is now row 0 and editIndex_ follows.
void TfrmKeeperGroup::MoveSelected(int step) {
    QTreeWidgetItem* item = FirstSelected();
    if (!item) return;
    const int from = lstSites->indexOfTopLevelItem(item);
    const int to = from + step;
    if (to < 0 || to >= lstSites->topLevelItemCount()) return;
    // A row being renamed keeps its name edit.
    const bool movesEdited = editIndex_ == from;
    const bool swapsEdited = editIndex_ == to;
    // Taking an item out does not delete it; the tree owns it again after the insert.
    lstSites->takeTopLevelItem(from);
    lstSites->insertTopLevelItem(to, item);
    if (movesEdited)
        editIndex_ = to;
    else if (swapsEdited)
        editIndex_ = from;
    // Only the moved row stays selected, so repeated clicks keep moving the same one.
    lstSites->clearSelection();
    item->setSelected(true);
    // NoUpdate makes the row current without touching the selection just set.
    lstSites->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    lstSites->scrollToItem(item);
    UpdateButtons();
}

void TfrmKeeperGroup::cmdUpClick() {
    MoveSelected(-1);
}

void TfrmKeeperGroup::cmdDownClick() {
    MoveSelected(1);
}

void TfrmKeeperGroup::cmdOkClick() {
    lastError_.clear();
    // Opened again to learn whether the file still exists: if so the group keeps its path,
    // otherwise Save answers NeedsFileName. The entries read are dropped and rebuilt from the
    // rows.
    TKeeperGroup group(fileName_);
    group.Clear();
    for (int i = 0; i < lstSites->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstSites->topLevelItem(i);
        // An empty name, as blank tabs have here, is numbered by its present position: in the
        // third row it becomes "blank" with the number 3.
        group.AddTab(item->text(NameColumn), item->text(LocationColumn),
                     item->text(LockedColumn) == kLockedMark);
    }
    QString error;
    TKeeperGroup::SaveResult result = group.Save(&error);
    if (result == TKeeperGroup::SaveResult::NeedsFileName) {
        // The file went away while the dialog was up: save as a new view.
        QPointer<TfrmKeeperGroup> self(this);
        const QString path = askFileName_ ? askFileName_(this) : QString();
        // The question runs its own event loop, in which this dialog may be destroyed; no member
        // may be touched after that.
        if (!self) return;
        if (path.isEmpty()) {
            // The base version is called by name because this class's own reject would only end a
            // rename that is still open.
            QDialog::reject();
            return;
        }
        result = group.SaveAs(path, &error) ? TKeeperGroup::SaveResult::Saved
                                            : TKeeperGroup::SaveResult::Failed;
    }
    if (result != TKeeperGroup::SaveResult::Saved) {
        // The old file is untouched; the dialog stays up so the edits are not lost.
        lastError_ = error.isEmpty() ? QStringLiteral("The view could not be saved.") : error;
        // Escaped for display only; lastError_ keeps the plain text for LastError().
        ShowConfirm(this, font(), QStringLiteral("Brisklet"), QString(), lastError_.toHtmlEscaped(),
                    GlobalText("OK", "OK"), QString(), QString(), false);
        return;
    }
    // After SaveAs this is the newly chosen path, which FileName() then reports.
    fileName_ = group.FileName();
    accept();
}

QString TfrmKeeperGroup::AskViewFileName(QWidget* owner) {
    const QString folder = GetViewsFolder();
    QDir().mkpath(folder);
    QPointer<QFileDialog> dialog = new QFileDialog(
        owner, PlainCaption(browsertexts::MainText("MenuKeeperGroupsSaveAs", "Save as View")),
        folder);
    dialog->setObjectName(QStringLiteral("dlgSaveView"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one, so the check for an existing file below
    // looks at the name that will be written.
    dialog->setDefaultSuffix(QStringLiteral("kgp"));
    // The overwrite question is the program's own.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setNameFilter(
        QtFileFilter(Text(QStringLiteral("MAIN"), QStringLiteral("KeeperGroupFilter"),
                          QStringLiteral("View Files (*.kgp)|*.kgp"))));
    const int result = dialog->exec();
    // The dialog can be deleted along with its owner while exec() runs. If it is still there, so
    // is the owner, which is used again below.
    if (!dialog) return QString();
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    if (result != QDialog::Accepted || files.isEmpty()) return QString();
    const QString path = files.constFirst();
    if (QFileInfo::exists(path)) {
        const TConfirmResult answer = ShowConfirm(
            owner, owner ? owner->font() : QFont(), QStringLiteral("Brisklet"), QString(),
            GlobalText("KeeperGroupDuplicate",
                       "A View with this name already exists. Do you want to overwrite it?"),
            GlobalText("Yes", "Yes"), GlobalText("No", "No"), QString(), false);
        // "No" counts as giving up; the file dialog does not come back.
        if (!answer.Accepted) return QString();
    }
    return path;
}
