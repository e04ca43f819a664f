#pragma once

#include <QString>

class AddFavoriteDialog;
class TBrowserTab;
class TKeeperBrowser;
class TNavStack;

// The commands a user gives a tab's page: editing, find, print, save, text size, the page's
// properties and source, a desktop shortcut, adding it to the favorites, and moving through its
// history. Owned by its tab (TBrowserTab::PageCommands) and living as long as the tab. Every
// command does nothing without a browser; the history steps only go where the page's own
// Back and Forward states allow.
class TTabPageCommands {
public:
    explicit TTabPageCommands(TBrowserTab& tab) : tab_(tab) {}
    TTabPageCommands(const TTabPageCommands&) = delete;
    TTabPageCommands& operator=(const TTabPageCommands&) = delete;

    // --- Editing and find (paste and find give the page the keyboard focus first) ---
    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    void Find();

    // --- Print, save and the page itself ---
    // With the print dialog first, or straight to the default printer.
    void Print(bool prompt);
    void PrintPreview();
    void PageSetup();
    void SaveAs();
    void ViewSource();
    void ShowProperties();
    void ShowEngineOptions();
    // A link file to the page on the desktop; its path, empty on failure.
    QString CreateDesktopShortcut();
    // The add-favorite dialog starting in `folder`, already open; nullptr when none was opened.
    AddFavoriteDialog* AddToFavorites(const QString& folder);

    // --- Text size, 0 (smallest) .. 4 (largest); 2 without a browser ---
    void SetTextSize(int value);
    int TextSize() const;

    // --- Loading and history ---
    // Completely (past the cache) while Ctrl is held.
    void Refresh();
    // The load in progress ends here: the tab counts it complete.
    void Stop();
    void GoBack();
    void GoForward();
    // `delta` steps through the history list (negative: back).
    void GoHistory(int delta);
    // The page's history list, for the Back and Forward drop-downs; nullptr without a browser.
    const TNavStack* History() const;

private:
    // Runs the browser's command of the same name; nothing without a browser.
    void OnBrowser(void (TKeeperBrowser::*command)());

    TBrowserTab& tab_;
};
