#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

class LogoAnimation;
class QAction;
class QMainWindow;
class QMenu;
class QToolButton;
class TButtonRow;
class TCoolBand;
class TCoolBar;
class TStatusBar;
class TTopPanel;

namespace bars {
class TMenuBarChevron;
class TLanguageMenu;
}  // namespace bars

// The main window's bars: the cool bar with its six named bands (the menu bar of drop-down
// buttons, the links band, the tool bar, the address band and two empty bands), the logo and
// close buttons at its right, and the status bar with its panels. Built into the window at
// construction; every menu item and button carries its component name, so the window wires
// the commands by name (action(), menu(), FindToolButton()).
class TBars : public QObject {
    Q_OBJECT
public:
    // Band names by position.
    static const QStringList& BandNames();

    // Builds everything into `window` (its menu widget and status bar). With `oldEngine` the
    // Search button is a plain button.
    explicit TBars(QMainWindow* window, bool oldEngine = false);
    ~TBars() override;

    // Lookup by component name; none when there is no such item, menu or button.
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;
    TCoolBand* FindBand(const QString& name) const;
    // Buttons of the tool bar, the menu bar and the close bar.
    QToolButton* FindToolButton(const QString& name) const;

    TCoolBar* CoolBar() const;
    TTopPanel* TopPanel() const { return top_; }
    TButtonRow* MenuBar() const { return menuBar_; }
    TButtonRow* ToolBar() const { return toolBar_; }
    TStatusBar* StatusBar() const { return status_; }
    LogoAnimation* Logo() const;

    // Frees the tool bar's buttons and makes the fixed set again.
    void BuildToolBar();
    // "Tool" follows the View menu's toolbar check mark; "Address" and "Links" are hidden.
    void ApplyBandVisibility();
    // Ideal and minimum widths of the "Menu", "Tool" and "Links" bands.
    void UpdateBandWidths();
    // The window's first show: the menu and tool bands share one row without grippers, the
    // bars are locked, band visibility and widths are applied.
    void FirstShow();

    bool Locked() const { return locked_; }
    // Locks or unlocks: grippers on every band while unlocked.
    void SetLocked(bool locked);
    // The customise menu's lock item: flips the lock and stores it in `LockToolbars`.
    void ToggleLock();

    // This edition's reduced command set (hidden items, removed shortcuts), applied to the
    // whole window, then the menu band's widths.
    void ApplyReducedCommandSet();

    // Enables Back and Forward (buttons and Go menu items).
    void UpdateNavButtons(bool canGoBack, bool canGoForward);
    // The logo plays while the active tab is busy.
    void SetBusy(bool busy);
    bool Busy() const;

    // Pops up the chevron menu of the visible band at `visibleIndex` under `rect` (screen).
    void ShowChevronMenu(int visibleIndex, const QRect& rect);
    // Builds the menu-bar chevron menu without showing it.
    void BuildMenuBarChevron();
    void ReturnLentItems();

    // Status operations.
    void SetStatusText(int panel, const QString& text);
    void ShowProgress(qint64 current, qint64 maximum);
    void ShowZone(int zone, const QString& zoneName);
    void ShowSecure(bool on, int lockLevel);
    void ShowPrivacy(bool on);
    void FlashPopupBlocked(bool on);

signals:
    // A tool-bar button was clicked (its id).
    void toolButtonClicked(int id);
    void closeTabClicked();
    void closeAllClicked();
    void logoClicked();
    // Double clicks on the status panels.
    void panelDoubleClicked(int panel);
    void securitySettingsRequested();
    void privacyReportRequested();
    // The links band's chevron: the links bar shows its own menu there.
    void linksChevronRequested(const QPoint& globalPos);
    // The customise menu's items that belong to other parts of the window.
    void customizeClicked();
    void organizeLinksClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WireCustomize();
    void CustomizePopup();
    void ToolBarContext(QToolButton* button, const QPoint& globalPos);
    bool BelongsToWindow(QObject* object) const;

    QMainWindow* window_;
    bool oldEngine_;
    TTopPanel* top_ = nullptr;
    TButtonRow* menuBar_ = nullptr;
    TButtonRow* toolBar_ = nullptr;
    QPointer<TStatusBar> status_;  // the window may free it before this object
    bars::TMenuBarChevron* menuChevron_ = nullptr;
    bars::TLanguageMenu* languages_ = nullptr;
    bool locked_ = false;
    bool firstShown_ = false;
    bool canGoBack_ = false;
    bool canGoForward_ = false;
};
