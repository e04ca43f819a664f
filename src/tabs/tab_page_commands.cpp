#include "tabs/tab_page_commands.h"

#include <QGuiApplication>

#include "browser/keeper_browser.h"
#include "tabs/browser_tab.h"

void TTabPageCommands::SelectAll() {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->SelectAll();
}

void TTabPageCommands::Copy() {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->Copy();
}

void TTabPageCommands::Cut() {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->Cut();
}

void TTabPageCommands::Paste() {
    TKeeperBrowser* browser = tab_.Browser();
    if (!browser) return;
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
    if (TKeeperBrowser* browser = tab_.Browser()) browser->PrintPreview();
}

void TTabPageCommands::PageSetup() {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->PageSetup();
}

void TTabPageCommands::SaveAs() {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->SaveAs();
}

void TTabPageCommands::ViewSource() {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->ViewSource();
}

void TTabPageCommands::ShowProperties() {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->ShowProperties();
}

void TTabPageCommands::ShowEngineOptions() {
    if (TKeeperBrowser* browser = tab_.Browser()) browser->ShowEngineOptions();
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
    if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier))
        browser->RefreshCompletely();
    else
        browser->RefreshPage();
}

void TTabPageCommands::Stop() {
    TKeeperBrowser* browser = tab_.Browser();
    if (!browser) return;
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
    return browser ? &browser->History() : nullptr;
}
