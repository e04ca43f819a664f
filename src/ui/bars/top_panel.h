#pragma once

#include <QWidget>

class LogoAnimation;
class QFrame;
class QMenu;
class QToolButton;
class TButtonRow;
class TCoolBar;

// The right end of the top area: the activity logo in its panel and the two close buttons,
// arranged by the height the cool bar leaves them.
class TTopRightPanel : public QWidget {
    Q_OBJECT
public:
    TTopRightPanel(QMenu* closeAllMenu, QWidget* parent = nullptr);

    LogoAnimation* Logo() const { return logo_; }
    QWidget* LogoPanel() const { return logoPanel_; }
    TButtonRow* CloseBar() const { return closeBar_; }
    QToolButton* CloseButton() const { return close_; }
    QToolButton* CloseAllButton() const { return closeAll_; }

    // Places logo and close buttons for the panel's height (one above the other, side by side
    // under the logo, or beside the logo).
    void Arrange();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* logoPanel_;
    LogoAnimation* logo_;
    TButtonRow* closeBar_;
    QToolButton* closeAll_;
    QToolButton* close_;
    bool arranging_ = false;
};

// The top area `pnlTop`: the cool bar on the left (`pnlTopMain`) and the right panel. Its
// height follows the cool bar's rows plus 4 pixels.
class TTopPanel : public QWidget {
    Q_OBJECT
public:
    TTopPanel(QMenu* closeAllMenu, QWidget* parent = nullptr);

    TCoolBar* CoolBar() const { return coolBar_; }
    TTopRightPanel* RightPanel() const { return right_; }

    // The cool bar's total bar height plus 4; the cool bar's own height when that is 0 or less.
    void FitHeight();

private:
    TCoolBar* coolBar_;
    TTopRightPanel* right_;
};
