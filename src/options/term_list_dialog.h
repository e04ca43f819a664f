#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TCVOptions;

// One of the privacy policy scanner's two word lists ("goodtrms.dat", "badtrms.dat") edited in a
// sorted list: terms are stored lower-cased, once each. OK saves the whole list to the data
// folder (written whole, so a failure leaves the old file); Cancel writes nothing.
class TfrmTermList : public QDialog {
    Q_OBJECT
public:
    enum Mode { GoodTerms = 0, BadTerms = 1 };

    TfrmTermList(Mode mode, TCVOptions& options, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    // The list's file name in the data folder.
    QString FileName() const;
    // The terms in the order shown.
    QStringList Terms() const;

    void btnInsertUrlClick();
    void btnDeleteUrlClick();
    void cmdOKClick();

    QLabel* lblPrompt = nullptr;
    QLineEdit* edtTerm = nullptr;
    QListWidget* lstTerms = nullptr;
    QPushButton* btnInsertUrl = nullptr;
    QPushButton* btnDeleteUrl = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

private:
    Mode mode_;
    TCVOptions& options_;
};
