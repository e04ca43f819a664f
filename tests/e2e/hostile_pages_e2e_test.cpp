// Pages of another site on the real engine: the DMS is served on 127.0.0.1, the foreign site is
// the same fixture server reached as "localhost" (another origin and another site).

#include "blocking/popup_policy.h"
#include "browser/keeper_browser.h"
#include "core/options.h"
#include "e2e/window_fixture.h"
#include "platform/engine/browser_engine.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/tab_manager.h"
#include "ui/downloads.h"
#include "ui/main_window.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

class HostilePagesE2eTest : public e2etest::WindowE2eTest {
protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        if (HasFatalFailure()) return;
        server_.serve("/", R"(<html><head><title>DMS</title></head><body>DMS<script>
              window.addEventListener('load', function () { window.external.userloggedon(); });
            </script></body></html>)");
        // 500 windows at once: as soon as the page has loaded, or when its button is first
        // clicked ("?click"). The title tells how many of them window.open gave the page.
        const QString storm = QStringLiteral(R"html(<html><head><title>Storm</title></head>
            <body style="margin:0"><button id="b" style="width:100%;height:100vh">go</button>
            <script>
              var ran = false;
              function storm() {
                if (ran) return;
                ran = true;
                var got = 0;
                for (var i = 0; i < 500; ++i) if (window.open('/child?' + i, '_blank')) ++got;
                document.title = 'Storm done ' + got;
              }
              if (location.search === '?click') {
                document.getElementById('b').addEventListener('click', storm);
                window.addEventListener('load', function () { document.title = 'Ready'; });
              } else {
                window.addEventListener('load', storm);
              }
            </script></body></html>)html");
        server_.serve("/storm", storm);
        server_.serve("/storm?click", storm);
        // A storm that never ends: 20 windows every turn of the page's event loop.
        server_.serve("/endless", R"html(<html><head><title>Endless</title></head><body><script>
              var got = 0;
              setInterval(function () {
                for (var i = 0; i < 20; ++i) if (window.open('/child', '_blank')) ++got;
                document.title = 'Endless ' + got;
              }, 0);
            </script></body></html>)html");
        server_.serve("/child", "<html><head><title>Child</title></head><body>c</body></html>");
        // Tells the server it is about to spin (the request completes first), then spins for
        // longer than the test needs (not for ever: its process would be of no use afterwards
        // to the site's later pages in this test program).
        server_.serve("/spin", R"html(<html><head><title>Spin</title></head><body><script>
              window.addEventListener('load', function () {
                setTimeout(function () {
                  var x = new XMLHttpRequest();
                  x.open('GET', '/spinning', false);
                  x.send();
                  var end = Date.now() + 8000;
                  while (Date.now() < end) {}
                }, 0);
              });
            </script></body></html>)html");
        server_.serve("/spinning", "spinning");
        server_.serve("/ping", R"html(<html><head><title>Ping</title></head><body><script>
              document.title = 'Pong';
            </script></body></html>)html");
        options_->SetBool(TCVBoolOption::PopupKeeperNotify, false);
    }
};

