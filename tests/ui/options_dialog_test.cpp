/*
 * Works the options dialog through its controls on a running main window, and checks the outcome
 * in the stored settings and in the live window. Each test calls Open() for the window;
 * WithOptions then opens the dialog, runs the test's lambda in it and closes it with OK (true) or
 * Cancel (false). What OK or Cancel did is checked after WithOptions returns, when the dialog is
 * gone. Settings the window must start with are written before Open(). The two table tests keep
 * one window for all rows, so a row starts from what the previous one left.
 */
#include "ui/options_fixture.h"

#include <QColorDialog>
#include <QMessageBox>
#include <QRadioButton>

#include "blocking/popup_policy.h"
#include "browser/keeper_browser.h"
#include "favorites/favorites_menu.h"
#include "ui/tray_icon.h"

using namespace optionstest;
using mainwindowtest::EngineOf;

namespace {

using OptionsDialogTest = OptionsFixture;

// Every check box: clicked, OK, then its setting is stored (when it has one) and the running
// window follows (when it keeps a switch).
TEST_F(OptionsDialogTest, EveryCheckBoxIsStoredAndActsOnTheRunningWindow) {
    // A row without an option has a running check, so no row passes on the click alone.
    struct Case {
        const char* control;
        Page page;
        const char* option;                                     // nullptr: a switch of the run only
        std::function<bool(TfrmMain*, TAppFeatures&)> running;  // empty: nothing runs on it
    };
    // Builds a running check for a plain bool setting. The inner lambda keeps its own copy of the
    // member pointer and asks the window for its settings at each call, so it sees the value of
    // that moment and not the one from when the table was built.
    const auto settings = [](bool TMainSettings::*field) {
        return [field](TfrmMain* w, TAppFeatures&) { return w->Settings().*field; };
    };
    // The same for the switches held by the window's tabs object.
    const auto tabSwitch = [](bool TTabSwitches::*field) {
        return [field](TfrmMain* w, TAppFeatures&) { return w->Tabs()->Switches().*field; };
    };
    const Case cases[] = {
        {"chkAllowMultiInstance", Page::General, "AllowMultiInstance", {}},
        {"chkMinToTray", Page::General, "MinToTray",
         [](TfrmMain* w, TAppFeatures&) {
             // The flag alone is not enough: the tray icon must be enabled as well, which is why
             // the test forces a tray to be available before it opens the window.
             return w->TrayIcon()->MinimizeToTray() && w->TrayIcon()->Enabled();
         }},
        {"chkCBAutoExpand", Page::General, nullptr, settings(&TMainSettings::CBAutoExpand)},
        {"chkVersionCheck", Page::General, "VersionCheck", {}},
        {"chkLoadBHOs", Page::General, "LoadBHOs", {}},
        {"chkSuppressScriptErrors", Page::General, "SuppressScriptErrors",
         [](TfrmMain* w, TAppFeatures&) {
             // The setting must reach two places, the window's own copy and the static switch of
             // TKeeperBrowser, which belongs to no single browser.
             return w->Settings().SuppressScriptErrors && TKeeperBrowser::SuppressScriptErrors();
         }},
        {"chkShowActiveTitleInCaption", Page::General, "ShowActiveTitleInCaption",
         settings(&TMainSettings::ShowActiveTitleInCaption)},
        {"chkUseFlatBrowserBorder", Page::General, "UseFlatBrowserBorder",
         settings(&TMainSettings::UseFlatBrowserBorder)},
        {"chkDataEntryMode", Page::General, "DataEntryMode",
         settings(&TMainSettings::DataEntryMode)},
        {"chkAddCorvaneUA", Page::General, "AddCorvaneUA", {}},
        {"chkAutoOpenKeeperBar", Page::General, "AutoOpenKeeperBar", {}},
        {"chkCleanOnClose", Page::General, "CleanOnClose", {}},
        {"chkOpenInFront", Page::BrowserTabs, nullptr,
         tabSwitch(&TTabSwitches::OpenNewInForeground)},
        {"chkAmbixGroupsCloseOthersFirst", Page::BrowserTabs, nullptr,
         settings(&TMainSettings::KGCloseFirst)},
        {"chkOpenNewAtEnd", Page::BrowserTabs, nullptr, tabSwitch(&TTabSwitches::OpenNewAtEnd)},
        {"chkTabsDown", Page::BrowserTabs, "TabsDown",
         [](TfrmMain* w, TAppFeatures&) {
             // Besides the property, the place on screen counts: the strip's top edge must lie in
             // the lower half of the central widget. The new layout may need a few turns of the
             // event loop, and the wait further down gives it those.
             return w->pcPage()->Position() == TCVPageControl::TabPosition::Bottom &&
                    w->pcPage()->geometry().top() > w->centralWidget()->height() / 2;
         }},
        {"chkMultipleLines", Page::BrowserTabs, "MultipleLines",
         [](TfrmMain* w, TAppFeatures&) { return w->pcPage()->MultiLine(); }},
        {"chkShowFavIcons", Page::BrowserTabs, nullptr,
         [](TfrmMain* w, TAppFeatures&) {
             // Both the window's copy and the tab strip, which draws the icons, must agree.
             return w->Settings().ShowFavIcons && w->pcPage()->ShowFavIcons();
         }},
        {"chkNextTabOnClose", Page::BrowserTabs, "NextTabOnClose",
         tabSwitch(&TTabSwitches::NextTabOnClose)},
        {"chkBoldActiveTab", Page::TabColors, "BoldActiveTab",
         [](TfrmMain* w, TAppFeatures&) { return w->pcPage()->BoldActiveTab(); }},
        {"chkCloseOnMiddleClick", Page::CloseTabs, "CloseTabOnMiddleClick",
         tabSwitch(&TTabSwitches::CloseTabOnMiddleClick)},
        {"chkCloseOnDoubleClick", Page::CloseTabs, "CloseTabOnDoubleClick",
         tabSwitch(&TTabSwitches::CloseTabOnDoubleClick)},
        {"chkCloseOnCtrlRightClick", Page::CloseTabs, "CloseTabOnCtrlRightClick",
         tabSwitch(&TTabSwitches::CloseTabOnCtrlRightClick)},
        {"chkSkipStartupOnExternal", Page::Startup, "SkipOnExternal", {}},
        {"chkShowGo", Page::AddressBar, "ShowGo", settings(&TMainSettings::ShowGo)},
        {"chkAddressNewWin", Page::AddressBar, "AddressNewWin",
         settings(&TMainSettings::AddressNewWin)},
        {"chkConfirmCloseAll", Page::Confirmations, "ConfirmCloseAll", {}},
        {"chkConfirmShutdown", Page::Confirmations, "ConfirmShutdown", {}},
        {"chkPopupKeeperNotify", Page::Confirmations, "PopupKeeperNotify",
         [](TfrmMain* w, TAppFeatures&) { return w->Popups()->PopupNotifyOn(); }},
        {"chkBreakFavorites", Page::Favorites, "BreakFavorites", {}},
        {"chkUseCustomIcons", Page::Favorites, "UseCustomIcons",
         [](TfrmMain*, TAppFeatures& f) { return f.Favorites()->SystemIcons(); }},
        {"chkShowOpenAllFavorites", Page::Favorites, "ShowOpenAllFavorites",
         [](TfrmMain*, TAppFeatures& f) { return f.Favorites()->OpenAll(); }},
        {"chkDefaultBrowser", Page::DefaultBrowser, "AskDefaultBrowser", {}},
        {"chkUseMouseGestures", Page::Gestures, "UseMouseGestures", {}},
    };
    // Forced before Open(), so that the tray row does not depend on whether the desktop running
    // the tests has a tray.
    TTrayIcon::SetTrayAvailableForTesting(true);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Twice: on and off again, whatever the start.
        for (int round = 0; round < 2; ++round) {
            // Set inside the dialog and read after it has closed; the expected value is what the
            // box showed after the click, not a fixed on or off.
            bool ticked = false;
            WithOptions(
                [&](TfrmOptions* d) {
                    // The rows name their controls by object name. A failed ASSERT here leaves
                    // only this lambda: WithOptions still clicks OK, and the remaining rows still
                    // run.
                    auto* box = d->findChild<QCheckBox*>(QString::fromLatin1(c.control));
                    ASSERT_NE(box, nullptr);
                    ASSERT_TRUE(box->isEnabled());
                    const bool before = box->isChecked();
                    ClickOn(d, c.page, box);
                    ticked = box->isChecked();
                    // Proves that the click landed; a box that ignored it would otherwise be
                    // compared with its own old value and pass.
                    EXPECT_NE(ticked, before);
                },
                true);
            if (c.option) {
                // Stored gives "absent" for a setting that was never written, so a missing one
                // fails in the off round too, instead of counting as "0".
                EXPECT_EQ(Stored(c.option), ticked ? QStringLiteral("1") : QStringLiteral("0"));
            }
            if (c.running) {
                // Polls for up to 3 seconds while events are processed, as some switches, such as
                // the tab position, show only after later events. The off round passes as soon as
                // the check turns false.
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return c.running(window_.get(), Features()) == ticked; }, 3000));
            }
        }
    }
    // Takes the forced answer back. It is static state and would otherwise carry over into later
    // tests of the same process. The ASSERTs above sit in a lambda, so a failing one does not skip
    // this line.
    TTrayIcon::SetTrayAvailableForTesting(std::nullopt);
}

