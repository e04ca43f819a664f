/*
 * Carries option values between the options dialog and the running window. Switches() gathers a
 * snapshot from the live objects (window settings, tab manager, tab strip, tray icon, popup
 * policy, favorites menu), and ApplySwitches() spreads an edited snapshot back over the same
 * objects, so a field added to one belongs in the other too. The two mouse gesture values have no
 * such owner here and are held by the link itself. ApplyStoredStripLook() sets the strip from the
 * settings store instead, sharing LayOutStrip() with ApplySwitches(). ShowOptionsDialog() runs the
 * dialog on a link and then calls AfterOptions().
 */
#include "app/options_link.h"

#include <QBoxLayout>

#include "blocking/popup_policy.h"
#include "browser/keeper_browser.h"
#include "core/options.h"
#include "core/startup.h"
#include "favorites/favorites_menu.h"
#include "options/options_dialog.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"
#include "ui/tray_icon.h"

TOptionsLink::TOptionsLink(TfrmMain* window, TFavoritesMenu* favorites)
    : window_(window), favorites_(favorites) {
    // Without a settings store both gesture members keep the values they were declared with.
    if (const TCVOptions* o = AppOptions()) {
        useMouseGestures_ = o->GetBool(TCVBoolOption::UseMouseGestures);
        gesturePixels_ = o->GetInt(TCVIntOption::GesturePixels);
    }
}

QWidget* TOptionsLink::Widget() const {
    return window_;
}

// The tab manager and the strip must exist, as they are used unchecked. The tray icon, popup
// policy and favorites menu may be missing, and their switches then read as off.
TOptionsSwitches TOptionsLink::Switches() const {
    TOptionsSwitches s;
    const TMainSettings& m = window_->Settings();
    const TTabSwitches& t = window_->Tabs()->Switches();
    const TCVPageControl* strip = window_->pcPage();
    s.MinToTray = window_->TrayIcon() && window_->TrayIcon()->MinimizeToTray();
    s.CBAutoExpand = m.CBAutoExpand;
    s.SuppressScriptErrors = m.SuppressScriptErrors;
    s.UseFlatBrowserBorder = m.UseFlatBrowserBorder;
    s.DataEntryMode = m.DataEntryMode;
    s.ShowActiveTitleInCaption = m.ShowActiveTitleInCaption;
    s.OpenInFront = t.OpenNewInForeground;
    s.KGCloseFirst = m.KGCloseFirst;
    s.OpenNewAtEnd = t.OpenNewAtEnd;
    s.ShowFavIcons = m.ShowFavIcons;
    s.NextTabOnClose = t.NextTabOnClose;
    s.LimitTitleLength = m.LimitTitleLength;
    s.TabsDown = strip->Position() == TCVPageControl::TabPosition::Bottom;
    s.MultipleLines = strip->MultiLine();
    s.BoldActiveTab = strip->BoldActiveTab();
    s.InactiveTabColor = strip->InactiveTabColor();
    s.InactiveFontColor = strip->InactiveFontColor();
    s.CloseOnMiddleClick = t.CloseTabOnMiddleClick;
    s.CloseOnDoubleClick = t.CloseTabOnDoubleClick;
    s.CloseOnCtrlRightClick = t.CloseTabOnCtrlRightClick;
    s.FavoritesNewWin = m.FavoritesNewWin;
    s.HistoryNewWin = m.HistoryNewWin;
    s.SearchNewWin = m.SearchNewWin;
    s.LinksNewWin = m.LinksNewWin;
    s.AddressNewWin = m.AddressNewWin;
    s.QuickSearchNewWin = m.QuickSearchNewWin;
    s.AliasesNewWin = m.AliasesNewWin;
    s.NewAction = m.NewAction;
    s.StartupMode = m.StartupMode;
    s.ShowGo = m.ShowGo;
    s.AutoCompleteStyle = m.AutoCompleteStyle;
    s.PopupNotifyOn = window_->Popups() && window_->Popups()->PopupNotifyOn();
    s.FavoritesOpenAll = favorites_ && favorites_->OpenAll();
    s.FavoritesSystemIcons = favorites_ && favorites_->SystemIcons();
    s.UseMouseGestures = useMouseGestures_;
    s.GesturePixels = gesturePixels_;
    return s;
}

