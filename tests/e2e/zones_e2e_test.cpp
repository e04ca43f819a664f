// Security zones on the real engine: a site put into Restricted sites from the Security menu
// runs no script, the Internet zone's cookie rules keep cookies out of the store or let them
// in, and the cookie report lists the cookies a page set and deletes them. A Restricted site
// stays restricted however its host is spelt, inside a frame of an allowed page and behind a
// blob: address it made.
//
// The fixture server answers for any name under ".test" (the test program maps those names to
// 127.0.0.1): such a name is a site of the Internet zone, while the DMS on 127.0.0.1 is of the
// Local intranet.

#include "e2e/page_commands_fixture.h"

#include <QTreeWidget>

#include "platform/registry/registry_store.h"
#include "platform/zones/cookie_mirror.h"
#include "platform/zones/zone_manager.h"
#include "privacy/cookie_viewer.h"
#include "privacy/security_dialogs.h"
#include "support/modal_dialogs.h"

namespace {

using pagecommandstest::PageCommandsE2eTest;

class ZonesE2eTest : public PageCommandsE2eTest {
protected:
    void SetUp() override {
        PageCommandsE2eTest::SetUp();
        if (HasFatalFailure()) return;
        server_.serve("/marker", R"(<html><head><title>Marker</title></head><body>
            <p>Without script the title stays.</p><script>document.title = 'Scripted';</script>
            </body></html>)");
        // Sets a lasting and a session cookie, then tells what the page can read back.
        server_.serve("/setcookie", R"(<html><head><title>Setting</title></head><body><script>
            document.cookie = 'jar=full; max-age=3600; path=/';
            document.cookie = 'crumb=session; path=/';
            document.title = 'Set:' + document.cookie;
            </script></body></html>)");
    }
    void TearDown() override {
        // The zone data lives in the store of this test's home; the engine's cookies are
        // shared by the whole test program, so the site's cookies go.
        ClearSiteCookies();
        PageCommandsE2eTest::TearDown();
    }