// Number boxes, radio buttons, text boxes and the new-tab list: changed, OK, stored as the
// store writes them, and taken by the running window.
TEST_F(OptionsDialogTest, NumbersChoicesTextsAndListItemsAreStoredAndApplied) {
    // `change` runs with its page already shown. `stored` is the text in the store, which can
    // differ in form from the window's value: "IE4" is stored where the window holds 1. An empty
    // `running` means that only the store is checked.
    struct Case {
        const char* name;
        Page page;
        std::function<void(TfrmOptions*)> change;
        const char* option;
        QString stored;
        std::function<bool(TfrmMain*)> running;
    };
    // The order of rows matters. "title limit" stores 12, so the dialog opens next with the limit
    // box ticked, and the single click of "no title limit" unticks it and stores 0.
    const Case cases[] = {
        {"title limit", Page::BrowserTabs, [](TfrmOptions* d) { Type(d->spnMaxTitle, "12"); },
         "LimitTitleLength", "12",
         [](TfrmMain* w) { return w->Settings().LimitTitleLength == 12; }},
        {"no title limit", Page::BrowserTabs, [](TfrmOptions* d) { Click(d->chkLimitTitles); },
         "LimitTitleLength", "0", [](TfrmMain* w) { return w->Settings().LimitTitleLength == 0; }},
        {"new action current", Page::NewTabs, [](TfrmOptions* d) { Click(d->radNewActionCurrent); },
         "NewAction", "1", [](TfrmMain* w) { return w->Settings().NewAction == 1; }},
        {"new action home", Page::NewTabs, [](TfrmOptions* d) { Click(d->radNewActionHome); },
         "NewAction", "2", [](TfrmMain* w) { return w->Settings().NewAction == 2; }},
        {"start blank", Page::Startup, [](TfrmOptions* d) { Click(d->rdoStartupBlank); },
         "StartupMode", "Blank", [](TfrmMain* w) { return w->Settings().StartupMode == "Blank"; }},
        {"start home", Page::Startup, [](TfrmOptions* d) { Click(d->rdoStartupHome); },
         "StartupMode", "Home", [](TfrmMain* w) { return w->Settings().StartupMode == "Home"; }},
        {"ctrl prefix",
         Page::DomainCompletion,
         [](TfrmOptions* d) { Type(d->edtCtrlPre, "www."); },
         "CtrlPre",
         "www.",
         {}},
        {"ctrl+shift suffix",
         Page::DomainCompletion,
         [](TfrmOptions* d) { Type(d->edtCtrlShiftPost, ".co.uk"); },
         "CtrlShiftPost",
         ".co.uk",
         {}},
        {"IE4 completion", Page::AddressBar, [](TfrmOptions* d) { Click(d->rdoIE4AC); },
         "AutoCompleteStyle", "IE4",
         [](TfrmMain* w) { return w->Settings().AutoCompleteStyle == 1; }},
        {"no completion", Page::AddressBar, [](TfrmOptions* d) { Click(d->rdoNoneAC); },
         "AutoCompleteStyle", "none",
         [](TfrmMain* w) { return w->Settings().AutoCompleteStyle == 0; }},
        {"standard colours", Page::TabColors, [](TfrmOptions* d) { Click(d->radColorStandard); },
         "TabColorScheme", "std",
         [](TfrmMain* w) { return w->pcPage()->InactiveTabColor() == SystemButtonFaceColor(); }},
        {"reversed colours", Page::TabColors, [](TfrmOptions* d) { Click(d->radColorReverse); },
         "TabColorScheme", "rev",
         [](TfrmMain* w) {
             // This scheme sets the font colour along with the tab colour, so both are compared.
             return w->pcPage()->InactiveTabColor() == SystemInactiveCaptionColor() &&
                    w->pcPage()->InactiveFontColor() == SystemHighlightTextColor();
         }},
        {"favorites in new tabs", Page::NewTabs,
         [](TfrmOptions* d) { ToggleItem(d->clbNewTabs, 0); }, "FavoritesNewWin", "1",
         [](TfrmMain* w) { return w->Settings().FavoritesNewWin; }},
        {"links in new tabs", Page::NewTabs, [](TfrmOptions* d) { ToggleItem(d->clbNewTabs, 3); },
         "LinksNewWin", "1", [](TfrmMain* w) { return w->Settings().LinksNewWin; }},
        {"aliases in new tabs", Page::NewTabs, [](TfrmOptions* d) { ToggleItem(d->clbNewTabs, 6); },
         "AliasesNewWin", "1", [](TfrmMain* w) { return w->Settings().AliasesNewWin; }},
        {"gesture size",
         Page::Gestures,
         [](TfrmOptions* d) {
             // Clicked only when unticked, since a click on a ticked box would turn gestures off.
             if (!d->chkUseMouseGestures->isChecked()) Click(d->chkUseMouseGestures);
             Type(d->GestureSpin, "45");
         },
         "GesturePixels",
         "45",
         {}},
    };
    // Neither start-up row chooses "Last", so "Blank" and "Home" can only come from the dialog.
    Options().SetStr(TCVStrOption::StartupMode, "Last");
    // ToggleItem flips whatever it finds. These three must start off for one toggle to give the
    // "1" that their rows expect.
    for (TCVBoolOption off :
         {TCVBoolOption::FavoritesNewWin, TCVBoolOption::LinksNewWin, TCVBoolOption::AliasesNewWin})
        Options().SetBool(off, false);
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithOptions(
            [&](TfrmOptions* d) {
                // The page comes first because Click asserts that its button is visible.
                ShowPage(d, c.page);
                c.change(d);
            },
            true);
        EXPECT_EQ(Stored(c.option), c.stored);
        if (c.running) {
            // No wait here, unlike in the check box test: the window must have taken the value by
            // the time WithOptions returns.
            EXPECT_TRUE(c.running(window_.get()));
        }
    }
}

