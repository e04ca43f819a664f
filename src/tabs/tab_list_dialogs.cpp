/*
 * Builds the modal dialogs that list tabs for the user to tick, and the Open dialog that asks for
 * an address or a file. The check lists share one base: a constructor adds a line per tab, the
 * user ticks, and accept() trades the ticked lines for guarded tab pointers that the caller reads
 * after exec() returns. The Open dialog likewise stores its address and new-tab choice in
 * accept(); ShowOpenDialog runs it, saves the box's state and copies the result out. Nothing here
 * closes, marks or navigates a tab.
 */
#include "tabs/tab_list_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

#include "browser/browser_texts.h"
#include "core/options.h"
#include "core/page_text.h"
#include "widgets/confirm.h"
#include "widgets/dialog_flags.h"

using browsertexts::GlobalText;
using browsertexts::Text;

namespace {

// A line of the tab list shows the tab's address after its name, so that tabs of the same name
// can be told apart; the line's own text stays the name.
class TabLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Changes only the text being painted and measured, not the item, so LineText still returns
    // the bare name. The base call must come first because it fills option->text; appending before
    // it would be overwritten.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString address = index.data(Qt::AccessibleDescriptionRole).toString();
        if (!address.isEmpty()) option->text += QStringLiteral("  \u2014  ") + address;
    }
};

const QString kCloseAllSection = QStringLiteral("CLOSE_ALL_LIST");
const QString kFlagTabSection = QStringLiteral("KEEPERGROUP_LIST");
const QString kOpenSection = QStringLiteral("OPEN");

// The dialogs speak in the main window's font.
void UseOwnerFont(QWidget* dialog, QWidget* owner) {
    // Takes the font of the top-level window, not of the owner widget itself. Without an owner the
    // dialog keeps its default font.
    if (owner) dialog->setFont(owner->window()->font());
}

}  // namespace

QString TTabListLine::ShownText() const {
    return stickyName.isEmpty() ? caption : stickyName;
}

QString QtFileFilter(const QString& filter) {
    // Parts are read in pairs, description then patterns. "Any file (*.*)|*.*" splits into two
    // parts; the pattern becomes "*", the description does not end with "(*)", and the result is
    // "Any file (*.*) (*)". A last description without patterns is ignored, because i + 1 must
    // still be inside the list.
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (trimmed.isEmpty()) continue;
            patterns.append(trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        // A pair whose patterns are all blank is left out entirely, rather than offered with an
        // empty pair of brackets.
        if (patterns.isEmpty()) continue;
        // A description that already ends with its patterns ("View Files (*.kgp)") is shown as
        // it is, so they do not appear twice.
        const QString description = parts[i].trimmed();
        const QString shown = QStringLiteral("(") + patterns.join(u' ') + u')';
        filters.append(description.endsWith(shown) ? description : description + u' ' + shown);
    }
    return filters.join(QStringLiteral(";;"));
}

// ---------------------------------------------------------------------------------------------

