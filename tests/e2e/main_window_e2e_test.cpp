// The main window on the real engine against a small DMS served on 127.0.0.1.

#include "blocking/block_list_dialog.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "e2e/window_fixture.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/fixture_server.h"
#include "support/test_env.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/popup_form.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindowE2eTest : public e2etest::WindowE2eTest {
protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        if (HasFatalFailure()) return;
        // The DMS logs the user on as it loads and then opens a window of its own.
        server_.serve("/", R"(<html><head><title>DMS</title></head><body>DMS<script>
              window.addEventListener('load', function () {
                window.external.userloggedon();
                setTimeout(function () { window.open('/child', '_blank'); }, 300);
              });
            </script></body></html>)");
        server_.serve("/jspopup", R"(<html><head><title>Script popup</title></head><body>
            <script>window.open('javascript:void(0)', '_blank');</script></body></html>)");
        server_.serve("/askpopup", R"(<html><head><title>Ask</title></head><body><script>
            window.external.nextnewpopup();
            setTimeout(function () { window.open('/small', 'x', 'width=400,height=300'); }, 200);
            </script></body></html>)");
        server_.serve("/small", R"(<html><head><title>Small</title></head><body>small
            <script>setTimeout(function () { window.close(); }, 1500);</script></body></html>)");
        server_.serve("/opener", R"(<html><head><title>Opener</title></head><body><script>
            window.open('/ad.html', '_blank');
            setTimeout(function () { window.open('/fine.html', '_blank'); }, 500);
            </script></body></html>)");
        server_.serve("/child",
                      "<html><head><title>Child</title></head><body>child</body>"
                      "</html>");
    }
};

TEST_F(MainWindowE2eTest, TheHomeTabOpensTheDmsItsWindowsBecomeTabsAndItsLogOffClosesThem) {
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    TTabManager* tabs = window_->Tabs();
    const QString dms = QStringLiteral("http://") + host();
    QTRY_VERIFY_WITH_TIMEOUT(tabs->HomeTab() && tabs->HomeTab()->CurrentURL().startsWith(dms) &&
                                 tabs->HomeTab()->LoadState() == 2,
                             30000);
    EXPECT_EQ(tabs->Count(), 1);

    // The DMS page reports the log-on through its external object.
    QTRY_VERIFY_WITH_TIMEOUT(window_->LoggedOn(), 10000);

    // A window the page opens arrives as a pending tab that shows up active once it passed.
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 2, 10000);
    TBrowserTab* child = tabs->TabAt(1);
    ASSERT_NE(child, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(child->TabVisible(), 10000);
    EXPECT_EQ(tabs->ActiveTab(), child);
    QTRY_VERIFY_WITH_TIMEOUT(child->CurrentURL().endsWith("/child") && child->LoadState() == 2,
                             20000);

    tabs->HomeTab()->NavigateTab(dms + QStringLiteral("/logoff"));
    QTRY_VERIFY_WITH_TIMEOUT(!window_->LoggedOn(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 1, 20000);
    EXPECT_EQ(tabs->ActiveTab(), tabs->HomeTab());
}

TEST_F(MainWindowE2eTest, APopupWhoseFirstAddressIsScriptIsDiscardedAndSweptLater) {
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    TTabManager* tabs = window_->Tabs();
    const QString dms = QStringLiteral("http://") + host();
    // The DMS home page opens its child window first.
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(tabs->TabAt(1)->LoadState() == 2, 20000);

    tabs->HomeTab()->NavigateTab(dms + QStringLiteral("/jspopup"));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 3, 20000);
    QElapsedTimer sinceOpened;
    sinceOpened.start();
    TBrowserTab* popup = tabs->TabAt(tabs->Count() - 1);
    QPointer<TBrowserTab> guard(popup);
    QTRY_VERIFY_WITH_TIMEOUT(guard && guard->Discarded(), 10000);
    EXPECT_FALSE(guard->TabVisible());
    // The sweep comes about two seconds after the refusal, not at once.
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 10000);
    EXPECT_GE(sinceOpened.elapsed(), 1500);
    EXPECT_EQ(tabs->Count(), 2);
}

TEST_F(MainWindowE2eTest, APageAskingForAPopupGetsAWindowOfItsOwnThatClosesItself) {
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    TTabManager* tabs = window_->Tabs();
    const QString dms = QStringLiteral("http://") + host();
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(tabs->TabAt(1)->LoadState() == 2, 20000);

    tabs->HomeTab()->NavigateTab(dms + QStringLiteral("/askpopup"));
    QPointer<TPopupForm> popup;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto found = window_->findChildren<TPopupForm*>();
            if (!found.isEmpty()) popup = found.first();
            return !popup.isNull();
        }(),
        20000);
    EXPECT_EQ(tabs->Count(), 2) << "the popup is a window, not a tab";
    QTRY_COMPARE_WITH_TIMEOUT(popup->windowTitle(), QStringLiteral("Small - Brisklet"), 20000);
    EXPECT_TRUE(popup->isWindow());
    EXPECT_EQ(popup->RequestedClientWidth(), 400);
    EXPECT_EQ(popup->RequestedClientHeight(), 300);
    // Its page closes it by script.
    QTRY_VERIFY_WITH_TIMEOUT(popup.isNull(), 20000);
}

TEST_F(MainWindowE2eTest, PopupListSwitchedOnInItsDialogRefusesListedWindowsOnly) {
    // The notice after a block is covered by the window's own tests; here it would wait for an
    // answer.
    options_->SetBool(TCVBoolOption::PopupKeeperNotify, false);
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    TTabManager* tabs = window_->Tabs();
    const QString dms = QStringLiteral("http://") + host();
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 2, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(tabs->TabAt(1)->LoadState() == 2, 20000);

    // The user lists the advertisement and switches the list on in its dialog.
    auto* answer = new QTimer(window_.get());
    QObject::connect(answer, &QTimer::timeout, answer, [answer, dms] {
        auto* dialog = qobject_cast<TfrmBlockList*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        dialog->chkUse->setChecked(true);
        dialog->edtUrl->setText(dms + QStringLiteral("/ad*"));
        dialog->btnInsertUrl->click();
        dialog->cmdOK->click();
        answer->deleteLater();
    });
    answer->start(5);
    window_->findChild<QAction*>("mnuToolsPopupKeeper")->trigger();

    tabs->HomeTab()->NavigateTab(dms + QStringLiteral("/opener"));
    QTRY_VERIFY_WITH_TIMEOUT(tabs->Count() >= 3, 20000);
    QPointer<TBrowserTab> ad = tabs->TabAt(2);
    QElapsedTimer sinceOpened;
    sinceOpened.start();
    // The unlisted window opens as a visible tab; the listed one is never shown, then swept.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int i = 0; i < tabs->Count(); ++i) {
                TBrowserTab* tab = tabs->TabAt(i);
                if (tab->CurrentURL().endsWith("/fine.html") && tab->TabVisible()) return true;
            }
            return false;
        }(),
        20000);
    ASSERT_FALSE(ad.isNull());
    EXPECT_TRUE(ad->Discarded());
    EXPECT_FALSE(ad->TabVisible());
    QTRY_VERIFY_WITH_TIMEOUT(ad.isNull(), 10000);
    EXPECT_GE(sinceOpened.elapsed(), 1000);
    EXPECT_EQ(tabs->Count(), 3);
}

}  // namespace