    QString SitePage(const char* path) const {
        return QStringLiteral("http://zones.test:%1%2").arg(server_.port()).arg(path);
    }
    QList<QNetworkCookie> SiteCookies() const {
        QList<QNetworkCookie> found;
        for (const QNetworkCookie& c : platform::CookieMirror::instance().Cookies())
            if (c.domain().contains(QLatin1String("zones.test"))) found << c;
        return found;
    }
    void ClearSiteCookies() {
        bool done = false;
        platform::CookieMirror::instance().Delete(SiteCookies(), [&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    // Shows the site page in the active tab and waits until it has loaded.
    void ShowSite(const char* path) {
        ActiveTab()->NavigateTab(SitePage(path));
        PC_WAIT(ActiveUrl() == SitePage(path) && ActiveTab()->LoadState() == TLoadState::Complete &&
                    !ActiveTab()->IsLoading(),
                20000);
    }
    QString Title() const { return ActiveTab()->TitleText(); }
    // The cookies the engine keeps for the host, however its address spells it.
    static QList<QNetworkCookie> HostCookies(const QString& host) {
        QList<QNetworkCookie> found;
        const QString wanted = platform::CanonicalHost(host);
        for (const QNetworkCookie& c : platform::CookieMirror::instance().Cookies()) {
            const QString domain = c.domain().startsWith(u'.') ? c.domain().mid(1) : c.domain();
            if (platform::CanonicalHost(domain) == wanted) found << c;
        }
        return found;
    }
    void ClearHostCookies(const QString& host) {
        bool done = false;
        platform::CookieMirror::instance().Delete(HostCookies(host), [&] { done = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    }
    // Shows `address` in the active tab, in whatever spelling the engine then shows it, and waits
    // until its page has loaded; the page shown before has an address that ends otherwise.
    void ShowSpelt(const QString& address) {
        const QString end = address.mid(address.lastIndexOf(u'/'));
        ActiveTab()->NavigateTab(address);
        PC_WAIT(ActiveUrl().endsWith(end) && ActiveTab()->LoadState() == TLoadState::Complete &&
                    !ActiveTab()->IsLoading(),
                20000);
    }
    QString ZonePanelText() const {
        return window_->Bars()->StatusBar()->PanelAt(TStatusBar::ZonePanel)->Text();
    }
    // The Security menu's own button; this edition hides it, so it is shown first as an edition
    // with the whole command set shows it.
    void ClickSecurityItem(const QStringList& path) {
        QToolButton* button = ToolButton("tbMenuSecurity");
        ASSERT_NE(button, nullptr);
        button->show();
        ClickMenuItem("tbMenuSecurity", path);
    }
    // Chooses the rule's last choice (Disable) or first (Enable) in the privacy settings, the
    // way a person does with the keyboard, and clicks OK.
    void SetCookieRules(bool allow) {
        testsupport::WhenModal<PrivacySettingsDialog>(
            [allow](PrivacySettingsDialog* dialog) {
                for (TZoneRule rule : {TZoneRule::Cookies, TZoneRule::SessionCookies}) {
                    auto* box = dialog->findChild<QComboBox*>(ZoneRulesDialog::RuleBoxName(rule));
                    ASSERT_NE(box, nullptr);
                    box->setFocus();
                    QTest::keyClick(box, allow ? Qt::Key_Home : Qt::Key_End);
                }
                auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOK"));
                ASSERT_NE(ok, nullptr);
                QTest::mouseClick(ok, Qt::LeftButton);
            },
            {5000, 2000});
        ClickSecurityItem({"pmSecurityPrivacy"});
    }
};

TEST_F(ZonesE2eTest, ASitePutIntoRestrictedSitesRunsNoScriptUntilItIsTakenOutAgain) {
    ASSERT_TRUE(OpenWindowOn("/p1"));
    EXPECT_EQ(ZonePanelText(), QStringLiteral("Local intranet"));
    ShowSite("/marker");
    PC_WAIT_EQ(Title(), QStringLiteral("Scripted"), 10000);
    EXPECT_EQ(ActiveTab()->Zone(), 3);
    EXPECT_EQ(ZonePanelText(), QStringLiteral("Internet"));

    ClickSecurityItem({"pmSecurityAddRestricted"});
    PC_WAIT_EQ(ZonePanelText(), QStringLiteral("Restricted sites"), 5000);
    EXPECT_EQ(ActiveTab()->Zone(), 4);
    EXPECT_EQ(window_->Bars()->StatusBar()->PanelAt(TStatusBar::ZonePanel)->ImageIndex(), 4);

    // Loaded again, the page's script does not run.
    ActiveTab()->NavigateTab(page("/p2"));
    PC_WAIT(ActiveUrl() == page("/p2") && ActiveTab()->LoadState() == TLoadState::Complete, 20000);
    ShowSite("/marker");
    EXPECT_EQ(Title(), QStringLiteral("Marker"));
    // The DMS of the Local intranet still runs its scripts.
    server_.serve("/dmsscript", R"(<html><head><title>DMS</title></head><body><script>
        document.title = 'DMS scripted';</script></body></html>)");
    ActiveTab()->NavigateTab(page("/dmsscript"));
    PC_WAIT_EQ(Title(), QStringLiteral("DMS scripted"), 20000);

    // Taken out by the menu's remove item, the site is of the Internet again.
    ShowSite("/marker");
    ClickSecurityItem({"pmSecurityRemove"});
    PC_WAIT_EQ(ZonePanelText(), QStringLiteral("Internet"), 5000);
    ActiveTab()->NavigateTab(page("/p2"));
    PC_WAIT(ActiveUrl() == page("/p2") && ActiveTab()->LoadState() == TLoadState::Complete, 20000);
    ShowSite("/marker");
    PC_WAIT_EQ(Title(), QStringLiteral("Scripted"), 10000);
}

TEST_F(ZonesE2eTest, InternetZoneScriptingSetToDisableFromTheMenuStopsScripts) {
    ASSERT_TRUE(OpenWindowOn("/p1"));
    ShowSite("/marker");
    PC_WAIT_EQ(Title(), QStringLiteral("Scripted"), 10000);
    ClickSecurityItem({"pmSecurityScripting", "pmSecurityScriptingDisallow"});
    ShowSite("/setcookie");
    ShowSite("/marker");
    EXPECT_EQ(Title(), QStringLiteral("Marker"));
    ClickSecurityItem({"pmSecurityScripting", "pmSecurityScriptingAllow"});
    ShowSite("/setcookie");
    ShowSite("/marker");
    PC_WAIT_EQ(Title(), QStringLiteral("Scripted"), 10000);
}

TEST_F(ZonesE2eTest, InternetZoneCookiesSetToDisableLeaveTheStoreEmptyAndEnableKeepsThem) {
    ASSERT_TRUE(OpenWindowOn("/p1"));
    ClearSiteCookies();
    SetCookieRules(false);
    if (HasFatalFailure()) return;
    ShowSite("/setcookie");
    PC_WAIT(Title().startsWith(QLatin1String("Set:")), 10000);
    EXPECT_EQ(Title(), QStringLiteral("Set:"));
    // The page is told it lost cookies.
    PC_WAIT(ActiveTab()->PrivacyImpacted(), 5000);
    EXPECT_TRUE(SiteCookies().isEmpty());

    SetCookieRules(true);
    if (HasFatalFailure()) return;
    ActiveTab()->NavigateTab(page("/p2"));
    PC_WAIT(ActiveUrl() == page("/p2") && ActiveTab()->LoadState() == TLoadState::Complete, 20000);
    ShowSite("/setcookie");
    PC_WAIT(Title().startsWith(QLatin1String("Set:")), 10000);
    EXPECT_TRUE(Title().contains(QLatin1String("jar=full")));
    EXPECT_TRUE(Title().contains(QLatin1String("crumb=session")));
    PC_WAIT(SiteCookies().size() == 2, 5000);
    EXPECT_FALSE(ActiveTab()->PrivacyImpacted());
}

TEST_F(ZonesE2eTest, TheCookieReportListsTheCookiesThePageSetAndDeletesThem) {
    ASSERT_TRUE(OpenWindowOn("/p1"));
    ShowSite("/setcookie");
    PC_WAIT(Title().contains(QLatin1String("jar=full")), 10000);
    PC_WAIT(SiteCookies().size() == 2, 5000);

    QStringList shown;
    QStringList afterDelete = {QStringLiteral("not read")};
    testsupport::WhenModal<TCookieInfo>(
        [&](TCookieInfo* dialog) {
            shown = dialog->Rows();
            auto* clearAll = dialog->findChild<QPushButton*>(QStringLiteral("ClearAllButton"));
            ASSERT_NE(clearAll, nullptr);
            QTest::mouseClick(clearAll, Qt::LeftButton);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return dialog->Rows().isEmpty() && clearAll->isEnabled(); }, 10000));
            afterDelete = dialog->Rows();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                              Qt::LeftButton);
        },
        {5000, 2000});
    ClickSecurityItem({"pmSecurityCookiesReport"});
    PC_WAIT(!shown.isEmpty(), 10000);
    shown.sort();
    EXPECT_EQ(shown, QStringList({"crumb=session", "jar=full"}));
    EXPECT_TRUE(afterDelete.isEmpty()) << afterDelete.join(u'|').toStdString();
    EXPECT_TRUE(SiteCookies().isEmpty());
    // The page reads none back either.
    ActiveTab()->NavigateTab(SitePage("/marker"));
    PC_WAIT(ActiveUrl() == SitePage("/marker") && ActiveTab()->LoadState() == TLoadState::Complete,
            20000);
    server_.serve("/readcookie", R"(<html><head><title>Read</title></head><body><script>
        document.title = 'Read:' + document.cookie;</script></body></html>)");
    ShowSite("/readcookie");
    PC_WAIT(Title().startsWith(QLatin1String("Read:")), 10000);
    EXPECT_EQ(Title(), QStringLiteral("Read:"));
}

TEST_F(ZonesE2eTest, ThePrivacyReportListsWhatThePageLoaded) {
    server_.serve(
        "/withimage",
        QStringLiteral(
            "<html><head><title>Image</title></head><body><img src='http://127.0.0.1:%1/pic.png'>"
            "</body></html>")
            .arg(server_.port()));
    ASSERT_TRUE(OpenWindowOn("/p1"));
    ShowSite("/withimage");
    QStringList listed;
    testsupport::WhenModal<PrivacyReportDialog>(
        [&](PrivacyReportDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("lvPrivacyRecords"));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed << list->topLevelItem(i)->text(0);
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("btnClose")),
                              Qt::LeftButton);
        },
        {5000, 2000});
    ClickSecurityItem({"pmSecurityPrivacyReport"});
    PC_WAIT(!listed.isEmpty(), 10000);
    // The page first, then what it loaded, also from another site.
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_EQ(listed.first(), SitePage("/withimage"));
    EXPECT_TRUE(listed.contains(QStringLiteral("http://127.0.0.1:%1/pic.png").arg(server_.port())))
        << listed.join(u'|').toStdString();
}