// The strip needs a parent widget. Its own position is set first, so it changes even when the
// parent has no box layout to move it in.
void TOptionsLink::LayOutStrip(TfrmMain* window, bool tabsDown, bool multipleLines) {
    TCVPageControl* strip = window->pcPage();
    strip->SetMultiLine(multipleLines);
    strip->SetPosition(tabsDown ? TCVPageControl::TabPosition::Bottom
                                : TCVPageControl::TabPosition::Top);
    auto* layout = qobject_cast<QBoxLayout*>(strip->parentWidget()->layout());
    if (!layout) return;
    const int at = layout->indexOf(strip);
    // The target is the last index as counted with the strip still inside. With three items and
    // the strip at 0, tabs down gives 2: removal leaves two items and appending puts the strip at
    // 2. A strip already there, or not directly in this layout (-1), is left alone.
    const int wanted = tabsDown ? layout->count() - 1 : 0;
    if (at < 0 || at == wanted) return;
    layout->removeWidget(strip);
    if (tabsDown)
        layout->addWidget(strip);
    else
        layout->insertWidget(0, strip);
}

namespace {

// Whether the settings store holds the value itself (not its default).
bool Stored(const TCVOptions& o, const char* name) {
    // This text is passed as the default, so getting it back means the store has no value under
    // the name.
    const QString absent = QStringLiteral("\x01");
    return o.ReadStrValue(QString::fromLatin1(name), absent) != absent;
}

}  // namespace

// A value that was never stored falls back to what the strip shows now, so an option's default
// does not override the strip's present look. Does nothing without a store or a strip.
void TOptionsLink::ApplyStoredStripLook(TfrmMain* window) {
    const TCVOptions* o = AppOptions();
    TCVPageControl* strip = window->pcPage();
    if (!o || !strip) return;
    const bool tabsDown = Stored(*o, BoolOptionInfo(TCVBoolOption::TabsDown).name)
                              ? o->GetBool(TCVBoolOption::TabsDown)
                              : strip->Position() == TCVPageControl::TabPosition::Bottom;
    const bool multipleLines = Stored(*o, BoolOptionInfo(TCVBoolOption::MultipleLines).name)
                                   ? o->GetBool(TCVBoolOption::MultipleLines)
                                   : strip->MultiLine();
    LayOutStrip(window, tabsDown, multipleLines);
    // The stored scheme name decides whether colors are touched at all: the two inactive colors
    // stored without a scheme leave the strip as it is.
    if (Stored(*o, StrOptionInfo(TCVStrOption::TabColorScheme).name)) {
        const TTabColors colors =
            TabColorsForScheme(o->GetStr(TCVStrOption::TabColorScheme),
                               ColorFromColorRef(o->GetInt(TCVIntOption::InactiveTabColor)),
                               ColorFromColorRef(o->GetInt(TCVIntOption::InactiveFontColor)));
        strip->SetInactiveTabColor(colors.tab);
        strip->SetInactiveFontColor(colors.font);
    }
}