// Cancel after changes on every page writes nothing at all; the dialog's after-work runs still.
TEST_F(OptionsDialogTest, CancelLeavesEveryFileAsItWas) {
    Open();
    // The popup list is read once a run (and seeded into the data folder the first time); the
    // after-work of the dialog reads it again.
    window_->Popups()->ReloadPopupList();
    // Taken after the window is open and the popup list is reloaded, so that files written by
    // those steps do not count as changes of the dialog.
    const auto before = Files();
    // Two empty snapshots would compare equal and prove nothing.
    ASSERT_FALSE(before.empty());
    WithOptions(
        [&](TfrmOptions* d) {
            // The edits cover check boxes, radio buttons, a text box and a check list, so that
            // each kind of control is seen to be dropped by Cancel.
            ClickOn(d, Page::General, d->chkCleanOnClose);
            ClickOn(d, Page::General, d->chkMinToTray);
            ClickOn(d, Page::BrowserTabs, d->chkOpenNewAtEnd);
            ClickOn(d, Page::TabColors, d->radColorStandard);
            ClickOn(d, Page::Startup, d->rdoStartupBlank);
            ShowPage(d, Page::DomainCompletion);
            Type(d->edtShiftPre, "changed");
            ShowPage(d, Page::DefaultBrowser);
            ToggleItem(d->clbDefaultBrowser, 1);
        },
        false);
    // Changed returns the paths that differ, so a failure names the files; an empty string means
    // same files, same bytes.
    EXPECT_EQ(Changed(before, Files()), "");
    // The running window must be untouched as well. Both switches have to be off when the window
    // opens, as the clicks above would have turned them on.
    EXPECT_FALSE(Tabs()->Switches().OpenNewAtEnd);
    EXPECT_FALSE(window_->TrayIcon()->MinimizeToTray());
}