// A site mapping and an address may spell one host in several ways: a trailing dot, an IPv4
// address written short, as one number or as IPv6. Each reaches a page that runs script and
// sets cookies while its site is of no zone; once the mapping puts it into Restricted sites,
// none of them runs script or keeps a cookie.
TEST_F(ZonesE2eTest, ARestrictedSiteRunsNoScriptAndKeepsNoCookieByAnySpellingOfItsHost) {
    testsupport::FixtureServer second{QHostAddress(QStringLiteral("127.0.0.2"))};
    ASSERT_NE(second.port(), 0);
    const QByteArray spelt = R"(<html><head><title>Spelt</title></head><body><script>
        document.cookie = 'script=1; max-age=3600; path=/';
        document.title = 'Scripted';</script></body></html>)";
    for (testsupport::FixtureServer* server : {&server_, &second}) {
        for (const char* path : {"/spelt", "/spelt?again"})
            server->serveWithHeaders(path, spelt, "text/html; charset=utf-8",
                                     "Cache-Control: no-store\r\nSet-Cookie: header=1; "
                                     "Max-Age=3600; Path=/");
    }
    const QString first = QString::number(server_.port());
    const QString other = QString::number(second.port());
    const struct {
        const char* key;  // the host as the mapping stores it
        const char* scheme;
        QString address;
    } cases[] = {
        {"evil.test", "http", "http://evil.test.:" + first + "/spelt"},
        {"localhost", "http", "http://localhost.:" + first + "/spelt"},
        {"127.0.0.2", "http", "http://[::ffff:127.0.0.2]:" + other + "/spelt"},
        {"127.2", "http", "http://127.0.0.2:" + other + "/spelt"},
        {"2130706434", "*", "http://2130706434:" + other + "/spelt"},
        {"bad.test.", "http", "http://bad.test:" + first + "/spelt"},
    };
    ASSERT_TRUE(OpenWindowOn("/p1"));
    platform::RegistryStore& store = platform::RegistryStore::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const QString host = QUrl(c.address).host();
        ClearHostCookies(host);
        ShowSpelt(c.address);
        PC_WAIT_EQ(Title(), QStringLiteral("Scripted"), 10000);
        PC_WAIT(HostCookies(host).size() == 2, 5000);
        ClearHostCookies(host);

        // Another program puts the site into Restricted sites, spelt its own way.
        const QString key = platform::ZoneMapDomainsKey() + u'\\' + QLatin1String(c.key);
        ASSERT_TRUE(store.setValue(platform::Hive::CurrentUser, key, QLatin1String(c.scheme),
                                   platform::RegValue::fromDWord(4)));
        ShowSpelt(c.address + QStringLiteral("?again"));
        EXPECT_EQ(ActiveTab()->Zone(), 4) << ActiveUrl().toStdString();
        EXPECT_EQ(Title(), QStringLiteral("Spelt"));
        // The page's cookie is refused, and the page told so.
        PC_WAIT(ActiveTab()->PrivacyImpacted(), 5000);
        EXPECT_TRUE(HostCookies(host).isEmpty());
        ASSERT_TRUE(store.deleteKey(platform::Hive::CurrentUser, key));
    }
}

