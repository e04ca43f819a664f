// A middle click on a link of a page on the real engine: the link opens in a new tab, through
// the same popup check as a window the page opens itself.

#include "e2e/page_commands_fixture.h"

#include "blocking/popup_policy.h"
#include "core/options.h"

namespace {

class MiddleClickE2eTest : public pagecommandstest::PageCommandsE2eTest {
protected:
    void SetUp() override {
        PageCommandsE2eTest::SetUp();
        if (HasFatalFailure()) return;
        // A blocked popup would otherwise be announced in a box of its own.
        options_->SetBool(TCVBoolOption::PopupKeeperNotify, false);
        // Two links side by side: the left one to a page, the right one to a listed popup.
        server_.serve("/links", R"(<html><head><title>Links</title></head><body>
            <a href='/fine' style='position:fixed;left:0;top:0;width:50%;height:100%'>fine</a>
            <a href='/blocked' style='position:fixed;left:50%;top:0;width:50%;height:100%'>
            blocked</a></body></html>)");
        server_.serve("/fine", "<html><head><title>Fine</title></head><body>fine</body></html>");
        server_.serve("/blocked",
                      "<html><head><title>Blocked</title></head><body>blocked</body></html>");
    }

    // Middle-clicks the page at a share of its width, half way down, until `happened` holds:
    // a busy machine may drop a click that comes before the page takes input.
    bool MiddleClick(double x, const std::function<bool()>& happened) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            QWidget* input = PageInput();
            if (!input) return false;
            const QPoint at(int(input->width() * x), input->height() / 2);
            QTest::mouseClick(input, Qt::MiddleButton, {}, at);
            if (QTest::qWaitFor(happened, 3000)) return true;
        }
        return false;
    }

    TBrowserTab* TabShowing(const QString& url) const {
        for (TBrowserTab* tab : window_->Tabs()->AllTabs())
            if (tab->CurrentURL() == url) return tab;
        return nullptr;
    }
};

TEST_F(MiddleClickE2eTest, ALinkOpensInANewTabUnlessItsTargetIsAListedPopup) {
    ASSERT_TRUE(OpenWindowOn("/links"));
    PopupPolicy* popups = window_->Popups();
    ASSERT_TRUE(popups->AddToPopupList(host() + "/blocked"));
    popups->ReloadPopupList();
    popups->SetPopupListBlocking(true);
    TBrowserTab* links = ActiveTab();

    // The listed target is refused before the server is asked for it, and its tab goes.
    ASSERT_TRUE(MiddleClick(0.75, [&] { return popups->PopupsBlockedThisRun() == 1; }));
    PC_WAIT(TabCount() == 1, 10000);
    EXPECT_FALSE(server_.requests().contains("/blocked"));
    EXPECT_EQ(ActiveTab(), links);
    EXPECT_EQ(ActiveUrl(), page("/links"));

    // The other link opens in a tab of its own; the page with the links stays as it was.
    ASSERT_TRUE(MiddleClick(0.25, [&] { return TabCount() == 2; }));
    PC_WAIT(
        TabShowing(page("/fine")) && TabShowing(page("/fine"))->LoadState() == TLoadState::Complete,
        20000);
    EXPECT_TRUE(TabShowing(page("/fine"))->TabVisible());
    EXPECT_EQ(links->CurrentURL(), page("/links"));
    EXPECT_EQ(server_.requests().count("/fine"), 1);
    EXPECT_FALSE(server_.requests().contains("/blocked"));
    EXPECT_EQ(popups->PopupsBlockedThisRun(), 1);
}

}  // namespace
