#include "ui/bars/top_panel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"
#include "ui/bars/button_row.h"
#include "ui/bars/cool_bar.h"
#include "widgets/accessibility.h"
#include "widgets/image_lists.h"

namespace {

// The logo's panel leaves 3 pixels on each side of the logo: a pixel of highlight, the white
// frame, another pixel of highlight.
int LogoPanelWidth() {
    return LogoAnimationSize().width() + 6;
}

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
    // A click on the logo shows the DMS tab: a button for a screen reader.
    accessibility::SetAccessibleRole(logo_, QAccessible::Button);
    logo_->setAccessibleName(QStringLiteral("__LogoName"));

    const ImageList closeImages = LoadImageList(ImageListId::Close);
    closeBar_ = new TButtonRow(QStringLiteral("tbarClose"), this);
    accessibility::SetAccessibleRole(closeBar_, QAccessible::ToolBar);
    closeBar_->setAccessibleName(QStringLiteral("__BarCloseName"));
    closeAll_ =
        MakeCloseButton(QStringLiteral("tbCloseAll"), closeImages.Icon(CloseImage::CloseAll),
                        QStringLiteral("CloseAllHint"));
    closeAll_->setMenu(closeAllMenu);
    closeAll_->setPopupMode(QToolButton::MenuButtonPopup);
    closeAllMenu->setWindowTitle(closeAll_->defaultAction()->text());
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
    // Each button at the width it asks for: the Close All button carries its drop-down arrow and
    // is wider than the plain Close button, so the bar is measured from both.
    for (QToolButton* button : {closeAll_, close_}) {
        button->setMinimumWidth(0);
        button->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    const int closeAllWidth = closeAll_->sizeHint().width();
    const int closeWidth = close_->sizeHint().width();
    const int h = std::max(closeAll_->sizeHint().height(), close_->sizeHint().height());
    const int sideBySide = closeAllWidth + closeWidth;
    const int panelHeight = height();
    const QSize animation = logo_->sizeHint();
    const int logoHeight = animation.height() + 4;
    int panelWidth = 0;
    if (panelHeight >= logoHeight + 2 * h) {
        // The two close buttons one above the other under the logo, both as wide as the panel.
        panelWidth = std::max(LogoPanelWidth() + 1, std::max(closeAllWidth, closeWidth));
        closeBar_->SetStacked(true);
        closeBar_->setGeometry(0, panelHeight - 2 * h, panelWidth, 2 * h);
        logoPanel_->setGeometry(0, 0, panelWidth - 1, panelHeight - 2 * h);
    } else if (panelHeight >= logoHeight + h) {
        // Side by side under the logo.
        panelWidth = std::max(2 * h + 7, sideBySide);
        closeBar_->SetStacked(false);
        closeBar_->setGeometry(0, panelHeight - h, panelWidth, h);
        logoPanel_->setGeometry(0, 0, panelWidth - 1, panelHeight - h);
    } else {
        // Beside the logo, at the right, whole.
        panelWidth = LogoPanelWidth() + sideBySide + 3;
        closeBar_->SetStacked(false);
        closeBar_->setGeometry(panelWidth - sideBySide, (panelHeight - h) / 2, sideBySide, h);
        logoPanel_->setGeometry(0, 0, LogoPanelWidth(), panelHeight);
    }
    // The logo sits in the middle of its frame.
    logo_->setGeometry(QRect(QPoint((logoPanel_->width() - animation.width()) / 2,
                                    (logoPanel_->height() - animation.height()) / 2),
                             animation));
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