// An allowed page may hold a frame of a Restricted site and use a script of it: the frame gets
// no document and the script is not fetched, while the page's own script runs. Scripts that run
// tell the server so with a request that is answered before the page's load event.
TEST_F(ZonesE2eTest, AFrameOrScriptOfARestrictedSiteInAnAllowedPageDoesNotRun) {
    const QString evil = QStringLiteral("http://evil.test:%1").arg(server_.port());
    server_.serve("/framehost", QStringLiteral(R"(<html><head><title>Host</title>
        <script src="%1/evil.js"></script></head><body>
        <iframe src="%1/framed"></iframe><script>
        addEventListener('load', function () { document.title = 'Hosted'; });
        </script></body></html>)")
                                    .arg(evil));
    server_.serve("/framed", R"(<html><body><script>
        localStorage.setItem('framed', 'ran');
        var x = new XMLHttpRequest(); x.open('GET', '/ran-framed', false); x.send();
        </script></body></html>)");
    server_.serve("/evil.js",
                  "var x = new XMLHttpRequest(); x.open('GET', '/ran-script', false); x.send();",
                  "text/javascript");
    server_.serve("/ran-framed", "ran");
    server_.serve("/ran-script", "ran");
    const QStringList evilPaths = {"/evil.js", "/framed", "/ran-framed", "/ran-script"};
    const auto requestedSince = [this](qsizetype from) { return server_.requests().mid(from); };

    ASSERT_TRUE(OpenWindowOn("/p1"));
    qsizetype from = server_.requests().size();
    ActiveTab()->NavigateTab(page("/framehost"));
    PC_WAIT_EQ(Title(), QStringLiteral("Hosted"), 20000);
    for (const QString& path : evilPaths)
        EXPECT_TRUE(requestedSince(from).contains(path)) << path.toStdString();

    ASSERT_EQ(platform::ZoneManager::instance().SetZoneMapping(4, "http://evil.test"), 0);
    ActiveTab()->NavigateTab(page("/p2"));
    PC_WAIT(ActiveUrl() == page("/p2") && ActiveTab()->LoadState() == TLoadState::Complete, 20000);
    from = server_.requests().size();
    ActiveTab()->NavigateTab(page("/framehost"));
    PC_WAIT_EQ(Title(), QStringLiteral("Hosted"), 20000);
    EXPECT_TRUE(requestedSince(from).contains(QStringLiteral("/framehost")));
    for (const QString& path : evilPaths)
        EXPECT_FALSE(requestedSince(from).contains(path)) << path.toStdString();
    EXPECT_EQ(ActiveTab()->Zone(), 1);
}

