#pragma once

#include <QObject>
#include <QString>

#include "ui/window_services.h"

class QAction;
class QMenu;
class TBrowserTab;

// The main window's commands that act on the page of the active tab: the edit commands, find,
// save, page setup, print and print preview, properties, the desktop shortcut, view source, the
// text size (View menu and the tool bar's drop-down, with check marks that follow the active
// tab), adding the page to the favorites, and the history drop-downs of the Back and Forward
// buttons.
//
// Every command calls the active tab's operation and does nothing without an active tab.
// Commands are found by their actions' object names, in menus and tool bar alike, and wired
// once each; a rebuilt tool bar gets its new buttons wired.
class TPageCommands : public QObject {
    Q_OBJECT
public:
    explicit TPageCommands(const TFeatureContext& context);

    // Text size of the active tab, 0 (smallest) .. 4 (largest).
    void ChangeFont(int level);
    // The Font size button's own click: the medium size.
    void actSetMediumFontExecute();
    // Checks the item of `menu` that matches the active tab's text size (none without a tab).
    void pmFontPopup(QMenu* menu);
    // The history drop-downs, filled from the active tab's history list as they open.
    void pmNavBackPopup(QMenu* menu);
    void pmNavForwardPopup(QMenu* menu);
    // "Send Shortcut to Desktop": a link file to the page on the desktop; failure is told.
    void mnuFileSendDesktopShortcutClick();
    // "Add to Favorites": the active tab's add-favorite dialog, starting in the favorites folder
    // (made when missing).
    void actAddToFavoritesExecute();
    // The Favorites menu opens: "Add to Favorites" is offered for any tab but the home tab.
    void pmFavoritesPopup(QMenu* menu);

    // The level a text-size item stands for; -1 for any other action.
    static int TextSizeOfItem(const QAction* item);

signals:
    // A desktop shortcut was written (its path).
    void desktopShortcutCreated(const QString& path);

private:
    // Binds the window's commands to the active tab's operations; called once.
    void ConnectCommands();

    TBrowserTab* ActiveTab() const;

    TFeatureContext context_;
    // The window as a widget.
    QWidget* window_;
};
