/*
 * Shows a modal message box with an optional title, rich text, an optional check box and up to two
 * buttons, and returns how it was closed. ShowConfirm builds the dialog on the stack, fills in the
 * texts, has ArrangeParts fit the fixed-width window to them, then blocks in exec. A click on a
 * link closes the box as accepted and is remembered; the address is handed on after exec has
 * returned, to the caller's function or else to the owner's window.
 */
#include "widgets/confirm.h"

#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include "widgets/dialog_flags.h"
#include "widgets/image_lists.h"

#include <algorithm>

const char* const kConfirmSiteAddress = "";

namespace {

constexpr int kClientWidth = 405;
constexpr int kClientHeight = 138;
constexpr int kTitleTop = 16;
constexpr int kTextTop = 40;
constexpr int kTextWidth = 335;

}  // namespace

TfrmConfirm::TfrmConfirm(QWidget* owner) : QDialog(owner, kDialogWindowFlags) {
    setObjectName(QStringLiteral("frmConfirm"));
    setModal(true);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(kClientWidth, kClientHeight);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->move(59, kTitleTop);

    img = new QLabel(this);
    img->setObjectName(QStringLiteral("img"));
    img->setGeometry(16, 16, 32, 32);
    // Every box, question or notice, shows the program's icon, drawn for the screen's pixel
    // ratio so that it stays sharp on a high-density screen.
    img->setPixmap(AppIcon().pixmap(QSize(32, 32), devicePixelRatioF()));

    cmdOK = new QPushButton(this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(208, 104, 89, 25);
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    cmdCancel = new QPushButton(this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(304, 103, 91, 25);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    chkConfirm = new QCheckBox(this);
    chkConfirm->setObjectName(QStringLiteral("chkConfirm"));
    chkConfirm->setGeometry(59, 72, 334, 17);

    Mmo = new QLabel(this);
    Mmo->setObjectName(QStringLiteral("Mmo"));
    // Parsed as markup, so callers must escape angle brackets and ampersands in plain text they
    // put in.
    Mmo->setTextFormat(Qt::RichText);
    Mmo->setWordWrap(true);
    Mmo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Mmo->setOpenExternalLinks(false);
    Mmo->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Mmo->setGeometry(58, kTextTop, kTextWidth, 17);
    // The clicked link's own target is dropped here; the handler only records that a link was
    // used.
    connect(Mmo, &QLabel::linkActivated, this, [this] { LinkActivated(); });
}

// Ends exec with Accepted, the same result as the OK button, so linkClicked_ is what tells the two
// apart.
void TfrmConfirm::LinkActivated() {
    linkClicked_ = true;
    accept();
}

// Computes the layout from the text's top edge, which it never moves, so running it again in
// showEvent after ShowConfirm does not add the heights twice.
void TfrmConfirm::ArrangeParts() {
    ensurePolished();
    lblTitle->adjustSize();
    lblTitle->resize(std::min(lblTitle->width(), kClientWidth - lblTitle->x() - 8),
                     lblTitle->height());
    chkConfirm->resize(chkConfirm->width(),
                       std::max(chkConfirm->height(), chkConfirm->sizeHint().height()));

    // The text grows downwards with its content, without a scroll bar.
    int textHeight = Mmo->heightForWidth(Mmo->width());
    // heightForWidth gives -1 when the label's height does not depend on its width.
    if (textHeight < 0) textHeight = Mmo->sizeHint().height();
    Mmo->resize(Mmo->width(), textHeight);

    // A 17-pixel text at y 40 without a check box gives 61 here, 102 with the button row, and
    // buttons at 73. With a 17-pixel check box, that box goes to 73, the height becomes 139 and
    // the buttons move to 110.
    int clientHeight = Mmo->y() + textHeight + 4;
    // The caption is tested rather than visibility, since a child of a dialog not yet shown
    // reports itself as not visible.
    if (!chkConfirm->text().isEmpty()) {
        chkConfirm->move(chkConfirm->x(), Mmo->y() + textHeight + 16);
        clientHeight += chkConfirm->height() + 20;
    }
    clientHeight += cmdOK->height() + 16;
    const int buttonTop = clientHeight - cmdOK->height() - 4;
    cmdOK->move(cmdOK->x(), buttonTop);
    cmdCancel->move(cmdCancel->x(), buttonTop);
    setFixedSize(kClientWidth, clientHeight);
}

void TfrmConfirm::showEvent(QShowEvent* event) {
    ArrangeParts();
    QDialog::showEvent(event);
}

TConfirmResult ShowConfirm(QWidget* owner, const QFont& font, const QString& caption,
                           const QString& title, const QString& htmlText, const QString& okText,
                           const QString& cancelText, const QString& checkText, bool checked,
                           const TConfirmOpenAddress& openAddress) {
    TfrmConfirm dialog(owner);
    dialog.setFont(font);
    QFont titleFont = font;
    titleFont.setBold(true);
    dialog.lblTitle->setFont(titleFont);
    dialog.setWindowTitle(caption);

    dialog.lblTitle->setText(title);
    if (title.isEmpty()) {
        dialog.lblTitle->hide();
        // The text takes the title's place; ArrangeParts starts from this position, so the box
        // becomes 24 pixels shorter.
        dialog.Mmo->move(dialog.Mmo->x(), kTitleTop);
    }
    dialog.Mmo->setText(htmlText);

    dialog.cmdOK->setText(okText);
    dialog.cmdOK->setVisible(!okText.isEmpty());
    dialog.cmdCancel->setText(cancelText);
    dialog.cmdCancel->setVisible(!cancelText.isEmpty());
    dialog.chkConfirm->setText(checkText);
    dialog.chkConfirm->setVisible(!checkText.isEmpty());
    dialog.chkConfirm->setChecked(checked);

    // Sized before it is shown, so that it is centred on its owner at its final size.
    dialog.ArrangeParts();
    QPointer<QWidget> window = owner ? owner->window() : nullptr;
    const bool accepted = dialog.exec() == QDialog::Accepted;

    TConfirmResult result;
    result.Accepted = accepted;
    // Read on every outcome, so a cancelled box also reports the check box's state.
    result.Checked = dialog.chkConfirm->isChecked();
    if (!dialog.LinkClicked()) return result;
    // Any link of the text stands for the program's site.
    const QString address = QString::fromUtf8(kConfirmSiteAddress);
    if (openAddress) {
        openAddress(address);
    } else if (auto* opener = dynamic_cast<TAddressOpener*>(window.data())) {
        // In a tab of the owner's window, never in another browser.
        opener->OpenAddressInTab(address);
    }
    return result;
}
