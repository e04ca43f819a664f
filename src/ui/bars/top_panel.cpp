#include "ui/bars/top_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"
#include "ui/bars/button_row.h"
#include "ui/bars/cool_bar.h"
#include "ui/image_lists.h"

namespace {

constexpr int kLogoPanelWidth = 27;

// The logo's panel: highlight colour inside a white frame 2 pixels smaller than the panel.
class TLogoPanel : public QWidget {
public:
    explicit TLogoPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pnlLogo"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().highlight());
        painter.setPen(Qt::white);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
};

// A close button whose command is an action of the same name.
QToolButton* MakeCloseButton(const QString& name, const QIcon& icon, const QString& hintKey) {
    auto* button = new QToolButton();
    button->setObjectName(name);
    auto* command = new QAction(button);
    command->setObjectName(name);
    command->setIcon(icon);
    const QString hint = bars::MainText(hintKey);
    command->setText(ShortHint(hint));
    command->setToolTip(ShortHint(hint));
    command->setStatusTip(LongHint(hint));
    button->setDefaultAction(command);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

}  // namespace

TTopRightPanel::TTopRightPanel(QMenu* closeAllMenu, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlTopRight"));
    logoPanel_ = new TLogoPanel(this);
    logo_ = new LogoAnimation(logoPanel_);
    logo_->setObjectName(QStringLiteral("animLogo"));
    logo_->setCursor(Qt::PointingHandCursor);

    const ImageList closeImages = LoadImageList(ImageListId::Close);
    closeBar_ = new TButtonRow(QStringLiteral("tbarClose"), this);
    closeAll_ =
        MakeCloseButton(QStringLiteral("tbCloseAll"), closeImages.Icon(CloseImage::CloseAll),
                        QStringLiteral("CloseAllHint"));
    closeAll_->setMenu(closeAllMenu);
    closeAll_->setPopupMode(QToolButton::MenuButtonPopup);
    close_ = MakeCloseButton(QStringLiteral("tbClose"), closeImages.Icon(CloseImage::CloseTab),
                             QStringLiteral("CloseHint"));
    closeBar_->AddButton(closeAll_);
    closeBar_->AddButton(close_);
}

void TTopRightPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void TTopRightPanel::Arrange() {
    if (arranging_) return;
    arranging_ = true;
    const int w = close_->sizeHint().width();
    const int h = close_->sizeHint().height();
    const int panelHeight = height();
    const int logoHeight = logo_->sizeHint().height() + 4;
    const QSize animation = logo_->sizeHint();
    int panelWidth = 0;
    if (panelHeight >= logoHeight + 2 * h) {
        // The two close buttons one above the other under the logo.
        panelWidth = kLogoPanelWidth + 1;
        closeBar_->setGeometry(0, panelHeight - 2 * h, panelWidth, 2 * h);
        closeAll_->setFixedWidth(panelWidth / 2);
        close_->setFixedWidth(panelWidth - panelWidth / 2);
        logoPanel_->setGeometry(0, 0, kLogoPanelWidth, panelHeight - 2 * h);
        logo_->move(1, (logoPanel_->height() - animation.height()) / 2);
    } else if (panelHeight >= logoHeight + h) {
        // Side by side under the logo; the logo centred above them.
        panelWidth = 2 * h + 7;
        closeAll_->setMinimumWidth(0);
        closeAll_->setMaximumWidth(QWIDGETSIZE_MAX);
        close_->setMinimumWidth(0);
        close_->setMaximumWidth(QWIDGETSIZE_MAX);
        closeBar_->setGeometry(0, panelHeight - h, panelWidth, h);
        logoPanel_->setGeometry(0, 0, panelWidth - 1, panelHeight - h);
        logo_->move((logoPanel_->width() - 2) / 2 - animation.width() / 2,
                    (logoPanel_->height() - animation.height()) / 2);
    } else {
        // Beside the logo, at the right.
        panelWidth = kLogoPanelWidth + 2 * w + 3;
        closeBar_->setGeometry(panelWidth - 2 * w, (panelHeight - h) / 2, 2 * w, h);
        logoPanel_->setGeometry(0, 0, kLogoPanelWidth, panelHeight);
        logo_->move(1, (panelHeight - animation.height()) / 2);
    }
    logo_->resize(animation);
    setFixedWidth(panelWidth);
    arranging_ = false;
}

TTopPanel::TTopPanel(QMenu* closeAllMenu, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlTop"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(0);
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("pnlTopMain"));
    auto* mainLayout = new QHBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    coolBar_ = new TCoolBar(main);
    mainLayout->addWidget(coolBar_, 1, Qt::AlignTop);
    right_ = new TTopRightPanel(closeAllMenu, this);
    layout->addWidget(main, 1);
    layout->addWidget(right_);
    connect(coolBar_, &TCoolBar::barResized, this, &TTopPanel::FitHeight);
    FitHeight();
}

void TTopPanel::FitHeight() {
    const int bar = coolBar_->TotalBarHeight();
    setFixedHeight(bar > 0 ? bar + 4 : coolBar_->height());
}
