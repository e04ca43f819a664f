#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

#include <memory>

#include "core/folders.h"
#include "support/app_globals.h"
#include "support/menu_clicks.h"
#include "support/test_env.h"
#include "ui/bars/bars.h"
#include "ui/bars/status_bar.h"
#include "ui/window_services.h"
#include "views/view_commands.h"
#include "widgets/commands.h"

namespace {

// A window that is not the program's main window: what a feature is handed is all it needs.
class StandInWindow : public TWindowServices {
public:
    QWidget* Widget() override { return &window; }
    bool CheckLoggedOn() override {
        ++gateAsked;
        return loggedOn;
    }
    const TMainSettings& Settings() const override { return settings; }
    void UpdateStatusIndicators() override { ++indicatorsShown; }
    bool IsShuttingDown() const override { return false; }

    QMainWindow window;
    TMainSettings settings;
    bool loggedOn = false;
    int gateAsked = 0;
    int indicatorsShown = 0;
};

class FeatureContextTest : public ::testing::Test {
protected:
    // The view file is written before any test creates its view commands, so the menu has exactly
    // one view to list.
    void SetUp() override {
        ASSERT_TRUE(testsupport::WriteFile(QDir(GetViewsFolder()).filePath("Daily.kgp"),
                                           "[KeeperGroup]\r\nDaily=http://dms.example/daily\r\n"));
        bars_ = new TBars(&stand_.window);
        commands_ = new TCommands(&stand_.window);
        stand_.window.resize(700, 400);
        stand_.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&stand_.window));
    }
    TFeatureContext Context() { return {&stand_, nullptr, bars_, commands_}; }

    // Members are destroyed in reverse order, so the window goes before the globals and the test
    // home it was used with.
    testsupport::ScopedTestHome home_;
    testsupport::ScopedAppGlobals globals_;
    StandInWindow stand_;
    TBars* bars_ = nullptr;
    TCommands* commands_ = nullptr;
};

TEST_F(FeatureContextTest, TheViewCommandsWorkOnAnyWindowThatOffersTheServices) {
    auto* views = new TViewCommands(Context());
    EXPECT_EQ(views->parent(), &stand_.window);
    QMenu* menu = views->ViewsMenu();
    ASSERT_NE(menu, nullptr);
    // Emitted by hand, so the entries can be read without popping the menu up.
    emit menu->aboutToShow();
    // Skips the menu's fixed items, leaving the entries that come from view files.
    const QList<QAction*> items = menu->actions().mid(TViewCommands::kFixedItems);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->text(), "Daily");

    // The window's gate decides: refused, the view is not opened.
    testsupport::ClickMenuItem(items.first());
    QTRY_COMPARE(stand_.gateAsked, 1);
    EXPECT_FALSE(views->IsOpeningView());
}

}  // namespace
