/*
 * Turns a browser's history list into Back and Forward menu items, walking outwards from the
 * current entry so that each item's tag is its distance in steps. Both fill functions empty the
 * menu before looking at the history.
 */
#include "browser/nav_menus.h"

#include <QAction>
#include <QMenu>

#include "browser/nav_stack.h"
#include "core/page_text.h"

namespace {

void AddItem(QMenu* menu, const TNavStackEntry& entry, int tag, const NavMenuHandler& onClick) {
    QAction* action = menu->addAction(NavMenuCaption(entry.Title));
    action->setData(tag);
    // The address is the item's hint.
    action->setStatusTip(pagetext::Line(entry.URL));
    action->setToolTip(pagetext::ToolTip(entry.URL));
    // The handler and tag are captured by value, so a click still works after the fill call has
    // returned.
    if (onClick)
        QObject::connect(action, &QAction::triggered, menu, [onClick, tag] { onClick(tag); });
}

}  // namespace

QString NavMenuCaption(const QString& title) {
    return pagetext::MenuCaption(title);
}

void FillNavBackMenu(QMenu* menu, const TNavStack* history, const NavMenuHandler& onClick) {
    if (!menu) return;
    menu->clear();
    if (!history) return;
    int tag = -1;
    // With Current 2, entries 1 and 0 get tags -1 and -2; the min keeps a too-large Current inside
    // the list.
    for (int i = std::min(history->Current(), history->Count()) - 1; i >= 0; --i, --tag)
        AddItem(menu, history->Item(i), tag, onClick);
}

void FillNavForwardMenu(QMenu* menu, const TNavStack* history, const NavMenuHandler& onClick) {
    if (!menu) return;
    menu->clear();
    if (!history) return;
    int tag = 1;
    for (int i = std::max(history->Current(), -1) + 1; i < history->Count(); ++i, ++tag)
        AddItem(menu, history->Item(i), tag, onClick);
}

int NavMenuTag(const QAction* action) {
    return action ? action->data().toInt() : 0;
}
