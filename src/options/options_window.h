#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The switches the running main window keeps in memory that the options dialog shows and sets.
// Every run starts them from the settings store or from fixed values; the dialog changes them
// for the rest of the run (the window writes some of them back when it closes).
struct TOptionsSwitches {
    // General.
    bool MinToTray = false;
    bool CBAutoExpand = false;
    bool SuppressScriptErrors = false;
    bool UseFlatBrowserBorder = false;
    bool DataEntryMode = false;
    bool ShowActiveTitleInCaption = true;
    // Browser tabs.
    bool OpenInFront = true;
    bool KGCloseFirst = false;
    bool OpenNewAtEnd = false;
    bool ShowFavIcons = true;
    bool NextTabOnClose = false;
    int LimitTitleLength = 35;  // 0: no limit
    bool TabsDown = false;
    bool MultipleLines = true;
    // Tab colours of the strip.
    bool BoldActiveTab = true;
    QColor InactiveTabColor;
    QColor InactiveFontColor;
    // Close tabs.
    bool CloseOnMiddleClick = false;
    bool CloseOnDoubleClick = true;
    bool CloseOnCtrlRightClick = false;
    // Where new tabs come from.
    bool FavoritesNewWin = false;
    bool HistoryNewWin = false;
    bool SearchNewWin = false;
    bool LinksNewWin = false;
    bool AddressNewWin = false;
    bool QuickSearchNewWin = false;
    bool AliasesNewWin = false;
    int NewAction = 0;  // 0 blank, 1 current page, 2 home page
    // Start-up, address bar, confirmations, favorites, gestures.
    QString StartupMode;
    bool ShowGo = false;
    int AutoCompleteStyle = 0;
    bool PopupNotifyOn = false;
    bool FavoritesOpenAll = false;
    bool FavoritesSystemIcons = false;
    bool UseMouseGestures = false;
    int GesturePixels = 20;
};

// The main window as the options dialog sees it: its switches, read when the dialog opens and
// applied at once when OK is pressed, and what the window does after the dialog whichever
// button closed it.
class TOptionsWindow {
public:
    virtual ~TOptionsWindow() = default;

    // The window (the dialog is centred on it and takes its font).
    virtual QWidget* Widget() const = 0;
    virtual TOptionsSwitches Switches() const = 0;
    // Takes every switch; what shows on screen (the tab strip, the tray icon, the tab titles,
    // the caption, the favorites menu) follows at once.
    virtual void ApplySwitches(const TOptionsSwitches& switches) = 0;
    // After the dialog, OK or Cancel: the settings the window re-reads (the popup list, the
    // domain completion) are read again and the caption refreshed.
    virtual void AfterOptions() = 0;
};
