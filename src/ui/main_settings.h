#pragma once

#include <QString>

// Copies of settings the window takes when it is created (other parts read these, not the
// store) and the behaviour switches every run starts with.
struct TMainSettings {
    // Copies.
    bool AddressNewWin = false;
    bool FavoritesNewWin = false;
    bool HistoryNewWin = false;
    bool SearchNewWin = false;
    bool LinksNewWin = false;
    bool CBAutoExpand = false;
    bool PopupKeeperNotify = false;
    bool ShowFavIcons = true;
    bool UseFlatBrowserBorder = false;
    int LimitTitleLength = 35;
    int NewAction = 0;  // 0 blank, 1 current page, 2 home page
    int AutoCompleteStyle = 0;
    bool ShowGo = false;
    // Fixed starting values, whatever is stored.
    bool QuickSearchNewWin = false;
    bool AliasesNewWin = false;
    bool DataEntryMode = false;
    bool BoldActiveTab = true;
    bool KGCloseFirst = false;
    bool ShowActiveTitleInCaption = true;
    bool SuppressScriptErrors = false;
    bool UsePopupKeeper = false;
    bool BlockUnrequested = false;
    bool BlockPlaySound = false;
    // The start-up choice.
    QString StartupMode;
    // View menu check marks.
    bool ViewToolbar = true;
    bool ViewAddressBar = false;
    bool ViewLinksBar = false;
    bool ViewStatusBar = true;
};
