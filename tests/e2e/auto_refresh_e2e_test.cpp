// The automatic refresh on the real engine: a stored interval fetches every tab's page again.

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "core/options.h"
#include "e2e/window_fixture.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/auto_refresh.h"
#include "ui/main_window.h"

namespace {

class AutoRefreshE2eTest : public e2etest::WindowE2eTest {};

TEST_F(AutoRefreshE2eTest, AStoredIntervalFetchesEveryTabsPageAgain) {
    server_.serve("/", "<html><head><title>DMS</title></head><body>DMS</body></html>");
    server_.serve("/stock", "<html><head><title>Stock</title></head><body>stock</body></html>");
    options_->SetInt(TCVIntOption::AutoRefresh, 15000);

    window_ = std::make_unique<TfrmMain>();
    QElapsedTimer sinceShown;
    sinceShown.start();
    window_->show();
    TTabManager* tabs = window_->Tabs();
    QTRY_VERIFY_WITH_TIMEOUT(
        tabs->HomeTab() && tabs->HomeTab()->LoadState() == TLoadState::Complete, 30000);
    tabs->OpenAddress(page("/stock"), true);
    QTRY_VERIFY_WITH_TIMEOUT(server_.requests().count("/stock") == 1, 10000);
    EXPECT_EQ(server_.requests().count("/"), 1);
    EXPECT_EQ(window_->AutoRefresh()->Interval(), 15000);

    // Both pages are fetched again on the first tick, an interval after the window was shown.
    QTRY_VERIFY_WITH_TIMEOUT(
        server_.requests().count("/") >= 2 && server_.requests().count("/stock") >= 2, 20000);
    EXPECT_GE(sinceShown.elapsed(), 14500);
    EXPECT_EQ(tabs->Count(), 2);
}

}  // namespace
