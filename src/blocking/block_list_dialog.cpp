/*
 * Edits a blocking list and its switches on a working copy held in the widgets. The constructor
 * builds one form for both modes, has it localized, then fills it from the options and the list
 * file, showing the extra rows in popup mode. Edits to the list change the list widget and set
 * changed_. OK saves the list first and, once that has succeeded, stores the switches and hands
 * them to the running URL blocker or popup policy; Cancel just closes the dialog.
 */
#include "blocking/block_list_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "blocking/list_match.h"
#include "blocking/popup_policy.h"
#include "blocking/url_blocker.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "widgets/dialog_flags.h"

namespace {

// Heights of the list: alone above the buttons, and shortened above the popup mode's extra rows.
constexpr int kListWidth = 393;
constexpr int kListHeight = 225;
constexpr int kShortListHeight = 168;
constexpr int kDialogWidth = 489;

// The folder part of a path with its trailing separator, empty for a bare file name.
QString FolderPart(const QString& path) {
    // lastIndexOf gives -1 when there is no slash, so left(0) returns an empty string: "pop.wav"
    // gives "", "a/pop.wav" gives "a/".
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool LessIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

}  // namespace

TfrmBlockList::TfrmBlockList(QWidget* owner, Mode mode, PopupPolicy* policy, TCVOptions* options)
    : QDialog(owner, kDialogWindowFlags | Qt::MSWindowsFixedSizeDialogHint),
      mode_(mode),
      policy_(policy),
      options_(options) {
    setObjectName(QStringLiteral("frmBlockList"));
    // The order matters: LocalizeForm needs the widgets with their placeholder texts, and
    // FormCreate comes last because it sets texts of its own, such as the count.
    BuildForm();
    if (TStringLoader* loader = StringLoader()) loader->LocalizeForm(this, Section());
    FormCreate();
}

TCVOptions* TfrmBlockList::options() const {
    // Looked up at each call, so a dialog made without options uses whatever AppOptions() returns
    // then. One of the two has to exist, as the callers use the result directly.
    return options_ ? options_ : AppOptions();
}

QString TfrmBlockList::Section() const {
    return mode_ == UrlMode ? QStringLiteral("URL_BLOCKING") : QStringLiteral("POPUPKEEPER");
}

void TfrmBlockList::BuildForm() {
    setWindowTitle(QStringLiteral("__Caption"));

    // Returns the widget with its own type, so that one statement can create it, name it and
    // assign it to its member.
    auto make = [this](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    chkUse = make(new QCheckBox(QStringLiteral("__Use"), this), "chkUse");
    Label8 = make(new QLabel(QStringLiteral("__ListPrompt"), this), "Label8");
    Label8->setWordWrap(true);
    edtUrl = make(new QLineEdit(this), "edtUrl");
    btnInsertUrl = make(new QPushButton(QStringLiteral("~~Insert"), this), "btnInsertUrl");
    // Push buttons in a QDialog are auto-default unless told otherwise. With this off for the
    // buttons other than OK, Enter in the address field presses OK and does not insert the entry.
    btnInsertUrl->setAutoDefault(false);
    lstUrl = make(new QListWidget(this), "lstUrl");
    lstUrl->setSelectionMode(QAbstractItemView::SingleSelection);
    lstUrl->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Equal minimum and maximum heights fix the height of the list; FormCreate replaces both in
    // popup mode.
    lstUrl->setMinimumSize(kListWidth, kListHeight);
    lstUrl->setMaximumHeight(kListHeight);
    btnDeleteUrl = make(new QPushButton(QStringLiteral("~~Delete"), this), "btnDeleteUrl");
    btnDeleteUrl->setAutoDefault(false);
    btnUrlSort = make(new QPushButton(QStringLiteral("~~Sort"), this), "btnUrlSort");
    btnUrlSort->setAutoDefault(false);
    btnUrlSort->setVisible(false);
    chkBlockUnrequested =
        make(new QCheckBox(QStringLiteral("__BlockUnrequested"), this), "chkBlockUnrequested");
    // A hidden widget takes no room in the grid, so rows 4 to 6 stay collapsed in URL mode and
    // open up when FormCreate shows them.
    chkBlockUnrequested->setVisible(false);
    chkBlockPlaySound =
        make(new QCheckBox(QStringLiteral("__BlockPlaySound"), this), "chkBlockPlaySound");
    chkBlockPlaySound->setVisible(false);
    edtBlockSound = make(new QLineEdit(this), "edtBlockSound");
    edtBlockSound->setVisible(false);
    btnBlockSound = make(new QPushButton(QStringLiteral("..."), this), "btnBlockSound");
    btnBlockSound->setAutoDefault(false);
    btnBlockSound->setVisible(false);
    cmdOK = make(new QPushButton(QStringLiteral("~~OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = make(new QPushButton(QStringLiteral("~~Cancel"), this), "cmdCancel");
    cmdCancel->setAutoDefault(false);
    lblBlockCount = make(new QLabel(this), "lblBlockCount");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(7);
    grid->setVerticalSpacing(8);
    grid->addWidget(chkUse, 0, 0, 1, 2);
    grid->addWidget(Label8, 1, 0, 1, 2);
    grid->addWidget(edtUrl, 2, 0);
    grid->addWidget(btnInsertUrl, 2, 1);
    grid->addWidget(lstUrl, 3, 0);
    // The inner rows keep the grid's gaps: with different horizontal and vertical spacing the
    // grid hands none down, and their buttons would touch.
    auto* listButtons = new QVBoxLayout;
    listButtons->setSpacing(grid->verticalSpacing());
    listButtons->addWidget(btnDeleteUrl);
    listButtons->addWidget(btnUrlSort);
    listButtons->addStretch(1);
    grid->addLayout(listButtons, 3, 1);
    grid->addWidget(chkBlockUnrequested, 4, 0, 1, 2);
    grid->addWidget(chkBlockPlaySound, 5, 0, 1, 2);
    grid->addWidget(edtBlockSound, 6, 0);
    auto* soundButton = new QHBoxLayout;
    soundButton->setSpacing(grid->horizontalSpacing());
    soundButton->addWidget(btnBlockSound);
    soundButton->addStretch(1);
    grid->addLayout(soundButton, 6, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(grid->horizontalSpacing());
    bottom->addWidget(lblBlockCount);
    bottom->addStretch(1);
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCancel);
    grid->addLayout(bottom, 7, 0, 1, 2);
    // The dialog keeps to the layout's size hint, so it grows or shrinks by itself when FormCreate
    // shows the popup rows and shortens the list.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(kDialogWidth);

    connect(btnInsertUrl, &QPushButton::clicked, this, &TfrmBlockList::btnInsertUrlClick);
    connect(btnDeleteUrl, &QPushButton::clicked, this, &TfrmBlockList::btnDeleteUrlClick);
    connect(btnUrlSort, &QPushButton::clicked, this, &TfrmBlockList::btnUrlSortClick);
    connect(chkBlockPlaySound, &QCheckBox::clicked, this, &TfrmBlockList::chkBlockPlaySoundClick);
    connect(btnBlockSound, &QPushButton::clicked, this, &TfrmBlockList::btnBlockSoundClick);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmBlockList::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBlockList::FormCreate() {
    changed_ = false;
    TCVOptions* o = options();
    const QString section = Section();
    const QString countLabel = Text(section, QStringLiteral("CountLabel"));
    // Only the first "%s" is replaced: "Blocked: %s" with 12 shows "Blocked: 12". A label without
    // the mark is shown unchanged, without the number.
    auto showCount = [&](qint64 count) {
        QString text = countLabel;
        const qsizetype at = text.indexOf(QLatin1String("%s"));
        if (at >= 0) text.replace(at, 2, QString::number(count));
        lblBlockCount->setText(text);
    };

    // A list file that could not be read (the user has been told) cannot be edited here: saving
    // the empty list shown would replace it.
    const auto fillFromFile = [this](const QStringList& lines, bool readable) {
        FillList(lines);
        // With these disabled the user cannot set changed_, so OK can still store the switches
        // while SaveListIfChanged leaves the file alone.
        for (QWidget* editor :
             {static_cast<QWidget*>(edtUrl), static_cast<QWidget*>(lstUrl),
              static_cast<QWidget*>(btnInsertUrl), static_cast<QWidget*>(btnDeleteUrl),
              static_cast<QWidget*>(btnUrlSort)}) {
            if (editor && !readable) editor->setEnabled(false);
        }
    };

    if (mode_ == UrlMode) {
        bool readable = true;
        const QStringList lines = LoadBlockFile(o, &readable);
        fillFromFile(lines, readable);
        chkUse->setChecked(o->GetBool(TCVBoolOption::UseUrlBlocking));
        showCount(UrlBlockTotal(o));
        // URL mode ends here, so ofnBlockSound stays null; btnBlockSoundClick tests for that.
        return;
    }

    showCount(o->GetInt(TCVIntOption::PopupBlockCount));

    ofnBlockSound = new QFileDialog(this, Text(section, QStringLiteral("BrowseSoundFile")));
    ofnBlockSound->setObjectName(QStringLiteral("ofnBlockSound"));
    ofnBlockSound->setOption(QFileDialog::DontUseNativeDialog);
    ofnBlockSound->setFileMode(QFileDialog::ExistingFile);
    ofnBlockSound->setAcceptMode(QFileDialog::AcceptOpen);
    // The window manager's frame resizes it; no second grip in the corner.
    ofnBlockSound->setSizeGripEnabled(false);
    ofnBlockSound->setNameFilter(
        FileDialogFilter(Text(section, QStringLiteral("BlockSoundFilter"))));

    const QString sound = o->GetStr(TCVStrOption::PopupBlockSound);
    const QString sounds = WithSlash(GetSoundsFolder());
    const QString folder = FolderPart(sound);
    // A bare name such as "pop.wav" has an empty folder part, which WithSlash turns into "/". That
    // differs from the sounds folder, so the chooser opens there with the file selected.
    if (WithSlash(folder) != sounds) {
        ofnBlockSound->setDirectory(sounds);
        ofnBlockSound->selectFile(sound);
    } else {
        ofnBlockSound->setDirectory(folder);
    }
    edtBlockSound->setText(sound);

    chkUse->setChecked(o->GetBool(TCVBoolOption::UsePopupKeeper));
    bool readable = true;
    const QStringList lines = o->LoadPopupList(&readable);
    fillFromFile(lines, readable);

    chkBlockUnrequested->setVisible(true);
    // BuildForm set both limits to 225, so both have to change: the old minimum alone would keep
    // the list from shrinking to 168.
    lstUrl->setMinimumHeight(kShortListHeight);
    lstUrl->setMaximumHeight(kShortListHeight);
    chkBlockPlaySound->setVisible(true);
    // This switch and the one for unrequested popups show the running policy's state, not the
    // stored options; without a policy both start unchecked.
    chkBlockPlaySound->setChecked(policy_ && policy_->PopupBlockSoundOn());
    // setChecked does not emit clicked, so the handler is called by hand to bring the sound field
    // and its button in line with the box.
    chkBlockPlaySoundClick();
    chkBlockUnrequested->setChecked(policy_ && policy_->PopupUnrequestedBlocking());
    edtBlockSound->setVisible(true);
    btnBlockSound->setVisible(true);
}

// Reads the parts in pairs: "Sounds|*.wav;*.mp3|All|*.*" becomes "Sounds (*.wav *.mp3);;All
// (*.*)". The semicolons turn into spaces because Qt separates the patterns inside the brackets
// that way.
QString TfrmBlockList::FileDialogFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts.at(i).trimmed();
        const QString patterns = i + 1 < parts.size()
                                     ? parts.at(i + 1).trimmed().replace(QLatin1Char(';'), ' ')
                                     : QString();
        // A last description without a pattern is kept alone. One that already holds "(" is taken
        // to carry its patterns itself, so they are not added a second time.
        if (patterns.isEmpty())
            filters << description;
        else if (description.contains(QLatin1Char('(')))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    // Empty input still splits into one empty part; removing it makes the result an empty filter
    // and not a blank choice.
    filters.removeAll(QString());
    return filters.join(QLatin1String(";;"));
}

// Takes the lines by value because it sorts them before showing them. The caller's list keeps its
// order, and changed_ is left to the caller, so the first fill does not count as an edit.
void TfrmBlockList::FillList(QStringList lines) {
    lstUrl->clear();
    SortBlockList(lines);
    lstUrl->addItems(lines);
}

// The binary search relies on the list being in case-blind order already, which FillList sets up.
// "$" sorts before letters and digits, so "$ads" lands above "ads"; as the first match decides,
// the exception wins.
void TfrmBlockList::InsertSorted(const QString& entry) {
    const QStringList lines = Lines();
    const auto at = std::upper_bound(lines.begin(), lines.end(), entry, LessIgnoringCase);
    lstUrl->insertItem(static_cast<int>(at - lines.begin()), entry);
}

QStringList TfrmBlockList::Lines() const {
    QStringList lines;
    lines.reserve(lstUrl->count());
    for (int i = 0; i < lstUrl->count(); ++i) lines << lstUrl->item(i)->text();
    return lines;
}

void TfrmBlockList::btnInsertUrlClick() {
    // An empty field or a duplicate leaves the list and changed_ as they are; for a duplicate the
    // typed text also stays in the field.
    if (edtUrl->text().isEmpty()) return;
    // Matching is done with case against lower-cased addresses, so an entry typed as "Ads" has to
    // be stored as "ads" to match at all. The duplicate test below compares this lowered form.
    const QString entry = blocking::LowerCaseAZ(edtUrl->text());
    if (Lines().contains(entry, Qt::CaseSensitive)) return;
    InsertSorted(entry);
    edtUrl->clear();
    edtUrl->setFocus();
    changed_ = true;
}

void TfrmBlockList::btnDeleteUrlClick() {
    for (int i = lstUrl->count() - 1; i >= 0; --i) {
        if (lstUrl->item(i)->isSelected()) {
            // takeItem hands ownership of the item to the caller, so it has to be deleted here.
            // Returning at once is enough, since the list allows a single selection.
            delete lstUrl->takeItem(i);
            changed_ = true;
            return;
        }
    }
}

void TfrmBlockList::btnUrlSortClick() {
    // Set even when the order turns out the same, so OK rewrites the file after any sort.
    changed_ = true;
    FillList(Lines());
}

void TfrmBlockList::chkBlockPlaySoundClick() {
    edtBlockSound->setEnabled(chkBlockPlaySound->isChecked());
    // The button follows the field, so the sound can be neither typed nor browsed for while the
    // switch is off.
    btnBlockSound->setEnabled(edtBlockSound->isEnabled());
}

void TfrmBlockList::btnBlockSoundClick() {
    if (!ofnBlockSound) return;
    // Cancelling the chooser leaves the current sound in the field; nothing is stored before OK in
    // any case.
    if (ofnBlockSound->exec() != QDialog::Accepted) return;
    const QStringList chosen = ofnBlockSound->selectedFiles();
    if (!chosen.isEmpty()) SoundFileChosen(chosen.first());
}

void TfrmBlockList::SoundFileChosen(const QString& path) {
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const QString sounds = WithSlash(QDir::cleanPath(GetSoundsFolder()));
    // With "/data/Sounds/" as the sounds folder, "/data/Sounds/pop.wav" is shown as "pop.wav". A
    // file in a subfolder or elsewhere keeps its full path. PopupPolicy::BlockSoundPath undoes
    // this by looking for a "/".
    if (WithSlash(FolderPart(file)) == sounds)
        edtBlockSound->setText(file.mid(sounds.size()));
    else
        edtBlockSound->setText(file);
}

bool TfrmBlockList::SaveListIfChanged() {
    // An unedited list counts as saved, so OK goes on to the switches without touching the file.
    if (!changed_) return true;
    TCVOptions* o = options();
    const QStringList lines = Lines();
    const bool saved = mode_ == UrlMode ? SaveBlockFile(lines, o) : o->SavePopupList(lines);
    // changed_ stays true after a failure as well, so the next OK tries the write again.
    if (saved) return true;
    // The old file is still in place; the edits stay in the dialog so they can be tried again.
    const QString file =
        mode_ == UrlMode ? BlockFilePath(o) : GetDataFolder(o) + QStringLiteral("popup.dat");
    TStringLoader* loader = StringLoader();
    const QString text =
        loader ? loader->ReadText(QStringLiteral("MAIN"), QStringLiteral("ListSaveFailed"),
                                  QStringLiteral("The list could not be saved to %1."))
               : QStringLiteral("The list could not be saved to %1.");
    QMessageBox::warning(this, windowTitle(), text.arg(QDir::toNativeSeparators(file)));
    return false;
}

void TfrmBlockList::cmdOKClick() {
    // The list goes first: if it cannot be written, the dialog stays open and no switch has been
    // stored or applied yet.
    if (!SaveListIfChanged()) return;
    TCVOptions* o = options();
    if (mode_ == UrlMode) {
        const bool on = chkUse->isChecked();
        o->SetBool(TCVBoolOption::UseUrlBlocking, on);
        // The option holds the switch for later runs; this call changes the running blocker.
        SetUrlBlockingOn(on);
        // The running blocker gets the new entries only after an edit. This also keeps the empty
        // list shown for an unreadable file from replacing the entries in use.
        if (changed_) SetUrlBlockList(Lines());
    } else {
        const bool on = chkUse->isChecked();
        // The policy's setters store the option and change the running state together. Without a
        // policy the options are written directly, under the same three names.
        if (policy_) {
            policy_->SetPopupListBlocking(on);
            policy_->SetPopupUnrequestedBlocking(chkBlockUnrequested->isChecked());
            policy_->SetPopupBlockSoundOn(chkBlockPlaySound->isChecked());
        } else {
            o->SetBool(TCVBoolOption::UsePopupKeeper, on);
            o->SetBool(TCVBoolOption::BlockUnrequested, chkBlockUnrequested->isChecked());
            o->SetBool(TCVBoolOption::BlockPlaySound, chkBlockPlaySound->isChecked());
        }
        // The text is stored as it stands in the field, even with the sound switched off, so the
        // choice is still there when it is switched on again.
        o->SetStr(TCVStrOption::PopupBlockSound, edtBlockSound->text());
    }
    accept();
}