TEST_F(HostilePagesE2eTest, AForeignPagesStormOpensAWindowOnlyForTheUsersClick) {
    // The user's click lets the page open one window: the first window.open uses it up.
    const struct {
        const char* name;
        const char* path;
        bool click;
        int opened;
    } cases[] = {
        {"without a click", "/storm", false, 0},
        {"with a click", "/storm?click", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTabManager* tabs = OpenWindowOnDms();
        ASSERT_FALSE(HasFatalFailure());
        tabs->OpenAddress(foreign(c.path), true);
        TBrowserTab* stormTab = tabs->ActiveTab();
        ASSERT_NE(stormTab, tabs->HomeTab());
        QSignalSpy created(tabs, &TTabManager::tabCreated);
        const auto childRequests = [this] {
            return server_.requests().filter(QStringLiteral("/child")).size();
        };
        const qsizetype childrenBefore = childRequests();
        if (c.click) {
            (void)QTest::qWaitFor([&] { return stormTab->TitleText() == QLatin1String("Ready"); },
                                  30000);
            ASSERT_EQ(stormTab->TitleText(), QStringLiteral("Ready"));
            // A busy machine may drop a click that comes before the page takes input: click
            // until the storm has run.
            QWidget* view = stormTab->Browser()->Engine()->widget();
            QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
            ASSERT_TRUE(QTest::qWaitFor([&] { return surface->isVisible(); }, 5000));
            for (int attempt = 0;
                 attempt < 20 && !stormTab->TitleText().startsWith(QLatin1String("Storm done"));
                 ++attempt) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
                (void)QTest::qWaitFor(
                    [&] { return stormTab->TitleText().startsWith(QLatin1String("Storm done")); },
                    1000);
            }
        }
        const QString done = QStringLiteral("Storm done %1").arg(c.opened);
        (void)QTest::qWaitFor([&] { return stormTab->TitleText() == done; }, 60000);
        EXPECT_EQ(stormTab->TitleText(), done) << stormTab->TitleText().toStdString();
        // Every refused window is counted as a blocked popup.
        (void)QTest::qWaitFor(
            [&] { return window_->Popups()->PopupsBlockedThisRun() == 500 - c.opened; }, 30000);
        EXPECT_EQ(window_->Popups()->PopupsBlockedThisRun(), 500 - c.opened);
        (void)QTest::qWaitFor([&] { return created.count() == c.opened; }, 30000);
        EXPECT_EQ(created.count(), c.opened);
        EXPECT_EQ(tabs->Count(), 2 + c.opened);
        // Nothing the page asked for remains waiting to come.
        (void)QTest::qWaitFor([&] { return childRequests() - childrenBefore == c.opened; }, 30000);
        EXPECT_EQ(childRequests() - childrenBefore, c.opened);
        window_.reset();
    }
}

// DMS pages keep their freedom, even a window that opens another as its first act, before the
// engine has heard whose page it shows.
TEST_F(HostilePagesE2eTest, ADmsWindowOpenedWithoutAClickMayOpenAnotherAtOnce) {
    server_.serve("/opener", R"html(<html><head><title>Opener</title></head><body><script>
          window.addEventListener('load', function () { window.open('/eager', '_blank'); });
        </script></body></html>)html");
    server_.serve("/eager", R"html(<html><head><title>Eager</title><script>
          window.open('/child?eager', '_blank');
        </script></head><body>e</body></html>)html");
    TTabManager* tabs = OpenWindowOnDms();
    ASSERT_FALSE(HasFatalFailure());
    tabs->OpenAddress(page("/opener"), true);
    (void)QTest::qWaitFor([&] { return tabs->Count() == 4; }, 30000);
    EXPECT_EQ(tabs->Count(), 4);
    (void)QTest::qWaitFor(
        [&] { return server_.requests().contains(QStringLiteral("/child?eager")); }, 30000);
    EXPECT_TRUE(server_.requests().contains(QStringLiteral("/child?eager")));
    EXPECT_EQ(window_->Popups()->PopupsBlockedThisRun(), 0);
    window_.reset();
}

TEST_F(HostilePagesE2eTest, TheWindowAnswersTheUserWhileAForeignPageNeverStopsAskingForWindows) {
    TTabManager* tabs = OpenWindowOnDms();
    ASSERT_FALSE(HasFatalFailure());
    QSignalSpy created(tabs, &TTabManager::tabCreated);
    tabs->OpenAddress(foreign("/endless"), true);
    TBrowserTab* stormTab = tabs->ActiveTab();
    ASSERT_NE(stormTab, tabs->HomeTab());
    // The storm is under way once a thousand windows have been refused.
    (void)QTest::qWaitFor([&] { return window_->Popups()->PopupsBlockedThisRun() >= 1000; }, 60000);
    ASSERT_GE(window_->Popups()->PopupsBlockedThisRun(), 1000);

    // The user clicks the home tab, and a DMS page handed over loads in a tab of its own and
    // runs its script, while the storm goes on.
    TBrowserTab* home = tabs->HomeTab();
    TCVPageControl* strip = home->Strip();
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      strip->TabRect(strip->TabIndexOfPage(home->PageIndex())).center());
    (void)QTest::qWaitFor([&] { return tabs->ActiveTab() == home; }, 20000);
    EXPECT_EQ(tabs->ActiveTab(), home);
    tabs->OpenAddress(page("/ping"), true);
    TBrowserTab* ping = tabs->ActiveTab();
    (void)QTest::qWaitFor([&] { return ping->TitleText() == QLatin1String("Pong"); }, 20000);
    EXPECT_EQ(ping->TitleText(), QStringLiteral("Pong"));
    const int refusedByThen = window_->Popups()->PopupsBlockedThisRun();
    (void)QTest::qWaitFor([&] { return window_->Popups()->PopupsBlockedThisRun() > refusedByThen; },
                          30000);
    EXPECT_GT(window_->Popups()->PopupsBlockedThisRun(), refusedByThen);

    // The page got no window, and only the tabs the user asked for are there.
    EXPECT_TRUE(stormTab->TitleText() == QStringLiteral("Endless 0") ||
                stormTab->TitleText() == QStringLiteral("Endless"))
        << stormTab->TitleText().toStdString();
    EXPECT_EQ(created.count(), 2);
    EXPECT_EQ(tabs->Count(), 3);
    EXPECT_FALSE(server_.requests().contains(QStringLiteral("/child")));
}

