#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QToolButton>

#include <functional>

class QMenu;
class TButtonRow;

namespace bars {

// A button of the menu bar. Its menu opens on a press or on its Alt key, without a nested
// event loop, and the bar behaves as every desktop menu bar does: while one of its menus is
// open, pointing at another button opens that button's menu instead, Left and Right move to
// the neighbouring menus, and a press on the open menu's own button closes it. The button
// looks raised only while the pointer is over it, and pressed while its menu is open.
class TMenuBarButton : public QToolButton {
    Q_OBJECT
public:
    explicit TMenuBarButton(QWidget* parent = nullptr);

    // Opens the button's menu under it, closing any other menu of the bar; with `selectFirst`
    // its first item is highlighted (as when opened from the keyboard).
    void OpenMenu(bool selectFirst = false);
    bool MenuOpen() const;
    // Whether the button is drawn raised (the pointer is over it) or pressed (its menu is open).
    bool Raised() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void initStyleOption(QStyleOptionToolButton* option) const override;

private:
    bool PointerOver() const;
    // The bar's other buttons whose menus can open, from the left.
    QList<TMenuBarButton*> Siblings() const;
    TMenuBarButton* SiblingAt(const QPoint& globalPos) const;
    void MenuClosed();

    QPointer<QMenu> openMenu_;
};

// The menu bar's buttons, in order: name, caption key (hint key = caption key + "Hint"), menu.
struct TMenuButtonDef {
    const char* name;
    const char* caption;
    const char* menu;
};
extern const TMenuButtonDef kMenuButtons[9];

// Makes the menu bar `tbMenu`: one text button per menu, each opening its menu at once. The
// buttons carry design-time "__" captions and hints, localised with the window.
TButtonRow* MakeMenuBar(const std::function<QMenu*(const QString&)>& findMenu);

// The menu bar's chevron menu. It borrows the items of the File, Edit, View, Views, Tools and
// Help menus while it is built, and gives them back before any menu-bar menu opens again.
class TMenuBarChevron : public QObject {
    Q_OBJECT
public:
    TMenuBarChevron(TButtonRow* menuBar, QMenu* chevronMenu, QObject* parent = nullptr);

    // Builds the chevron menu: the popup handlers of the Security, Views and Tools menus run,
    // lent items come back, then one item per lending menu takes that menu's items; the item is
    // hidden when its button is shown whole inside the menu bar.
    void Build();
    // Moves every lent item back to its menu, in order, and empties the chevron menu.
    void ReturnLentItems();

private:
    struct Loan {
        QPointer<QMenu> holder;  // the chevron item's submenu
        QPointer<QMenu> owner;   // the menu the items came from
    };
    TButtonRow* menuBar_;
    QMenu* chevronMenu_;
    QList<Loan> loans_;
};

}  // namespace bars
