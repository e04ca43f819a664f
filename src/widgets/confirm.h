#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <functional>

// The address a link in the confirmation box opens. Empty in this edition.
extern const char* const kConfirmSiteAddress;

// Opens an address in a new or reused tab; supplied by the window that owns the box.
using TConfirmOpenAddress = std::function<void(const QString& address)>;

// What a window that shows pages offers the boxes it owns: an address opened in one of its tabs.
class TAddressOpener {
public:
    virtual void OpenAddressInTab(const QString& address) = 0;

protected:
    ~TAddressOpener() = default;
};

// The small modal box every question and notice of the program goes through: the program's icon,
// an optional bold title line, a text in a small HTML subset (bold, links, line breaks), up to two
// buttons and an optional check box. It sizes itself to its text when shown.
class TfrmConfirm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConfirm(QWidget* owner = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* img = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QCheckBox* chkConfirm = nullptr;
    QLabel* Mmo = nullptr;

    // Called with the site address after a link in the text closed the box.
    void SetOpenAddress(TConfirmOpenAddress openAddress) { openAddress_ = std::move(openAddress); }
    // Whether the box was closed through a link in its text.
    bool LinkClicked() const { return linkClicked_; }

    // Sizes the box to its text and places the check box and the buttons.
    void ArrangeParts();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LinkActivated();

    TConfirmOpenAddress openAddress_;
    bool linkClicked_ = false;
};

struct TConfirmResult {
    bool Accepted = false;  // closed with OK or through a link
    bool Checked = false;   // the check box's state when the box closed (also when hidden)
};

// Shows the confirmation box modally, owned by `owner` and in `font`. An empty OK text, Cancel
// text or check-box text hides that part; an empty title moves the text up to the title's line.
// A link in the text closes the box with OK and then opens the site address through
// `openAddress`, or, without one, in a tab of the owner's window when that window is a
// TAddressOpener (never in another browser).
TConfirmResult ShowConfirm(QWidget* owner, const QFont& font, const QString& caption,
                           const QString& title, const QString& htmlText, const QString& okText,
                           const QString& cancelText, const QString& checkText, bool checked,
                           const TConfirmOpenAddress& openAddress = {});
