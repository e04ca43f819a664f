#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class TNavStack;

// The drop-down menus of the Back and Forward buttons, rebuilt from a browser's history list each
// time they open. Each item's tag (the action's data) is the number of steps to go: -1, -2, ...
// for Back, +1, +2, ... for Forward.

// Called with an item's tag when it is clicked; the caller finds the active browser then.
using NavMenuHandler = std::function<void(int delta)>;

// A page title as a menu caption: every "&" doubled, so it shows literally.
QString NavMenuCaption(const QString& title);

// Empties `menu` and lists the entries before `Current`, newest first. A null `history` (no
// active tab or browser) leaves the menu empty.
void FillNavBackMenu(QMenu* menu, const TNavStack* history, const NavMenuHandler& onClick);
// Empties `menu` and lists the entries after `Current`, nearest first.
void FillNavForwardMenu(QMenu* menu, const TNavStack* history, const NavMenuHandler& onClick);

// The tag of a history menu item.
int NavMenuTag(const QAction* action);
