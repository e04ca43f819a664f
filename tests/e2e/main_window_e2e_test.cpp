// The main window on the real engine against a small DMS served on 127.0.0.1.

#include "blocking/block_list_dialog.h"
#include "browser/keeper_browser.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "e2e/window_fixture.h"
#include "platform/engine/webengine_browser.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/fixture_server.h"
#include "support/menu_clicks.h"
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
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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
                                 tabs->HomeTab()->LoadState() == TLoadState::Complete,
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
    QTRY_VERIFY_WITH_TIMEOUT(
        child->CurrentURL().endsWith("/child") && child->LoadState() == TLoadState::Complete,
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
    QTRY_VERIFY_WITH_TIMEOUT(tabs->TabAt(1)->LoadState() == TLoadState::Complete, 20000);
    TBrowserTab* child = tabs->TabAt(1);
    ASSERT_EQ(tabs->ActiveTab(), child);
    auto* pageArea = window_->findChild<QStackedWidget*>("pnlPages");

    tabs->HomeTab()->NavigateTab(dms + QStringLiteral("/jspopup"));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 3, 20000);
    QElapsedTimer sinceOpened;
    sinceOpened.start();
    TBrowserTab* popup = tabs->TabAt(tabs->Count() - 1);
    QPointer<TBrowserTab> guard(popup);
    QTRY_VERIFY_WITH_TIMEOUT(guard && guard->Discarded(), 10000);
    EXPECT_FALSE(guard->TabVisible());
    // The user goes on seeing the tab they were on, selected in the strip.
    EXPECT_EQ(tabs->ActiveTab(), child);
    EXPECT_EQ(pageArea->currentWidget(), child);
    EXPECT_EQ(window_->pcPage()->ActiveTabIndex(), 1);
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
    QTRY_VERIFY_WITH_TIMEOUT(tabs->TabAt(1)->LoadState() == TLoadState::Complete, 20000);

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
    QTRY_VERIFY_WITH_TIMEOUT(tabs->TabAt(1)->LoadState() == TLoadState::Complete, 20000);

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

// File > Exit asks every page whether it may go before any tab closes: when one page's user
// stays, every tab stays (the page that agreed too); when all agree, the window closes.
TEST_F(MainWindowE2eTest, ExitAsksEveryPageFirstAndOneStayKeepsEveryTab) {
    server_.serve("/", "<html><head><title>DMS</title></head><body>DMS</body></html>");
    // Each click on the page changes its title: the engine asks only on pages the user touched.
    const QString form = QStringLiteral(
        "<html><head><title>%1</title></head><body style='height:100%'>%1<script>"
        "var clicks = 0;"
        "window.addEventListener('beforeunload', function (e) {"
        "  e.preventDefault(); e.returnValue = 'unsaved'; });"
        "document.addEventListener('mousedown', function () {"
        "  document.title = '%1 ' + (++clicks); });"
        "</script></body></html>");
    server_.serve("/first", form.arg("first"));
    server_.serve("/second", form.arg("second"));

    window_ = std::make_unique<TfrmMain>();
    window_->resize(800, 600);
    window_->show();
    TTabManager* tabs = window_->Tabs();
    QTRY_VERIFY_WITH_TIMEOUT(
        tabs->HomeTab() && tabs->HomeTab()->LoadState() == TLoadState::Complete, 30000);
    QList<QPointer<TBrowserTab>> forms;
    for (const char* path : {"/first", "/second"}) {
        tabs->OpenAddress(page(path), true);
        forms << tabs->ActiveTab();
        QTRY_VERIFY_WITH_TIMEOUT(forms.last()->LoadState() == TLoadState::Complete &&
                                     forms.last()->CurrentURL().endsWith(path),
                                 30000);
    }
    const QList<TBrowserTab*> all = {tabs->HomeTab(), forms[0], forms[1]};

    // The user answers the pages' questions; the answers given are recorded by page.
    QStringList asked;
    QList<bool> answers;
    platform::WebEngineBrowser::setUnloadQuestion([&](QWidget* view, const QString&) {
        for (TBrowserTab* tab : tabs->AllTabs()) {
            if (tab->Browser()->Engine()->widget() == view)
                asked << tab->CurrentURL().section('/', -1);
        }
        return answers.isEmpty() ? true : answers.takeFirst();
    });
    struct ResetQuestion {
        ~ResetQuestion() { platform::WebEngineBrowser::setUnloadQuestion({}); }
    } resetQuestion;
    const auto touch = [&](TBrowserTab* tab) {
        tabs->ActivateTab(tab);
        platform::BrowserEngine* engine = tab->Browser()->Engine();
        QWidget* view = engine->widget();
        QWidget* input = view->focusProxy() ? view->focusProxy() : view;
        const QString before = engine->locationName();
        // A busy machine may drop a click that arrives before the page takes input.
        for (int attempt = 0; attempt < 20 && engine->locationName() == before; ++attempt) {
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
            QSignalSpy title(engine, &platform::BrowserEngine::TitleChange);
            title.wait(1000);
        }
        return engine->locationName() != before;
    };
    QSignalSpy closed(window_.get(), &TfrmMain::closed);
    QAction* exit = window_->findChild<QAction*>("mnuExit");

    // The last tab's page may go, the first one's stays: nothing closes.
    ASSERT_TRUE(touch(forms[0]));
    ASSERT_TRUE(touch(forms[1]));
    answers = {true, false};
    testsupport::ClickMenuItem(exit);
    QTRY_VERIFY_WITH_TIMEOUT(window_->IsClosingRunning(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->IsClosingRunning(), 30000);
    EXPECT_EQ(asked, QStringList({"second", "first"}));
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(tabs->AllTabs(), all);
    for (TBrowserTab* tab : all) EXPECT_TRUE(tab->TabVisible());
    // The page that stayed is in front, and it still answers its user.
    EXPECT_EQ(tabs->ActiveTab(), forms[0].data());
    EXPECT_EQ(window_->findChild<QStackedWidget*>("pnlPages")->currentWidget(), forms[0].data());
    ASSERT_TRUE(touch(forms[0]));

    // Both pages may go: the window closes, each page asked once.
    ASSERT_TRUE(touch(forms[1]));
    asked.clear();
    answers = {true, true};
    testsupport::ClickMenuItem(exit);
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 30000);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(asked, QStringList({"second", "first"}));
}

}  // namespace