// Both references below reach the live settings, so each assignment counts at once. Nothing here
// writes to the settings store.
void TOptionsLink::ApplySwitches(const TOptionsSwitches& s) {
    TMainSettings& m = window_->EditSettings();
    TTabManager* tabs = window_->Tabs();
    TTabSwitches& t = tabs->Switches();
    TCVPageControl* strip = window_->pcPage();

    if (TTrayIcon* tray = window_->TrayIcon()) tray->SetMinimizeToTray(s.MinToTray);
    m.CBAutoExpand = s.CBAutoExpand;
    m.SuppressScriptErrors = s.SuppressScriptErrors;
    // Set on the class as well as in the window's settings, so the two must change together.
    TKeeperBrowser::SetSuppressScriptErrors(s.SuppressScriptErrors);
    m.UseFlatBrowserBorder = s.UseFlatBrowserBorder;
    m.DataEntryMode = s.DataEntryMode;
    m.ShowActiveTitleInCaption = s.ShowActiveTitleInCaption;
    if (s.ShowActiveTitleInCaption)
        window_->UpdateCaption();
    else if (window_->windowTitle() != QLatin1String(kProductName))
        window_->setWindowTitle(QString::fromLatin1(kProductName));

    t.OpenNewInForeground = s.OpenInFront;
    m.KGCloseFirst = s.KGCloseFirst;
    t.OpenNewAtEnd = s.OpenNewAtEnd;
    t.NextTabOnClose = s.NextTabOnClose;
    m.ShowFavIcons = s.ShowFavIcons;
    strip->SetShowFavIcons(s.ShowFavIcons);
    // The new limit goes in before the titles are set again, so that they are handled under it. An
    // unchanged limit spares going through the tabs.
    if (m.LimitTitleLength != s.LimitTitleLength) {
        m.LimitTitleLength = s.LimitTitleLength;
        for (TBrowserTab* tab : tabs->AllTabs()) tab->SetTabTitle(tab->TitleText());
    }
    // Compares with the strip itself, so a strip already at the bottom with the same line mode is
    // not laid out again.
    if (s.TabsDown != (strip->Position() == TCVPageControl::TabPosition::Bottom) ||
        s.MultipleLines != strip->MultiLine())
        LayOutStrip(window_, s.TabsDown, s.MultipleLines);

    strip->SetInactiveTabColor(s.InactiveTabColor);
    strip->SetInactiveFontColor(s.InactiveFontColor);
    strip->SetBoldActiveTab(s.BoldActiveTab);
    strip->update();

    t.CloseTabOnMiddleClick = s.CloseOnMiddleClick;
    t.CloseTabOnDoubleClick = s.CloseOnDoubleClick;
    t.CloseTabOnCtrlRightClick = s.CloseOnCtrlRightClick;

    m.FavoritesNewWin = s.FavoritesNewWin;
    m.HistoryNewWin = s.HistoryNewWin;
    m.SearchNewWin = s.SearchNewWin;
    m.LinksNewWin = s.LinksNewWin;
    m.AddressNewWin = s.AddressNewWin;
    m.QuickSearchNewWin = s.QuickSearchNewWin;
    m.AliasesNewWin = s.AliasesNewWin;
    m.NewAction = s.NewAction;
    // The tab manager is told separately from the window's settings, and both must hold the same
    // action.
    tabs->SetNewAction(s.NewAction);

    m.StartupMode = s.StartupMode;
    m.ShowGo = s.ShowGo;
    m.AutoCompleteStyle = s.AutoCompleteStyle;
    if (PopupPolicy* popups = window_->Popups()) popups->SetPopupNotifyOn(s.PopupNotifyOn);
    if (favorites_) {
        favorites_->SetOpenAll(s.FavoritesOpenAll);
        favorites_->SetSystemIcons(s.FavoritesSystemIcons);
    }
    // Kept so that the next Switches() reports the values last applied.
    useMouseGestures_ = s.UseMouseGestures;
    gesturePixels_ = s.GesturePixels;
}

void TOptionsLink::AfterOptions() {
    if (PopupPolicy* popups = window_->Popups()) popups->ReloadPopupList();
    window_->UpdateCaption();
}

// Without a settings store no dialog opens and AfterOptions() is not called either.
void ShowOptionsDialog(TOptionsLink& link) {
    TCVOptions* options = AppOptions();
    if (!options) return;
    {
        // The block destroys the dialog before AfterOptions() runs. The result of exec() is not
        // looked at, so the popup list and caption are refreshed even after a cancelled dialog.
        TfrmOptions dialog(&link, *options);
        dialog.exec();
    }
    link.AfterOptions();
}
