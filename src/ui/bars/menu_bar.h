#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QMenu;
class QToolButton;
class TButtonRow;

namespace bars {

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