// A blob: address belongs to the site that made it: opened as a page of its own, a blob of a
// Restricted site runs no script, as the site's pages do not.
TEST_F(ZonesE2eTest, ABlobAddressOfARestrictedSiteOpenedAsAPageRunsNoScript) {
    server_.serve("/blobmaker", R"html(<html><head><title>Maker</title></head>
        <body style="margin:0"><button id="b" style="width:100%;height:100vh">open</button><script>
        var blob = new Blob(["<html><head><title>Blob</title></head><body><script>" +
                             "document.title = 'Blob scripted';<" + "/script></body></html>"],
                            {type: 'text/html'});
        var url = URL.createObjectURL(blob);
        document.getElementById('b').addEventListener('click', function () {
          window.open(url, '_blank');
        });
        addEventListener('load', function () { document.title = 'Ready'; });
        </script></body></html>)html");
    const QString maker = QStringLiteral("http://evil.test:%1/blobmaker").arg(server_.port());
    ASSERT_TRUE(OpenWindowOn("/p1"));
    TTabManager* tabs = window_->Tabs();
    ActiveTab()->NavigateTab(maker);
    PC_WAIT_EQ(Title(), QStringLiteral("Ready"), 20000);
    TBrowserTab* makerTab = ActiveTab();

    // The user's click on the maker opens its blob in a new tab.
    const auto openBlob = [&]() -> TBrowserTab* {
        tabs->ActivateTab(makerTab);
        QSignalSpy created(tabs, &TTabManager::tabCreated);
        QWidget* view = makerTab->Browser()->Engine()->widget();
        QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
        if (!QTest::qWaitFor([&] { return surface->isVisible(); }, 5000)) return nullptr;
        for (int attempt = 0; attempt < 10 && created.isEmpty(); ++attempt) {
            QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
            created.wait(2000);
        }
        if (created.isEmpty()) return nullptr;
        auto* tab = created.first().first().value<TBrowserTab*>();
        const bool loaded = QTest::qWaitFor(
            [&] {
                return tab->CurrentURL().startsWith(QLatin1String("blob:")) &&
                       tab->LoadState() == TLoadState::Complete && !tab->IsLoading();
            },
            20000);
        return loaded ? tab : nullptr;
    };
    TBrowserTab* allowed = openBlob();
    ASSERT_NE(allowed, nullptr);
    EXPECT_TRUE(allowed->CurrentURL().startsWith("blob:" + maker.left(maker.lastIndexOf(u'/'))))
        << allowed->CurrentURL().toStdString();
    PC_WAIT_EQ(allowed->TitleText(), QStringLiteral("Blob scripted"), 10000);
    EXPECT_EQ(allowed->Zone(), 3);

    // Put into Restricted sites, the maker's page (already shown, its script still running)
    // opens the same blob again.
    ASSERT_EQ(platform::ZoneManager::instance().SetZoneMapping(4, "http://evil.test"), 0);
    TBrowserTab* restricted = openBlob();
    ASSERT_NE(restricted, nullptr);
    EXPECT_EQ(restricted->Zone(), 4);
    EXPECT_EQ(restricted->TitleText(), QStringLiteral("Blob"));
}

}  // namespace
