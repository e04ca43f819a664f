// The options dialog on the real engine: opened from the menu bar's chevron as a person opens
// it, a tab switch changed, OK, and the tabs of the engine's pages follow it at once.

#include "e2e/window_fixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QSpinBox>
#include <QTreeWidget>

#include "options/options_dialog.h"
#include "support/hidden_menu_items.h"
#include "support/modal_dialogs.h"
#include "tabs/page_control.h"

namespace {

class OptionsE2eTest : public e2etest::WindowE2eTest {
protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        if (HasFatalFailure()) return;
        server_.serve("/", R"(<html><head><title>DMS</title></head><body>DMS<script>
              window.external.userloggedon();</script></body></html>)");
        server_.serve("/long",
                      "<html><head><title>Vehicle stock of every branch</title></head>"
                      "<body>stock</body></html>");
    }
};

TEST_F(OptionsE2eTest, ATitleLimitSetInTheDialogShortensThePagesTabAtOnce) {
    TTabManager* tabs = OpenWindowOnDms();
    tabs->OpenAddress(page("/long"), true);
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 2, 20000);
    TBrowserTab* tab = tabs->TabAt(1);
    TCVPageControl* strip = window_->pcPage();
    const auto caption = [&] { return TCVPageControl::DisplayText(strip->Caption(1)); };
    // The page's title as the engine reports it, within the starting limit of 35.
    QTRY_COMPARE_WITH_TIMEOUT(caption(), QStringLiteral("Vehicle stock of every branch"), 20000);

    // Tools > Options through the chevron: Browser Tabs, title length 7, OK.
    bool answered = false;
    testsupport::WhenModal<TfrmOptions>(
        [&](TfrmOptions* d) {
            QTreeWidgetItem* item = d->PageItem(TfrmOptions::BrowserTabs);
            QTest::mouseClick(d->tvOptions->viewport(), Qt::LeftButton, {},
                              d->tvOptions->visualItemRect(item).center());
            ASSERT_TRUE(d->spnMaxTitle->isVisible());
            ASSERT_TRUE(d->chkLimitTitles->isChecked());
            d->spnMaxTitle->setFocus();
            QTest::keyClick(d->spnMaxTitle, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(d->spnMaxTitle, "7");
            EXPECT_EQ(d->spnMaxTitle->value(), 7);
            QTest::mouseClick(d->cmdOK, Qt::LeftButton);
            answered = true;
        },
        {5000, 3000});
    testsupport::ClickHiddenMenuItem(window_.get(), "mnuToolsCorvane");
    QTRY_VERIFY_WITH_TIMEOUT(answered, 6000);

    EXPECT_EQ(caption(), QStringLiteral("Vehicle..."));
    EXPECT_EQ(options_->GetInt(TCVIntOption::LimitTitleLength), 7);
    // The page itself still has its whole title.
    EXPECT_EQ(tab->TitleText(), QStringLiteral("Vehicle stock of every branch"));
}

}  // namespace
