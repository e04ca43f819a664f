/*
 * Edits one word list in a modal dialog. The mode picks the file name, the constructor fills the
 * list widget from that file, and from then on the widget itself is the only working copy. Insert
 * and Delete change the widget alone; OK reads it back through Terms and writes the whole list, so
 * nothing reaches the disk before that.
 */
#include "options/term_list_dialog.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "blocking/list_match.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/string_loader.h"

TfrmTermList::TfrmTermList(Mode mode, TCVOptions& options, QWidget* parent)
    : QDialog(parent), mode_(mode), options_(options) {
    setObjectName(QStringLiteral("frmTermList"));
    setWindowTitle(Text("PRIVACY_SCANNER", "Caption"));
    // Only the system menu and the close button, as a dialog border has them.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // Names a widget and hands it back with its concrete type, so that creating, naming and
    // storing fit in one line.
    const auto make = [this](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    lblPrompt = make(new QLabel(Text("PRIVACY_SCANNER", "ListPrompt"), this), "lblPrompt");
    edtTerm = make(new QLineEdit(this), "edtTerm");
    lstTerms = make(new QListWidget(this), "lstTerms");
    // With sorting on, loaded and inserted terms both fall into place, and since Terms reads the
    // rows in order, the file is saved sorted too.
    lstTerms->setSortingEnabled(true);
    // A term wider than the list can be scrolled to.
    lstTerms->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lstTerms->setMinimumSize(393, 225);
    btnInsertUrl = make(new QPushButton(Text("GLOBAL", "Insert"), this), "btnInsertUrl");
    // Buttons in a dialog are auto-default and would take the Enter key when focused; switching
    // that off for Insert and Delete leaves Enter to OK.
    btnInsertUrl->setAutoDefault(false);
    btnDeleteUrl = make(new QPushButton(Text("GLOBAL", "Delete"), this), "btnDeleteUrl");
    btnDeleteUrl->setAutoDefault(false);
    cmdOK = make(new QPushButton(Text("GLOBAL", "OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    cmdCancel = make(new QPushButton(Text("GLOBAL", "Cancel"), this), "cmdCancel");

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblPrompt, 0, 0, 1, 2);
    grid->addWidget(edtTerm, 1, 0);
    grid->addWidget(btnInsertUrl, 1, 1);
    // The list spans rows 2 and 3 beside the Delete button in row 2. Row 3 gets the stretch, so
    // extra height goes to the list.
    grid->addWidget(lstTerms, 2, 0, 2, 1);
    grid->addWidget(btnDeleteUrl, 2, 1, Qt::AlignTop);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setRowStretch(3, 1);

    connect(btnInsertUrl, &QPushButton::clicked, this, &TfrmTermList::btnInsertUrlClick);
    connect(btnDeleteUrl, &QPushButton::clicked, this, &TfrmTermList::btnDeleteUrlClick);
    connect(cmdOK, &QPushButton::clicked, this, &TfrmTermList::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    // FileName depends on mode_, which the initializer list has already set.
    lstTerms->addItems(options_.LoadDataList(FileName()));
}

QString TfrmTermList::FileName() const {
    return mode_ == GoodTerms ? QStringLiteral("goodtrms.dat") : QStringLiteral("badtrms.dat");
}

QStringList TfrmTermList::Terms() const {
    QStringList terms;
    for (int i = 0; i < lstTerms->count(); ++i) terms << lstTerms->item(i)->text();
    return terms;
}

void TfrmTermList::btnInsertUrlClick() {
    if (edtTerm->text().isEmpty()) return;
    // Lower-casing comes before the duplicate test, so that typing "Word" finds an existing "word"
    // although the comparison is case-sensitive.
    const QString term = blocking::LowerCaseAZ(edtTerm->text());
    // A duplicate adds nothing and leaves the typed text in the field.
    if (Terms().contains(term, Qt::CaseSensitive)) return;
    lstTerms->addItem(term);
    edtTerm->clear();
    edtTerm->setFocus();
}

// Removes one selected row per click and does nothing without a selection. takeItem hands
// ownership to the caller, so the item has to be deleted here.
void TfrmTermList::btnDeleteUrlClick() {
    for (int i = lstTerms->count() - 1; i >= 0; --i) {
        if (lstTerms->item(i)->isSelected()) {
            delete lstTerms->takeItem(i);
            return;
        }
    }
}

void TfrmTermList::cmdOKClick() {
    const QString path = QDir(GetDataFolder(&options_)).filePath(FileName());
    // On failure the dialog stays open after the message, so the edited terms are not lost and OK
    // can be tried again.
    if (!options_.SaveListFile(path, Terms())) {
        TCVOptions::ReportFailure(TCVOptions::ListSaveFailedText(path));
        return;
    }
    accept();
}
