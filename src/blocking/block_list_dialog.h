#pragma once

// The dialog that edits the two blocking lists: in its URL mode "block.dat" with the URL
// blocker's switch, in its popup mode "popup.dat" with the popup switches and the block sound.
// Nothing is written before OK; the list file is rewritten only when the list was edited.
//
// The dialog takes its texts from the language section of its mode itself. The caller gives it
// the main window's font, shows it modally (exec) and, after it closes, refreshes what depends on
// it:
//   URL mode:   exec(), then ApplyUrlBlocking() whichever button closed it;
//   popup mode: PopupPolicy::AddBlockedCountToStored() first (the label shows the stored total),
//               exec(), then PopupPolicy::ReloadPopupList() after OK.

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class PopupPolicy;
class TCVOptions;

class TfrmBlockList : public QDialog {
    Q_OBJECT
public:
    enum Mode : unsigned char { UrlMode = 0, PopupMode = 1 };

    // `policy` holds the running program's popup switches (popup mode only); `options` defaults
    // to AppOptions().
    TfrmBlockList(QWidget* owner, Mode mode, PopupPolicy* policy = nullptr,
                  TCVOptions* options = nullptr);

    Mode mode() const { return mode_; }
    // The list was edited (insert, delete or sort) since the dialog opened.
    bool changed() const { return changed_; }
    // The list's entries in the order shown (and saved).
    QStringList Lines() const;
    // The language section of the mode: "URL_BLOCKING" or "POPUPKEEPER".
    QString Section() const;

    void btnInsertUrlClick();
    void btnDeleteUrlClick();
    void btnUrlSortClick();
    void chkBlockPlaySoundClick();
    // Runs the sound chooser modally.
    void btnBlockSoundClick();
    // Applies the chooser's answer: a file directly in "Sounds" is stored by its bare name.
    void SoundFileChosen(const QString& path);
    void cmdOKClick();

    QCheckBox* chkUse = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* edtUrl = nullptr;
    QPushButton* btnInsertUrl = nullptr;
    QListWidget* lstUrl = nullptr;
    QPushButton* btnDeleteUrl = nullptr;
    QPushButton* btnUrlSort = nullptr;
    QCheckBox* chkBlockUnrequested = nullptr;
    QCheckBox* chkBlockPlaySound = nullptr;
    QLineEdit* edtBlockSound = nullptr;
    QPushButton* btnBlockSound = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblBlockCount = nullptr;
    QFileDialog* ofnBlockSound = nullptr;

    // Turns a filter of the form "description|pattern|description|pattern" into the file
    // dialog's form "description (pattern);;...".
    static QString FileDialogFilter(const QString& filter);

private:
    void BuildForm();
    void FormCreate();
    void FillList(QStringList lines);
    // Puts the entry at its place in the case-blind order, after entries equal to it.
    void InsertSorted(const QString& entry);
    // Writes the list when it was edited; false (with the error shown) when that failed.
    bool SaveListIfChanged();
    TCVOptions* options() const;

    Mode mode_;
    PopupPolicy* policy_;
    TCVOptions* options_;
    bool changed_ = false;
};
