// Views on the real engine: tabs saved as a view, closed, and opened again from the Views menu
// after the DMS logged the user on.

#include "app/window_features.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "e2e/window_fixture.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/fixture_server.h"
#include "support/modal_dialogs.h"
#include "support/test_env.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_list_dialogs.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"
#include "views/keeper_group.h"
#include "views/view_commands.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using testsupport::WhenModal;

class ViewsE2eTest : public e2etest::WindowE2eTest {
protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        options_->SetBool(TCVBoolOption::ConfirmCloseAll, false);
        // The DMS logs the user on once it has loaded.
        server_.serve("/", R"(<html><head><title>DMS</title></head><body>DMS<script>
              window.addEventListener('load', function () { window.external.userloggedon(); });
            </script></body></html>)");
        // The titles become "Page one", "Page two" and "Page three"; the test later expects the
        // first two as names in the saved view.
        for (const char* name : {"one", "two", "three"}) {
            server_.serve(QStringLiteral("/") + name,
                          QStringLiteral("<html><head><title>Page %1</title></head>"
                                         "<body><a href='/one'>%1</a></body></html>")
                              .arg(QString::fromLatin1(name)));
        }
    }

    // Checks the address as well as the load state, since a complete tab may still be showing
    // another page. A null tab counts as not loaded.
    static bool Loaded(const TBrowserTab* tab, const QString& url) {
        return tab && tab->CurrentURL() == url && tab->LoadState() == TLoadState::Complete;
    }
};

TEST_F(ViewsE2eTest, SavedTabsComeBackFromTheViewsMenuWithTheirNamesAndTheirLock) {
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    TTabManager* tabs = window_->Tabs();
    QTRY_VERIFY_WITH_TIMEOUT(
        tabs->HomeTab() && tabs->HomeTab()->LoadState() == TLoadState::Complete, 30000);
    // The logon comes from the page's own load handler, so it is awaited separately from the home
    // tab's load state.
    QTRY_VERIFY_WITH_TIMEOUT(window_->LoggedOn(), 10000);

    const QString one = page("/one");
    const QString two = page("/two");
    const QString three = page("/three");
    for (const QString& url : {one, two, three}) {
        tabs->OpenAddress(url, true);
        TBrowserTab* tab = tabs->ActiveTab();
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(tab, url), 20000);
        // The title is awaited too, because saving the view takes it as the tab's name.
        QTRY_VERIFY_WITH_TIMEOUT(tab->TitleText().startsWith("Page "), 10000);
    }
    // The home tab sits at index 0, so pages one, two and three are at 1, 2 and 3. Page two gets
    // the lock and page three the new name.
    ASSERT_EQ(tabs->Count(), 4);
    tabs->TabAt(2)->SetLocked(true);
    tabs->TabAt(3)->SetStickyName("Renamed");

    // Save as view: every tab but the home tab ticked, then a name in the Views folder.
    WhenModal<TFlagTabForm>([](TFlagTabForm* form) { form->cmdOK->click(); }, {.showMs = 10000});
    // Both dialog handlers must be in place before the action is triggered, as the saved file is
    // read as soon as trigger() returns.
    WhenModal<QFileDialog>(
        [](QFileDialog* files) {
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("Morning");
            // QFileDialog makes accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(files, "accept");
        },
        {.showMs = 10000});
    window_->findChild<QAction*>(QStringLiteral("pmAmbixGroupSaveAs2"))->trigger();
    const QString file = QDir(GetViewsFolder()).filePath("Morning.kgp");
    // Each line is name=address. A star before the address marks the locked tab, and "Renamed"
    // replaces the page title of the third one.
    ASSERT_EQ(TKeeperGroup(file).Lines(),
              (QStringList{"Page one=" + one, "Page two=*" + two, "Renamed=" + three}));

    // The user logs off (every tab but the home tab closes) and on again.
    tabs->HomeTab()->NavigateTab(page("/logoff"));
    QTRY_VERIFY_WITH_TIMEOUT(!window_->LoggedOn(), 10000);
    // Waiting until only the home tab is left ensures that the four tabs counted later include
    // three reopened ones.
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 1, 20000);
    tabs->HomeTab()->NavigateTab(page("/"));
    QTRY_VERIFY_WITH_TIMEOUT(window_->LoggedOn(), 20000);

    QMenu* menu = AppFeatures(*window_).Views()->ViewsMenu();
    ASSERT_NE(menu, nullptr);
    // The menu is not popped up here, so the signal that a popup would send is emitted by hand
    // before the entries are read.
    emit menu->aboutToShow();
    QAction* item = nullptr;
    // The fixed entries come first and are skipped, so a match can only be an entry after them.
    for (QAction* action : menu->actions().mid(TViewCommands::kFixedItems)) {
        if (action->text() == "Morning") item = action;
    }
    ASSERT_NE(item, nullptr);
    item->trigger();

    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 4, 10000);
    TBrowserTab* locked = tabs->TabAt(2);
    // Unlocked until its page has come.
    EXPECT_TRUE(locked->LockOnLoad());
    EXPECT_FALSE(locked->Locked());
    const QStringList urls{one, two, three};
    const QStringList names{"Page one", "Page two", "Renamed"};
    for (int i = 0; i < 3; ++i) {
        TBrowserTab* tab = tabs->TabAt(i + 1);
        QTRY_VERIFY_WITH_TIMEOUT(Loaded(tab, urls[i]), 20000);
        // All three tabs come back with a sticky name, even the first two, whose names were plain
        // page titles when saved.
        EXPECT_EQ(tab->StickyName(), names[i]);
    }
    // The lock is polled for because it may follow the completed load with a delay. The neighbours
    // are checked only after that, to show that the star affected its own tab alone.
    QTRY_VERIFY_WITH_TIMEOUT(locked->Locked(), 10000);
    EXPECT_FALSE(tabs->TabAt(1)->Locked());
    EXPECT_FALSE(tabs->TabAt(3)->Locked());
    EXPECT_EQ(tabs->HomeTab(), tabs->TabAt(0));
}

}  // namespace