// Values out of range open with the values the dialog can show; OK stores those.
TEST_F(OptionsDialogTest, StoredValuesOutOfRangeShowAsTheNearestValidChoice) {
    // Numbers go to the nearest end of their range (250 to 100, 3 to 20) or to the last choice (7
    // to 2). Unknown words fall to one fixed choice: "pink" to the reversed colours, "Sometimes"
    // to the start-up group, "IE9" to no completion.
    const std::pair<const char*, const char*> stored[] = {
        {"LimitTitleLength", "250"},  {"NewAction", "7"},           {"GesturePixels", "3"},
        {"TabColorScheme", "pink"},   {"StartupMode", "Sometimes"}, {"StartupKeeperGroup", "x.kgp"},
        {"AutoCompleteStyle", "IE9"}, {"VersionCheck", "5"}};
    // Written by name as raw text, before the window opens, because the dialog's own controls
    // could not produce such values.
    for (const auto& [name, value] : stored)
        ASSERT_TRUE(Options().WriteStrValue(QString::fromLatin1(name), QString::fromLatin1(value)));
    Open();
    WithOptions(
        [&](TfrmOptions* d) {
            EXPECT_TRUE(d->chkLimitTitles->isChecked());
            EXPECT_EQ(d->spnMaxTitle->value(), 100);
            EXPECT_TRUE(d->radNewActionHome->isChecked());
            EXPECT_EQ(d->GestureSpin->value(), 20);
            EXPECT_TRUE(d->radColorReverse->isChecked());
            EXPECT_TRUE(d->pnlCustomColors->isHidden());
            // With an unknown mode the group choice is selected and the stored group name still
            // fills its box.
            EXPECT_TRUE(d->rdoStartupAmbixGroup->isChecked());
            EXPECT_EQ(d->edtStartupAmbixGroup->text(), "x.kgp");
            EXPECT_TRUE(d->rdoNoneAC->isChecked());
            EXPECT_FALSE(d->chkVersionCheck->isChecked());
            // The start-up view is not valid: Blank instead, so that OK goes through.
            ClickOn(d, Page::Startup, d->rdoStartupBlank);
        },
        true);
    // OK writes the corrected values back although these controls were not touched, so the bad
    // text is gone from the store: 250 has become "100" and 5 has become "0".
    EXPECT_EQ(Stored("LimitTitleLength"), "100");
    EXPECT_EQ(Stored("NewAction"), "2");
    EXPECT_EQ(Stored("TabColorScheme"), "rev");
    EXPECT_EQ(Stored("VersionCheck"), "0");
}

