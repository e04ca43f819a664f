// Pages of another site on the real engine: the DMS is served on 127.0.0.1, the foreign site is
// the same fixture server reached as "localhost" (another origin and another site).

#include "blocking/popup_policy.h"
#include "browser/keeper_browser.h"
#include "core/options.h"
#include "e2e/window_fixture.h"
#include "platform/engine/browser_engine.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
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
        // 500 windows without a click, then a button that opens one when clicked.
        server_.serve("/storm", R"html(<html><head><title>Storm</title></head>
            <body style="margin:0"><button id="b" style="width:100%;height:100vh"
              onclick="window.open('/child', '_blank')">open</button><script>
              window.addEventListener('load', function () {
                for (var i = 0; i < 500; ++i) window.open('/child?' + i, '_blank');
                document.title = 'Storm done';
              });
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

    QString foreign(const char* path) const {
        return QStringLiteral("http://localhost:%1%2").arg(server_.port()).arg(path);
    }
    TTabManager* OpenWindowOnDms() {
        window_ = std::make_unique<TfrmMain>();
        window_->resize(900, 700);
        window_->show();
        TTabManager* tabs = window_->Tabs();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(tabs->HomeTab() && tabs->HomeTab()->LoadState() == 2, 30000);
        }();
        EXPECT_TRUE(tabs->HomeTab() && tabs->HomeTab()->LoadState() == 2);
        return tabs;
    }
};

TEST_F(HostilePagesE2eTest, AForeignPagesGesturelessStormOpensNoWindowAndTheWindowKeepsAnswering) {
    TTabManager* tabs = OpenWindowOnDms();
    ASSERT_FALSE(HasFatalFailure());

    // How long the user-interface thread goes without answering while the storm runs, and, on
    // a thread of its own, what the machine itself costs meanwhile (other programs may keep it
    // busy): only the difference is the window's.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.start();
    });
    std::atomic<qint64> machineGap{0};
    QThread machine;
    auto* machineTicker = new QTimer;
    machineTicker->setInterval(10);
    machineTicker->moveToThread(&machine);
    auto machineSince = std::make_shared<QElapsedTimer>();
    QObject::connect(machineTicker, &QTimer::timeout, machineTicker, [&machineGap, machineSince] {
        if (machineSince->isValid())
            machineGap = std::max<qint64>(machineGap, machineSince->elapsed());
        machineSince->start();
    });
    QObject::connect(&machine, &QThread::started, machineTicker, qOverload<>(&QTimer::start));
    QObject::connect(&machine, &QThread::finished, machineTicker, &QObject::deleteLater);
    machine.start();
    struct StopThread {
        QThread& thread;
        ~StopThread() {
            thread.quit();
            thread.wait();
        }
    } stopMachine{machine};
    ticker.start();

    QSignalSpy created(tabs, &TTabManager::tabCreated);
    tabs->OpenAddress(foreign("/storm"), true);
    TBrowserTab* stormTab = tabs->ActiveTab();
    ASSERT_NE(stormTab, tabs->HomeTab());
    created.clear();
    // A loaded machine takes its time over 500 refusals: the page says when it has made its
    // calls, and the refusals the engine still had queued arrive after that.
    QTRY_COMPARE_WITH_TIMEOUT(stormTab->TitleText(), QStringLiteral("Storm done"), 180000);
    ASSERT_EQ(stormTab->TitleText(), QStringLiteral("Storm done"));
    QTRY_COMPARE_WITH_TIMEOUT(window_->Popups()->PopupsBlockedThisRun(), 500, 60000);
    EXPECT_EQ(window_->Popups()->PopupsBlockedThisRun(), 500);
    ticker.stop();
    const qint64 machineLongest = machineGap;
    EXPECT_EQ(tabs->Count(), 2);
    EXPECT_EQ(created.count(), 0);
    EXPECT_LT(longestGap, 500 + machineLongest)
        << "the window stood still for " << longestGap << " ms (another thread for "
        << machineLongest << " ms)";

    // A click of the user's still opens the page's window. A busy machine may drop a click that
    // arrives before the page takes input: click until the window comes.
    QWidget* view = stormTab->Browser()->Engine()->widget();
    QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
    QTRY_VERIFY_WITH_TIMEOUT(surface->isVisible(), 5000);
    for (int attempt = 0; attempt < 20 && created.isEmpty(); ++attempt) {
        QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
        created.wait(1000);
    }
    EXPECT_EQ(created.count(), 1);
    EXPECT_EQ(tabs->Count(), 3);
    EXPECT_EQ(window_->Popups()->PopupsBlockedThisRun(), 500);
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

}  // namespace
