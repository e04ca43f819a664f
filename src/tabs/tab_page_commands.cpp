/*
 * Carries out a tab's page commands on the browser that the tab holds at the moment of the call.
 * Each command asks the tab for that browser anew and keeps no pointer between calls, so it also
 * follows a browser that was replaced. Plain commands go through OnBrowser; those with an
 * argument, a result or a step beforehand test the pointer themselves.
 */
#include "tabs/tab_page_commands.h"

#include <QGuiApplication>

#include "browser/keeper_browser.h"
#include "tabs/browser_tab.h"

void TTabPageCommands::OnBrowser(void (TKeeperBrowser::*command)()) {
    // The member pointer fits commands without arguments or result only; others need their own
    // null test.
    if (TKeeperBrowser* browser = tab_.Browser()) (browser->*command)();
}

void TTabPageCommands::SelectAll() {
    OnBrowser(&TKeeperBrowser::SelectAll);
}

void TTabPageCommands::Copy() {
    OnBrowser(&TKeeperBrowser::Copy);
}

void TTabPageCommands::Cut() {
    OnBrowser(&TKeeperBrowser::Cut);
}

void TTabPageCommands::Paste() {
    TKeeperBrowser* browser = tab_.Browser();
    if (!browser) return;
    // The test above comes first, so a tab without a browser is not activated for nothing.
    tab_.UIActivate();
    browser->Paste();
}

void TTabPageCommands::Find() {
    TKeeperBrowser* browser = tab_.Browser();
    if (!browser) return;
    tab_.UIActivate();
    browser->FindInPage();
}

void TTabPageCommands::Print(bool prompt) {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->Print(prompt);
}

void TTabPageCommands::PrintPreview() {
    OnBrowser(&TKeeperBrowser::PrintPreview);
}

void TTabPageCommands::PageSetup() {
    OnBrowser(&TKeeperBrowser::PageSetup);
}

void TTabPageCommands::SaveAs() {
    OnBrowser(&TKeeperBrowser::SaveAs);
}

void TTabPageCommands::ViewSource() {
    OnBrowser(&TKeeperBrowser::ViewSource);
}

void TTabPageCommands::ShowProperties() {
    OnBrowser(&TKeeperBrowser::ShowProperties);
}

void TTabPageCommands::ShowEngineOptions() {
    OnBrowser(&TKeeperBrowser::ShowEngineOptions);
}

QString TTabPageCommands::CreateDesktopShortcut() {
    TKeeperBrowser* browser = tab_.Browser();
    return browser ? browser->CreateDesktopShortcut() : QString();
}

AddFavoriteDialog* TTabPageCommands::AddToFavorites(const QString& folder) {
    TKeeperBrowser* browser = tab_.Browser();
    return browser ? browser->AddToFavorites(folder) : nullptr;
}

void TTabPageCommands::SetTextSize(int value) {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->SetTextSize(value);
}

int TTabPageCommands::TextSize() const {
    const TKeeperBrowser* browser = tab_.Browser();
    return browser ? browser->GetTextSize() : 2;
}

void TTabPageCommands::Refresh() {
    TKeeperBrowser* browser = tab_.Browser();
    if (!browser) return;
    // The keyboard is asked for its state now, however the command was given; a shortcut that
    // itself contains Ctrl therefore refreshes completely too.
    if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier))
        browser->RefreshCompletely();
    else
        browser->RefreshPage();
}

void TTabPageCommands::Stop() {
    TKeeperBrowser* browser = tab_.Browser();
    if (!browser) return;
    // The tab notes the stop before the engine is told, so whatever the engine reports from within
    // stop() finds it noted.
    tab_.NoteLoadStopped();
    browser->Engine()->stop();
}

void TTabPageCommands::GoBack() {
    TKeeperBrowser* browser = tab_.Browser();
    if (browser && tab_.CanGoBack()) browser->GoBack();
}

void TTabPageCommands::GoForward() {
    TKeeperBrowser* browser = tab_.Browser();
    if (browser && tab_.CanGoForward()) browser->GoForward();
}

void TTabPageCommands::GoHistory(int delta) {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->GoHistory(delta);
}

const TNavStack* TTabPageCommands::History() const {
    const TKeeperBrowser* browser = tab_.Browser();
    // The address of the browser's own list, not of a copy: fetch it anew for each use.
    return browser ? &browser->History() : nullptr;
}
