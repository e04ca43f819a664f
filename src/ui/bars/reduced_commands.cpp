/*
 * Looks up buttons, actions and submenus under the window by object name and changes their
 * visibility or shortcuts, driven by the name tables below. The lookup sees what exists at the
 * time of the call, so the menus and bars must already be built. A name that matches nothing is
 * skipped silently. Nothing is deleted, so the actions stay connected.
 */
#include "ui/bars/reduced_commands.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include "ui/bars/button_row.h"

namespace {

const char* const kHiddenButtons[] = {"tbMenuTools", "tbMenuSecurity"};

const char* const kHiddenItems[] = {
    // File menu
    "pmFileNew", "pmFileNewInstance", "pmFileOpen", "pmFileOpenFile", "pmFileSaveAs",
    "mnuFileSendLink", "mnuFileSendPage", "mnuFileSendDesktopShortcut", "mnuExploreDataFolder",
    "mnuProperties", "pmWorkOffline",
    // View menu
    "pmViewKeeperBar", "pmViewStatusBar", "pmViewAddressBar", "pmViewToolbar", "pmViewMenuBar",
    "pmViewLinksBar", "pmViewGoogleBar", "pmViewRoboFormBar", "pmViewGoto", "pmRefreshAll",
    "pmViewAutoRefresh", "pmFontSize", "pmMenuViewLanguages", "pmViewSource", "pmFullScreen",
    // Views menu
    "pmMenuKeeperGroupsExpand",
    // Help menu
    "pmHelpSupport", "pmHelpEmailUpdates",
    // Tab context menu
    "pmTabHome", "pmTabLocked", "pmAddToPopupKeeper", "pmHideFromCloseAll", "pmAddTo"};

const char* const kShownItems[] = {"pmChangeDMS"};

// Apart from pmAddToPopupKeeper and pmTabLocked, which are hidden as well, these items keep their
// visibility and lose just the key.
const char* const kShortcutsRemoved[] = {
    "pmHelpTopics",       "pmMenuGoPrevious",   "pmMenuGoNext",
    "pmTabRefresh",       "pmAddToKeeperGroup", "pmAmbixGroupSaveAs2",
    "pmAddToPopupKeeper", "pmStickyTitle",      "pmTabLocked"};

// Items with that name: actions, and the items that stand for submenus of that name.
QList<QAction*> actionsNamed(QWidget* window, const char* name) {
    const QString objectName = QString::fromLatin1(name);
    QList<QAction*> items = window->findChildren<QAction*>(objectName);
    // A submenu's item is its menuAction(), which does not carry the menu's object name, so the
    // search for actions alone would miss it.
    for (QMenu* menu : window->findChildren<QMenu*>(objectName))
        if (!items.contains(menu->menuAction())) items.append(menu->menuAction());
    return items;
}

// The separator right before an item, in every menu that holds the item.
void hideSeparatorBefore(QWidget* window, const char* name) {
    for (QAction* item : actionsNamed(window, name)) {
        for (QObject* holder : item->associatedObjects()) {
            // An action can also be attached to a widget that merely owns its shortcut; such
            // holders have no separators to hide.
            auto* menu = qobject_cast<QMenu*>(holder);
            if (!menu) continue;
            const QList<QAction*> items = menu->actions();
            const qsizetype at = items.indexOf(item);
            // With a separator at 1 and the item at 2, entry 1 is hidden; an item at 0 has nothing
            // before it.
            if (at > 0 && items[at - 1]->isSeparator()) items[at - 1]->setVisible(false);
        }
    }
}

}  // namespace

void ApplyReducedCommandSet(QWidget* window) {
    if (!window) return;
    for (const char* name : kHiddenButtons) {
        for (QToolButton* button : window->findChildren<QToolButton*>(QString::fromLatin1(name)))
            button->hide();
    }
    for (const char* name : kHiddenItems)
        for (QAction* item : actionsNamed(window, name)) item->setVisible(false);
    hideSeparatorBefore(window, "pmTabStop");
    // Runs after the hiding pass, so a name in both lists would end up visible.
    for (const char* name : kShownItems)
        for (QAction* item : actionsNamed(window, name)) item->setVisible(true);
    for (const char* name : kShortcutsRemoved)
        for (QAction* item : actionsNamed(window, name)) item->setShortcut(QKeySequence());
    if (auto* toolBar = window->findChild<TButtonRow*>(QStringLiteral("tbMain")))
        toolBar->SetContextMenu(nullptr);
}
