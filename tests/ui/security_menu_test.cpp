// The Security menu as it opens for the active tab's zone, and the zone panel of the status bar.

#include "app/window_features.h"
#include "ui/main_window_fixture.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include <QAction>
#include <QMenu>

#include "platform/zones/zone_manager.h"
#include "privacy/security_commands.h"
#include "ui/bars/bars.h"

using namespace mainwindowtest;

namespace {

// Each test opens the window in SetUp, brings a page to the front with ShowPage, opens the menu
// and only then reads items, captions and the status bar. The order matters: QMenu emits
// aboutToShow on popup, so what is read belongs to the page that was current at that moment.
class SecurityMenuTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetHost("dms.intranet");
        Open();
    }
    // Gives null when no action has this object name; the tests dereference it directly, so the
    // name must match exactly.
    QAction* Item(const char* name) const { return window_->findChild<QAction*>(name); }
    QMenu* Submenu(const char* name) const { return window_->Bars()->menu(name); }
    // Opens the Security menu as its button would, and closes it again.
    void OpenSecurityMenu() {
        QMenu* menu = window_->Bars()->menu("pmSecurity");
        ASSERT_NE(menu, nullptr);
        // popup returns at once, whereas exec would block the test in the menu's own loop.
        menu->popup(window_->mapToGlobal(QPoint(20, 20)));
        // The ASSERT macros return from the function they stand in, which is why this helper is
        // void. A failure ends the helper, but the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        menu->close();
    }
    void ShowPage(const QString& url) {
        TBrowserTab* tab = OpenTab(url);
        // Runs the event loop until the tab reports the address, so the zone is not read from the
        // page shown before.
        QTRY_COMPARE(tab->CurrentURL(), url);
    }
    // Keeps the menu's own order, so comparing with a list also checks the positions of the items.
    QStringList VisibleItems() const {
        QStringList names;
        for (QAction* a : window_->Bars()->menu("pmSecurity")->actions()) {
            // An action's visibility is its own flag, still readable after the menu has been
            // closed.
            if (a->isSeparator() || !a->isVisible()) continue;
            // An entry that opens a submenu goes by the submenu's name: the Scripting entry is
            // listed as pmSecurityScripting.
            names << (a->menu() ? a->menu()->objectName() : a->objectName());
        }
        return names;
    }
    QString ZonePanel() const {
        return window_->Bars()->StatusBar()->PanelAt(TStatusBar::ZonePanel)->Text();
    }
};

TEST_F(SecurityMenuTest, TheMenuShowsWhatTheActivePagesZoneAllows) {
    TIEZoneMgr& zones = AppFeatures(*window_).Security()->Zones();
    // Zone 2 is the one shown as "Trusted sites" below. The site has to be in it before its page
    // is opened.
    ASSERT_EQ(zones.AddSiteToZone("https://trusted.example/", 2), 0);
    const QStringList always = {"pmSecuritySettings", "pmSecurityPrivacy",
                                "pmSecurityPrivacyReport", "pmSecurityCookiesReport",
                                "pmSecurityPrivacyScanner"};
    // A site in the Internet zone can be added to three zones and has rule submenus; a trusted or
    // intranet site can only be removed; a local file gets neither. The dotless host intranetbox
    // counts as intranet without having been added here.
    const struct {
        const char* url;
        const char* zoneName;
        QStringList items;
    } cases[] = {
        {"http://www.example.com/page", "Internet",
         QStringList{"pmSecurityCurrent", "pmSecurityAddIntra", "pmSecurityAddRestricted",
                     "pmSecurityAddTrusted", "pmSecurityScripting", "pmSecurityActiveX"} +
             always},
        {"https://trusted.example/x", "Trusted sites",
         QStringList{"pmSecurityCurrent", "pmSecurityRemove"} + always},
        {"http://intranetbox/", "Local intranet",
         QStringList{"pmSecurityCurrent", "pmSecurityRemove"} + always},
        {"file:///tmp/page.html", "My Computer", QStringList{"pmSecurityCurrent"} + always},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ShowPage(QString::fromLatin1(c.url));
        OpenSecurityMenu();
        EXPECT_EQ(VisibleItems(), c.items);
        EXPECT_EQ(Item("pmSecurityCurrent")->text(),
                  QStringLiteral("Current Zone: %1").arg(c.zoneName));
        EXPECT_EQ(ZonePanel(), QString::fromLatin1(c.zoneName));
    }
    // The Remove caption carries the zone of the current site, so it is checked on a trusted page,
    // and the Add captions on an Internet page, where they are visible.
    ShowPage("https://trusted.example/y");
    OpenSecurityMenu();
    EXPECT_EQ(Item("pmSecurityRemove")->text(), "Remove from Trusted sites zone");
    EXPECT_EQ(Item("pmSecurityRemove")->statusTip(),
              "Removes this site from the Trusted sites zone");
    ShowPage("http://www.example.com/");
    OpenSecurityMenu();
    EXPECT_EQ(Item("pmSecurityAddRestricted")->text(), "Add to Restricted sites zone");
    EXPECT_EQ(Item("pmSecurityAddIntra")->statusTip(), "Adds this site to the Local intranet zone");
}

TEST_F(SecurityMenuTest, RuleCaptionsAndMarksShowTheStoredChoiceAndAClickStoresAnother) {
    // A custom value shows as Enable.
    ASSERT_TRUE(platform::RegistryStore::instance().setValue(
        platform::Hive::CurrentUser, platform::ZoneKey(3), "1400",
        platform::RegValue::fromDWord(0x10000)));
    // This page is in the Internet zone, whose rules are the ones under ZoneKey(3), where the
    // value above was written.
    ShowPage("http://www.example.com/");
    OpenSecurityMenu();
    EXPECT_EQ(Submenu("pmSecurityScripting")->title(), "Scripting - Enable");
    EXPECT_TRUE(Item("pmSecurityScriptingAllow")->isChecked());

    // Chosen with a click in the submenu.
    QMenu* security = window_->Bars()->menu("pmSecurity");
    // OpenSecurityMenu would close the menu again, and the click needs it on the screen.
    security->popup(window_->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(security));
    testsupport::ClickInMenu(security, {"pmSecurityActiveX", "pmSecurityActiveXQuery"});
    QTRY_VERIFY(!security->isVisible());
    EXPECT_EQ(AppFeatures(*window_).Security()->Zones().GetRuleChoice(TZoneRule::ActiveX), zcQuery);
    OpenSecurityMenu();
    EXPECT_EQ(Submenu("pmSecurityActiveX")->title(), "ActiveX - Prompt");
    EXPECT_TRUE(Item("pmSecurityActiveXQuery")->isChecked());
    // The click on Prompt has to reach the store: zcQuery becomes the number 1 in value "1200" of
    // zone 3.
    EXPECT_EQ(platform::RegistryStore::instance()
                  .value(platform::Hive::CurrentUser, platform::ZoneKey(3), "1200")
                  ->number,
              1u);
}

}  // namespace