// The title limit re-titles the open tabs at once.
TEST_F(OptionsDialogTest, TheTitleLimitRetitlesEveryTab) {
    SetHost("dms.example");
    Open();
    TBrowserTab* tab = OpenTab("http://a.example/");
    ASSERT_NE(EngineOf(tab), nullptr);
    EngineOf(tab)->scriptTitleChange("A rather long title for a page");
    // The tab the window starts with and the one opened here.
    ASSERT_EQ(Tabs()->Count(), 2);
    const int index = tab->PageIndex();
    // Waits for the long title to arrive first; otherwise the short caption checked at the end
    // could not be put down to the new limit.
    QTRY_VERIFY(window_->pcPage()->Caption(index).startsWith("A rather long"));
    WithOptions(
        [&](TfrmOptions* d) {
            ShowPage(d, Page::BrowserTabs);
            if (!d->chkLimitTitles->isChecked()) Click(d->chkLimitTitles);
            Type(d->spnMaxTitle, "6");
        },
        true);
    // The limit of 6 counts the space and not the dots: "A rath" is six characters, and "..." is
    // added after them.
    EXPECT_EQ(TCVPageControl::DisplayText(window_->pcPage()->Caption(index)), "A rath...");
}

// The custom colour chosen in the colour dialog shows in the preview and, after OK, paints the
// inactive tabs of the window's strip.
TEST_F(OptionsDialogTest, ACustomInactiveTabColourPaintsTheStrip) {
    const QColor green(0, 160, 0);
    SetHost("dms.example");
    Open();
    OpenTab("http://a.example/");
    WithOptions(
        [&](TfrmOptions* d) {
            ClickOn(d, Page::TabColors, d->radColorCustom);
            ASSERT_TRUE(d->pnlCustomColors->isVisible());
            // Set up before the click, because the click opens the colour dialog modally and does
            // not return until that dialog has been answered.
            testsupport::WhenModal<QColorDialog>(
                [&](QColorDialog* c) {
                    c->setCurrentColor(green);
                    c->accept();
                },
                {5000, 3000});
            Click(d->btnGetTabColor);
            EXPECT_EQ(d->CustomTabColor(), green);
            // The preview strip inside the dialog follows at once, before OK.
            EXPECT_EQ(d->pg->InactiveTabColor(), green);
        },
        true);
    EXPECT_EQ(Stored("TabColorScheme"), "custom");
    // The colour is stored as an integer in COLORREF form, so it is converted back before the
    // comparison.
    EXPECT_EQ(ColorFromColorRef(Options().GetInt(TCVIntOption::InactiveTabColor)), green);
    // The inactive tab is painted green.
    TCVPageControl* strip = window_->pcPage();
    // The index sum below needs exactly two tabs: 1 minus the active index gives 1 for 0 and 0 for
    // 1, the inactive tab either way.
    ASSERT_EQ(strip->TabCount(), 2);
    const QImage shot = strip->grab().toImage();
    const QRect tabRect = strip->TabRect(1 - strip->ActiveTabIndex());
    int greenPixels = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. The
    // grabbed image can have more pixels than the strip has units on a scaled screen, so positions
    // are scaled: with a strip 400 wide and an image 800 wide, x = 10 reads pixel 20.
    for (int y = tabRect.top(); y <= tabRect.bottom(); ++y)
        for (int x = tabRect.left(); x <= tabRect.right(); ++x)
            if (QColor(shot.pixel(x * shot.width() / strip->width(),
                                  y * shot.height() / strip->height())) == green)
                ++greenPixels;
    // A third is enough, since the caption and other drawing cover part of the tab and only exact
    // matches count. A tab of 90 by 24 has 2160 points and needs more than 720 green ones.
    EXPECT_GT(greenPixels, tabRect.width() * tabRect.height() / 3);
}

// The address item of the new-tab list and the Address Bar page's box are one setting.
TEST_F(OptionsDialogTest, TheAddressItemAndTheAddressBarBoxFollowEachOther) {
    Open();
    WithOptions(
        [&](TfrmOptions* d) {
            // Can be read while its page is hidden; only clicking needs the page shown.
            const bool before = d->chkAddressNewWin->isChecked();
            ShowPage(d, Page::NewTabs);
            // Row 4 is the address item. If the box starts unticked, this toggle ticks both; the
            // click on the box below then unticks both, so the item is back at `before`. Starting
            // ticked gives the mirror image.
            ToggleItem(d->clbNewTabs, 4);
            EXPECT_EQ(d->chkAddressNewWin->isChecked(), !before);
            ClickOn(d, Page::AddressBar, d->chkAddressNewWin);
            // The other direction, from box to item. All of this happens within one open dialog,
            // so the two follow each other without OK, and the Cancel afterwards drops it.
            EXPECT_EQ(d->clbNewTabs->item(4)->checkState() == Qt::Checked, before);
        },
        false);
}

}  // namespace