TEST_F(HostilePagesE2eTest, ADmsTabLoadsAndAnswersWhileAForeignTabSpins) {
    TTabManager* tabs = OpenWindowOnDms();
    ASSERT_FALSE(HasFatalFailure());

    tabs->OpenAddress(foreign("/spin"), true);
    QTRY_VERIFY_WITH_TIMEOUT(server_.requests().contains("/spinning"), 30000);
    ASSERT_TRUE(server_.requests().contains("/spinning"))
        << server_.requests().join(' ').toStdString();

    // Each round: a new DMS tab and a page of the DMS in the home tab.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        QElapsedTimer clock;
        clock.start();
        TBrowserTab* tab = nullptr;
        if (round == 0) {
            tabs->OpenAddress(page("/ping"), true);
            tab = tabs->ActiveTab();
        } else {
            tab = tabs->HomeTab();
            tab->NavigateTab(page("/ping"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(tab->TitleText(), QStringLiteral("Pong"), 20000);
        EXPECT_EQ(tab->TitleText(), QStringLiteral("Pong"));
        EXPECT_LT(clock.elapsed(), 1000) << "the DMS page took " << clock.elapsed() << " ms";
    }
}

// The engine lets a DMS page open windows by itself for all of its frames at once: a frame of
// another site inside it, or a sandboxed one (whose origin is no site's), gets no window without
// the user's click, and its attempt is counted, while the DMS page itself still opens its own.
TEST_F(HostilePagesE2eTest, AForeignFrameInADmsPageOpensNoWindowWithoutAClick) {
    // The frame asks for a window with an address, or for a blank one. (Nothing is written into
    // the blank window: writing into a new blank window as it is shown crashes the engine itself.)
    const QString opens = QStringLiteral(R"html(<html><body><script>
          window.addEventListener('load', function () {
            if (location.search === '?blank')
              window.open('about:blank', '_blank');
            else
              window.open('/child?frame', '_blank');
            parent.postMessage('tried', '*');
          });
        </script></body></html>)html");
    server_.serve("/frame-opens", opens);
    server_.serve("/frame-opens?blank", opens);
    const struct {
        const char* name;
        QString frame;
    } cases[] = {
        {"a frame of another site", QStringLiteral("src=\"%1\"").arg(foreign("/frame-opens"))},
        {"a blank window from a frame of another site",
         QStringLiteral("src=\"%1\"").arg(foreign("/frame-opens?blank"))},
        {"a sandboxed frame of the DMS",
         QStringLiteral("sandbox=\"allow-scripts allow-popups\" src=\"/frame-opens\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.serve("/dms-with-frame",
                      QStringLiteral(R"html(<html><head><title>Host</title></head><body><script>
              window.addEventListener('message', function () { window.open('/child?dms', '_blank'); });
            </script><iframe %1></iframe></body></html>)html")
                          .arg(c.frame));
        TTabManager* tabs = OpenWindowOnDms();
        ASSERT_FALSE(HasFatalFailure());
        const qsizetype before = server_.requests().size();
        const auto requested = [&](const char* path) {
            return server_.requests().mid(before).contains(QLatin1String(path));
        };
        // What the new tabs' pages tell them they have arrived at.
        QStringList arrived;
        QObject::connect(tabs, &TTabManager::tabCreated, window_.get(), [&](TBrowserTab* tab) {
            QObject::connect(tab->Browser()->Engine(), &platform::BrowserEngine::NavigateComplete2,
                             tab, [&](platform::FrameId, const QString& url) { arrived << url; });
        });
        tabs->OpenAddress(page("/dms-with-frame"), true);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(requested("/child?dms"), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(window_->Popups()->PopupsBlockedThisRun(), 1, 30000);
            // The frame's window went before its first document: home, the DMS page and its
            // window.
            QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 3, 30000);
        }();
        EXPECT_TRUE(requested("/child?dms"));
        EXPECT_EQ(window_->Popups()->PopupsBlockedThisRun(), 1);
        EXPECT_EQ(tabs->Count(), 3);
        EXPECT_FALSE(requested("/child?frame"));
        EXPECT_TRUE(arrived.filter(QStringLiteral("/child?frame")).isEmpty())
            << arrived.join(u' ').toStdString();
        window_.reset();
    }
}

// Frames answered with a file each: without the user's click the page gets one save question at
// a time and the others are refused and counted; what the user's click asks for is asked.
TEST_F(HostilePagesE2eTest, APageGetsOneDownloadQuestionAtATimeUnlessTheUserClicked) {
    for (int i = 0; i < 40; ++i)
        server_.serveWithHeaders(QStringLiteral("/file?%1").arg(i), "data",
                                 "application/octet-stream",
                                 "Cache-Control: no-store\r\n"
                                 "Content-Disposition: attachment; filename=\"f.bin\"");
    const QString files = QStringLiteral(R"html(<html><head><title>Files</title></head>
        <body style="margin:0"><button id="b" style="width:100%;height:100vh">go</button><script>
          var ran = false;
          function fetchAll(count) {
            if (ran) return;
            ran = true;
            for (var i = 0; i < count; ++i) {
              var frame = document.createElement('iframe');
              frame.src = '/file?' + i;
              document.body.appendChild(frame);
            }
          }
          if (location.search === '?click') {
            document.getElementById('b').addEventListener('click', function () { fetchAll(3); });
            window.addEventListener('load', function () { document.title = 'Ready'; });
          } else {
            window.addEventListener('load', function () { fetchAll(40); });
          }
        </script></body></html>)html");
    server_.serve("/files", files);
    server_.serve("/files?click", files);
    const struct {
        const char* name;
        const char* path;
        bool click;
        int asked;
        int refused;
    } cases[] = {
        {"without a click", "/files", false, 1, 39},
        {"with a click", "/files?click", true, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTabManager* tabs = OpenWindowOnDms();
        ASSERT_FALSE(HasFatalFailure());
        DownloadManager* downloads = window_->Downloads();
        tabs->OpenAddress(foreign(c.path), true);
        TBrowserTab* tab = tabs->ActiveTab();
        const auto arrived = [&] { return downloads->count() + downloads->refusedCount(); };
        if (c.click) {
            QTRY_COMPARE_WITH_TIMEOUT(tab->TitleText(), QStringLiteral("Ready"), 30000);
            QWidget* view = tab->Browser()->Engine()->widget();
            QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
            QTRY_VERIFY_WITH_TIMEOUT(surface->isVisible(), 5000);
            // A busy machine may drop a click that comes before the page takes input.
            for (int attempt = 0; attempt < 20 && arrived() == 0; ++attempt) {
                QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
                for (int wait = 0; wait < 100 && arrived() == 0; ++wait) QTest::qWait(10);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(arrived(), c.asked + c.refused, 30000);
        EXPECT_EQ(downloads->count(), c.asked);
        EXPECT_EQ(downloads->refusedCount(), c.refused);
        const auto dialogs = window_->findChildren<QFileDialog*>(
            QString::fromLatin1(DownloadManager::kSaveDialogName));
        EXPECT_EQ(std::count_if(dialogs.begin(), dialogs.end(),
                                [](const QFileDialog* d) { return d->isVisible(); }),
                  c.asked);
        window_.reset();
    }
}

}  // namespace