TTabCheckListForm::TTabCheckListForm(QWidget* owner, const QString& section,
                                     const QString& objectName)
    : QDialog(owner, kDialogWindowFlags) {
    setObjectName(objectName);
    UseOwnerFont(this, owner);
    setWindowTitle(Text(section, QStringLiteral("Caption"), QString()));

    lstTabs = new QListWidget(this);
    lstTabs->setObjectName(QStringLiteral("lstTabs"));
    lstTabs->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership of a delegate, so the list is made its parent and deletes
    // it.
    lstTabs->setItemDelegate(new TabLineDelegate(lstTabs));

    cmdOK = new QPushButton(GlobalText("OK", "OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(GlobalText("Cancel", "Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdSelectAll = new QPushButton(
        Text(section, QStringLiteral("SelectAll"), QStringLiteral("Select All")), this);
    cmdSelectAll->setObjectName(QStringLiteral("cmdSelectAll"));
    // With auto-default off, Enter on this button does not make it the default; OK stays the
    // button that Enter presses. The same holds for Deselect All.
    cmdSelectAll->setAutoDefault(false);
    cmdDeselectAll = new QPushButton(
        Text(section, QStringLiteral("DeselectAll"), QStringLiteral("Deselect All")), this);
    cmdDeselectAll->setObjectName(QStringLiteral("cmdDeselectAll"));
    cmdDeselectAll->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addSpacing(12);
    buttons->addWidget(cmdSelectAll);
    buttons->addWidget(cmdDeselectAll);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(lstTabs, 1);
    layout->addLayout(buttons);
    resize(520, 300);

    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdSelectAll, &QPushButton::clicked, this, &TTabCheckListForm::SelectAll);
    connect(cmdDeselectAll, &QPushButton::clicked, this, &TTabCheckListForm::DeselectAll);
}

void TTabCheckListForm::showEvent(QShowEvent* event) {
    // The base class may position the dialog as it is shown, so the move to the screen's centre
    // has to follow it. The centre is that of the available area, which leaves out task bars and
    // docks.
    QDialog::showEvent(event);
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TTabCheckListForm::AddLine(const TTabListLine& line) {
    // Passing the list as parent also appends the item to it. Line i of the list and entry i of
    // tabs_ must stay together, so every line is added through here.
    auto* item = new QListWidgetItem(pagetext::Line(line.ShownText()), lstTabs);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // An item shows a check box only once it has a check state, so this both makes the box appear
    // and ticks it.
    item->setCheckState(Qt::Checked);
    // Also what a screen reader says after the line's name.
    const QString address = pagetext::Line(line.address);
    item->setData(Qt::AccessibleDescriptionRole, address);
    item->setToolTip(address);
    tabs_.append(line.tab);
}

void TTabCheckListForm::SelectAll() {
    for (int i = 0; i < lstTabs->count(); ++i) lstTabs->item(i)->setCheckState(Qt::Checked);
}

void TTabCheckListForm::DeselectAll() {
    for (int i = 0; i < lstTabs->count(); ++i) lstTabs->item(i)->setCheckState(Qt::Unchecked);
}

int TTabCheckListForm::LineCount() const {
    return lstTabs->count();
}

bool TTabCheckListForm::IsTicked(int line) const {
    // item() returns nullptr for a line outside the list, so a bad index reads as not ticked here,
    // as an empty text in LineText, and changes nothing in SetTicked.
    const QListWidgetItem* item = lstTabs->item(line);
    return item && item->checkState() == Qt::Checked;
}

void TTabCheckListForm::SetTicked(int line, bool ticked) {
    if (QListWidgetItem* item = lstTabs->item(line))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QString TTabCheckListForm::LineText(int line) const {
    const QListWidgetItem* item = lstTabs->item(line);
    return item ? item->text() : QString();
}

// A line counts only if it is ticked and its guarded pointer is still set. With lines A, B, C all
// ticked and B's tab deleted meanwhile, the result is A, C. List and tabs_ are emptied together to
// keep their indices matched, so a second call returns nothing.
QVector<QPointer<QObject>> TTabCheckListForm::TakeTickedTabs() {
    QVector<QPointer<QObject>> ticked;
    for (int i = 0; i < lstTabs->count() && i < tabs_.size(); ++i) {
        if (IsTicked(i) && tabs_[i]) ticked.append(tabs_[i]);
    }
    lstTabs->clear();
    tabs_.clear();
    return ticked;
}

// ---------------------------------------------------------------------------------------------

TfrmCloseAll::TfrmCloseAll(QWidget* owner, const TTabListLines& pages)
    : TTabCheckListForm(owner, kCloseAllSection, QStringLiteral("frmCloseAll")) {
    for (const TTabListLine& page : pages) AddLine(page);
}

void TfrmCloseAll::accept() {
    toClose_ = TakeTickedTabs();
    // Closing from the last page to the first keeps the earlier pages where they were.
    std::reverse(toClose_.begin(), toClose_.end());
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------

TFlagTabForm::TFlagTabForm(QWidget* owner, Mode mode, const TTabListLines& pages)
    : TTabCheckListForm(owner, kFlagTabSection, QStringLiteral("FlagTabForm")), mode_(mode) {
    for (const TTabListLine& page : pages) {
        if (!page.isHomeTab) AddLine(page);
    }
}

void TFlagTabForm::accept() {
    selected_ = TakeTickedTabs();
    QDialog::accept();
}

void TFlagTabForm::ShowNoTabsToAdd(QWidget* owner) {
    // A null owner is allowed: the notice then has no parent window and uses the default font.
    QWidget* window = owner ? owner->window() : nullptr;
    ShowConfirm(window, window ? window->font() : QFont(), QStringLiteral("Brisklet"), QString(),
                Text(QStringLiteral("MAIN"), QStringLiteral("NoTabsToAdd"),
                     QStringLiteral("The login tab may not be added to a View, and the login tab "
                                    "is the only active tab. Please open additional tabs in "
                                    "order to create a View.")),
                GlobalText("OK", "OK"), QString(), QString(), false);
}

// ---------------------------------------------------------------------------------------------

TfrmOpen::TfrmOpen(QWidget* owner, const QStringList& typedAddresses, bool openNewTab)
    : QDialog(owner, kDialogWindowFlags) {
    setObjectName(QStringLiteral("frmOpen"));
    UseOwnerFont(this, owner);
    setWindowTitle(Text(kOpenSection, QStringLiteral("Caption"), QStringLiteral("Open")));

    lblPrompt = new QLabel(Text(kOpenSection, QStringLiteral("Prompt"), QString()), this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setWordWrap(true);
    // Keeps a translated prompt from being read as rich text if it happens to contain markup
    // characters.
    lblPrompt->setTextFormat(Qt::PlainText);
    lblOpen = new QLabel(Text(kOpenSection, QStringLiteral("Label"), QStringLiteral("Open")), this);
    lblOpen->setObjectName(QStringLiteral("lblOpen"));

    cboAddress = new QComboBox(this);
    cboAddress->setObjectName(QStringLiteral("cboAddress"));
    cboAddress->setEditable(true);
    // Enter confirms the dialog; it never adds the text to the list.
    cboAddress->setInsertPolicy(QComboBox::NoInsert);
    cboAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Filling an empty box selects its first entry and puts that in the edit field; showEvent
    // clears it again, so the history is offered but not preset.
    cboAddress->addItems(typedAddresses);
    lblOpen->setBuddy(cboAddress);

    chkNewTab = new QCheckBox(Text(kOpenSection, QStringLiteral("CheckPrompt"),
                                   QStringLiteral("Open on new browser tab")),
                              this);
    chkNewTab->setObjectName(QStringLiteral("chkNewTab"));
    chkNewTab->setChecked(openNewTab);

    cmdOK = new QPushButton(GlobalText("OK", "OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(GlobalText("Cancel", "Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    cmdBrowse = new QPushButton(
        Text(kOpenSection, QStringLiteral("Browse"), QStringLiteral("&Browse...")), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setAutoDefault(false);

    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(lblOpen);
    addressRow->addWidget(cboAddress, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdBrowse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addLayout(addressRow);
    layout->addWidget(chkNewTab);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    connect(cboAddress, &QComboBox::editTextChanged, this, &TfrmOpen::UpdateOk);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdBrowse, &QPushButton::clicked, this, &TfrmOpen::Browse);
    // The connection above reports only later edits, so the state of OK is set once by hand.
    UpdateOk();
}

bool TfrmOpen::NewTabChecked() const {
    return chkNewTab->isChecked();
}

void TfrmOpen::UpdateOk() {
    // For an editable box currentText() is what stands in the edit field. It is not trimmed, so a
    // single space is enough to enable OK.
    cmdOK->setEnabled(!cboAddress->currentText().isEmpty());
}

void TfrmOpen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each showing starts with an empty field. UpdateOk is called directly because no change is
    // signalled when the field was already empty.
    cboAddress->setEditText(QString());
    UpdateOk();
    cboAddress->setFocus(Qt::OtherFocusReason);
    // Centred over the owner's top-level window, unlike the check lists, which are centred on the
    // screen. Without an owner the position chosen by the base class stays.
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->window()->frameGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmOpen::Browse() {
    // Held by a guarded pointer: the owner may go away while the file dialog is up.
    QPointer<QFileDialog> dialog = new QFileDialog(
        this, Text(kOpenSection, QStringLiteral("BrowseTitle"), QStringLiteral("Open")));
    QPointer<TfrmOpen> self(this);
    dialog->setObjectName(QStringLiteral("dlgOpenFile"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontResolveSymlinks, true);
    // The same dialog on every desktop, and one that tests can answer.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    // The window manager's frame resizes it; no second grip in the corner.
    dialog->setSizeGripEnabled(false);
    dialog->setNameFilter(QtFileFilter(
        Text(kOpenSection, QStringLiteral("BrowseFilter"),
             QStringLiteral(
                 "Web Documents (*.htm, *.html, *.mht)|*.htm;*.html;*.mht|Any file (*.*)|*.*"))));
    const int result = dialog->exec();
    // exec() runs a nested event loop in which this dialog may be deleted, and the file dialog
    // with it as its child. In that case no member may be touched, so both pointers are tested
    // first.
    if (!self || !dialog) return;
    // Cancelling the file dialog leaves whatever the user had typed before.
    if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        cboAddress->setEditText(dialog->selectedFiles().constFirst());
    // The file dialog is a child of this one and would otherwise stay until the Open dialog goes,
    // one more for each use of Browse.
    delete dialog;
    UpdateOk();
}

void TfrmOpen::accept() {
    // The disabled OK button stops the usual way in, but accept() can also be called directly. An
    // accepted dialog therefore always carries a non-empty address.
    if (cboAddress->currentText().isEmpty()) return;
    address_ = cboAddress->currentText();
    newTab_ = chkNewTab->isChecked();
    QDialog::accept();
}

TOpenRequest ShowOpenDialog(QWidget* owner, const QStringList& typedAddresses) {
    TCVOptions* options = AppOptions();
    // Without loaded options the box starts ticked, and its state is not saved afterwards.
    const bool newTab = options ? options->GetBool(TCVBoolOption::OpenNewTab) : true;
    // Held by a guarded pointer: the owner may go away while the dialog is up.
    QPointer<TfrmOpen> dialog = new TfrmOpen(owner, typedAddresses, newTab);
    // The dialog is still read after exec() returns, so closing must not delete it; it is deleted
    // by hand below.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int result = dialog->exec();
    TOpenRequest request;
    // If the dialog went away with its owner, the default request is returned, which reads as not
    // accepted, and the setting keeps its old value.
    if (!dialog) return request;
    if (options) options->SetBool(TCVBoolOption::OpenNewTab, dialog->NewTabChecked());
    if (result == QDialog::Accepted) {
        request.accepted = true;
        request.address = dialog->Address();
        request.newTab = dialog->OpenInNewTab();
    }
    delete dialog;
    return request;
}
