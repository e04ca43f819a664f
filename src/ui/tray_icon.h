#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <optional>

class QEvent;
class QMenu;
class QWidget;

// The main window's notification-area icon and its menu `pmTray`, and the switch that sends the
// minimised window there instead of the task bar.
//
// The switch is off at every start; the icon is shown (and answers clicks) only while it is on.
// With the switch on, minimising the window hides it and leaves the icon; a click on the icon,
// the menu's first item or a hand-over from another program brings it back. A desktop without a
// notification area never has the window hidden: it minimises as usual.
class TTrayIcon : public QObject {
    Q_OBJECT
public:
    // `window` is the main window; `pmTray` is built as its child. Closing through the menu's exit
    // item goes through the window's own close().
    explicit TTrayIcon(QWidget* window);

    // --- The minimise-to-tray switch (the options dialog sets it for the rest of the run) ---
    bool MinimizeToTray() const { return minimizeToTray_; }
    // Sets the switch; the icon's visibility and enabled state follow it. Switching it off while
    // the window is in the tray brings the window back first, so it cannot be lost.
    void SetMinimizeToTray(bool on);
    bool Enabled() const { return enabled_; }
    bool IsIconVisible() const { return icon_->isVisible(); }

    // True between sending the window to the tray and bringing it back.
    bool MinimizedToTray() const { return minimizedToTray_; }

    QSystemTrayIcon* Icon() const { return icon_; }
    QMenu* pmTray() const { return menu_; }

    // A click on the icon and the menu's first item: with the switch on and the window shown, the
    // window goes to the tray; otherwise it is shown and restored.
    void TrayClick();
    void pmTrayRestoreClick() { TrayClick(); }
    // The menu opens: its first item offers to restore the window or to send it to the tray.
    void pmTrayPopup();
    void pmTrayExitClick();
    // Shows and restores a window that is in the tray (the hand-over uses this); false when the
    // window was not in the tray.
    bool RestoreFromTray();

    // Whether the desktop has a notification area to put the icon in.
    static bool TrayAvailable();
    // Makes TrayAvailable answer `available` (std::nullopt: ask the desktop again). For tests on
    // displays that never have a notification area.
    static void SetTrayAvailableForTesting(std::optional<bool> available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The icon's own notifications: the window went to the tray, or came back from it.
    void TrayMinimize() { minimizedToTray_ = true; }
    void TrayRestore() { minimizedToTray_ = false; }
    void HideToTray();
    void ShowFromTray();
    void WindowMinimized();

    QWidget* window_;
    QSystemTrayIcon* icon_;
    QMenu* menu_;
    bool minimizeToTray_ = false;
    bool enabled_ = false;
    bool minimizedToTray_ = false;
    bool hidePending_ = false;
};
