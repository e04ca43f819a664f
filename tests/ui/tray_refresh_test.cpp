// The tray icon with its menu and the minimise-to-tray switch, and the automatic refresh of all
// tabs chosen in the View menu's "Auto Refresh" submenu.

#include "ui/auto_refresh.h"
#include "ui/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <functional>
#include <optional>

#include "core/thread_timer.h"
#include "main_window_fixture.h"

namespace {

using mainwindowtest::EngineOf;

class TrayRefreshTest : public mainwindowtest::MainWindowFixture {
protected:
    // The override is static and outlives the window, so it is cleared after each test. With
    // nullopt the display's own answer counts again, and a test that forced a tray cannot change
    // the outcome of the next one.
    void TearDown() override {
        TTrayIcon::SetTrayAvailableForTesting(std::nullopt);
        MainWindowFixture::TearDown();
    }

    // The lookup goes by object name through all descendants of the window and gives null when
    // nothing matches. It needs window_, so a test creates the window first.
    QMenu* Menu(const char* name) const {
        return window_->findChild<QMenu*>(QString::fromLatin1(name));
    }
    QAction* Action(const char* name) const {
        return window_->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Opens `menu` as the user sees it and gives its items' captions ("-" for separators) and the
    // names of the checked ones.
    static void Popup(QMenu* menu, QWidget* near) {
        // popup() returns at once, unlike exec(), so the test keeps control and has to wait until
        // the menu is really on screen before it sends clicks. The point lies 20 pixels inside
        // `near`.
        menu->popup(near->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
    }
    static QStringList Captions(const QMenu* menu) {
        QStringList captions;
        // Hidden entries are listed as well, and captions keep their "&" marks, so expected texts
        // have to contain them.
        for (const QAction* a : menu->actions())
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return captions;
    }
    static QStringList Checked(const QMenu* menu) {
        QStringList names;
        for (const QAction* a : menu->actions())
            if (a->isChecked()) names << a->objectName();
        return names;
    }
    // Clicks the item named `name` in the open `menu` with the mouse.
    static void Click(QMenu* menu, const char* name) {
        // A failed assertion here ends only this helper, not the calling test. Being a child
        // object of the menu does not make an action one of its entries, so both are checked:
        // without an entry there is no rectangle to click.
        QAction* item = menu->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_TRUE(item);
        ASSERT_TRUE(menu->actions().contains(item));
        // The rectangle is in the menu's own coordinates, which is also what mouseClick expects.
        // The menu has to be open by now, so callers use Popup first.
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(item).center());
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 5000);
    }
    // Opens the View menu, then its "Auto Refresh" submenu, whose entry the reduced command set
    // hides.
    QMenu* OpenAutoRefreshMenu() {
        // Returns null instead of asserting, because the fatal assertions of the test library work
        // only in functions returning void. Callers therefore assert the result before they use
        // it.
        QMenu* view = Menu("pmView");
        QMenu* submenu = Menu("pmViewAutoRefresh");
        if (!view || !submenu || !view->actions().contains(submenu->menuAction())) return nullptr;
        EXPECT_FALSE(submenu->menuAction()->isVisible());
        Popup(view, window_.get());
        view->close();
        Popup(submenu, window_.get());
        return submenu;
    }
    // The user minimises the window; a window that goes to the tray has gone once this returns.
    void Minimise() {
        window_->showMinimized();
        // This is a single pass over the pending events. Tests that expect the window to hide
        // still poll for it with a timeout.
        QCoreApplication::processEvents();
    }
    TTrayIcon* Tray() const { return window_->TrayIcon(); }
};

// --- Automatic refresh -------------------------------------------------------------------------

TEST_F(TrayRefreshTest, StoredIntervalRunsAtFirstShowAndTheSubmenuChangesIt) {
    // The three rows go from running to off, from one interval to another, and from off to
    // running. 45000 matches no entry of the submenu: nothing is checked at first, yet the timer
    // must run at exactly that interval.
    const struct {
        int stored;
        QStringList checkedAtShow;
        const char* clicked;
        int chosen;
    } cases[] = {
        {60000, {"pmARef60"}, "pmARefNo", 0},
        {45000, {}, "pmARef15", 15000},
        {0, {"pmARefNo"}, "pmARef300", 300000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetHost("dms.example");
        // Stored before the window is built, so the value is there whenever the window comes to
        // read it.
        Options().SetInt(TCVIntOption::AutoRefresh, c.stored);
        window_ = std::make_unique<TfrmMain>();
        TAutoRefresh* refresh = window_->AutoRefresh();
        // Nothing runs before the window is shown.
        EXPECT_EQ(refresh->Timer(), nullptr);
        window_->show();

        EXPECT_EQ(refresh->Interval(), c.stored);
        const core::TCVThreadTimer* timer = refresh->Timer();
        // With a stored 0 there may be no timer at all, so a null pointer counts as not running.
        // The assertion below guards the reads through the pointer in the other rows.
        EXPECT_EQ(timer && timer->Enabled(), c.stored != 0);
        if (c.stored != 0) {
            ASSERT_TRUE(timer);
            EXPECT_EQ(timer->Interval(), c.stored);
            EXPECT_EQ(timer->ThreadPriority(), core::TThreadPriority::Lower);
        }

        // The reduced command set hides the submenu's entry in the View menu; the submenu is
        // opened on its own after the View menu.
        QMenu* submenu = OpenAutoRefreshMenu();
        ASSERT_TRUE(submenu);
        EXPECT_EQ(Captions(submenu),
                  QStringList({"&None", "Every &15 Seconds", "Every &30 Seconds", "Every &Minute",
                               "Every &2 Minutes", "Every &5 Minutes"}));
        EXPECT_EQ(Checked(submenu), c.checkedAtShow);
        Click(submenu, c.clicked);

        EXPECT_EQ(Checked(submenu), QStringList({c.clicked}));
        EXPECT_EQ(refresh->Interval(), c.chosen);
        EXPECT_EQ(Options().GetInt(TCVIntOption::AutoRefresh), c.chosen);
        // Fetched again, because the earlier pointer may be null when the row started with 0 and
        // the click is what gets the timer going.
        timer = refresh->Timer();
        EXPECT_EQ(timer && timer->Enabled(), c.chosen != 0);
        if (c.chosen != 0) {
            EXPECT_EQ(timer->Interval(), c.chosen);
        }

        // The interval is written again when the window goes.
        Options().SetInt(TCVIntOption::AutoRefresh, 7);
        // The 7 is a marker that no row uses. In the first row the option goes from 60000 to 0 by
        // the click, then to 7 by hand, and must be 0 again once the window is destroyed.
        window_.reset();
        EXPECT_EQ(Options().GetInt(TCVIntOption::AutoRefresh), c.chosen);
    }
}

TEST_F(TrayRefreshTest, EveryTickRefreshesAllTabsUntilRefreshingIsSwitchedOff) {
    SetHost("dms.example");
    // The shortest interval allowed keeps the wait for two ticks well inside the timeout below.
    Options().SetInt(TCVIntOption::AutoRefresh, TAutoRefresh::kShortestInterval);
    Open();
    OpenTab("https://dms.example/parts");
    OpenTab("https://dms.example/service");
    const QList<TBrowserTab*> tabs = Tabs()->AllTabs();
    // The tab that comes with the window and the two opened above.
    ASSERT_EQ(tabs.size(), 3);
    // Counts are read from the scripted engines, in the order of the fixed list `tabs`, so an
    // index means the same tab in every snapshot.
    const auto counts = [&] {
        QList<int> result;
        for (TBrowserTab* tab : tabs) result << EngineOf(tab)->refreshCount();
        return result;
    };
    const QList<int> before = counts();
    // Two more refreshes are asked for, since a single one would not show that the timer keeps
    // going. From 0, 0, 0 a state of 2, 2, 1 is not enough: every tab has to be reached on each
    // tick.
    const auto allRefreshedTwice = [&] {
        const QList<int> now = counts();
        for (int i = 0; i < now.size(); ++i)
            if (now[i] < before[i] + 2) return false;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allRefreshedTwice(), 10000);

    QMenu* submenu = OpenAutoRefreshMenu();
    ASSERT_TRUE(submenu);
    Click(submenu, "pmARefNo");
    // Switching off leaves the timer object in place and only disables it, which is why it is read
    // here without a null check.
    EXPECT_FALSE(window_->AutoRefresh()->Timer()->Enabled());
    EXPECT_EQ(Options().GetInt(TCVIntOption::AutoRefresh), 0);
}

TEST_F(TrayRefreshTest, NegativeStoredIntervalMeansNoRefreshing) {
    // The window is still open at the checks below, so it is the opening, not the closing, that
    // turns the stored -5 into 0.
    Options().SetInt(TCVIntOption::AutoRefresh, -5);
    Open();
    EXPECT_EQ(window_->AutoRefresh()->Interval(), 0);
    EXPECT_EQ(window_->AutoRefresh()->Timer(), nullptr);
    EXPECT_EQ(Options().GetInt(TCVIntOption::AutoRefresh), 0);
}

// --- Tray icon ---------------------------------------------------------------------------------

TEST_F(TrayRefreshTest, IconFollowsTheMinimiseToTraySwitch) {
    Open();
    QSystemTrayIcon* icon = Tray()->Icon();
    EXPECT_EQ(icon->toolTip(), "Brisklet");
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_EQ(icon->contextMenu(), Menu("pmTray"));
    // Off at creation.
    EXPECT_FALSE(Tray()->MinimizeToTray());
    EXPECT_FALSE(icon->isVisible());
    EXPECT_FALSE(Tray()->Enabled());

    Tray()->SetMinimizeToTray(true);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(Tray()->Enabled());
    Tray()->SetMinimizeToTray(false);
    EXPECT_FALSE(icon->isVisible());
    EXPECT_FALSE(Tray()->Enabled());

    // A disabled icon ignores clicks.
    window_->hide();
    // Emitting the signal by hand stands in for a click and needs no real notification area. The
    // window is hidden first because a handler that did react would show it, and the check would
    // notice.
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window_->isHidden());
}

TEST_F(TrayRefreshTest, MinimisingHidesTheWindowOnlyWithTheSwitchOnAndATray) {
    // Hiding needs both the switch and a tray. Each of the two is missing once, and the last row
    // leaves the question to the display itself.
    const struct {
        bool minimizeToTray;
        std::optional<bool> trayAvailable;  // nullopt: as this display says
        bool hidden;
    } cases[] = {
        {true, true, true},
        {true, false, false},
        {false, true, false},
        // The test display has no notification area.
        {true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimizeToTray << " " << c.trayAvailable.has_value());
        // Set before the window opens, so that the window meets the same answer from its creation
        // on.
        TTrayIcon::SetTrayAvailableForTesting(c.trayAvailable);
        Open();
        Tray()->SetMinimizeToTray(c.minimizeToTray);
        Minimise();
        if (c.hidden) {
            QTRY_VERIFY_WITH_TIMEOUT(window_->isHidden(), 5000);
        } else {
            // Qt counts a minimised window as visible, so these two together mean an ordinary
            // minimise, with the window still within the user's reach.
            EXPECT_TRUE(window_->isVisible());
            EXPECT_TRUE(window_->isMinimized());
        }
        EXPECT_EQ(Tray()->MinimizedToTray(), c.hidden);
        // The icon's own flag follows the switch alone. In the second row it is true although
        // there is no tray and the window was not hidden.
        EXPECT_EQ(Tray()->Icon()->isVisible(), c.minimizeToTray);
        window_.reset();
    }
}

TEST_F(TrayRefreshTest, TrayMenuOffersMinimiseOrRestoreAndEachWayBringsTheWindowBack) {
    TTrayIcon::SetTrayAvailableForTesting(true);
    // The lambdas capture the fixture and read window_ when they run, so one table serves the new
    // window that each round creates.
    const struct {
        const char* way;
        std::function<void()> restore;
    } ways[] = {
        {"icon click", [this] { emit Tray()->Icon()->activated(QSystemTrayIcon::Trigger); }},
        {"menu's first item",
         [this] {
             QMenu* tray = Tray()->Icon()->contextMenu();
             Popup(tray, window_.get());
             Click(tray, "pmTrayRestore");
         }},
        {"hand-over", [this] { window_->OpenHandedOver(QString(), false); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        Open();
        Tray()->SetMinimizeToTray(true);
        // Maximised beforehand, so that coming back in the normal state would be noticed as a
        // loss.
        window_->showMaximized();
        QMenu* tray = Tray()->Icon()->contextMenu();
        ASSERT_TRUE(tray);

        Popup(tray, window_.get());
        EXPECT_EQ(Captions(tray), QStringList({"&Minimize", "-", "E&xit"}));
        // The first item is one action under two captions. Its object name stays pmTrayRestore
        // even while it reads "&Minimize".
        EXPECT_EQ(tray->defaultAction(), Action("pmTrayRestore"));
        tray->close();

        Minimise();
        QTRY_VERIFY_WITH_TIMEOUT(window_->isHidden(), 5000);
        Popup(tray, window_.get());
        EXPECT_EQ(Captions(tray), QStringList({"&Restore", "-", "E&xit"}));
        tray->close();

        w.restore();
        // Checked without waiting: each way has to have the window back by the time it returns.
        EXPECT_TRUE(window_->isVisible());
        EXPECT_FALSE(window_->isMinimized());
        EXPECT_TRUE(window_->isMaximized());
        EXPECT_FALSE(Tray()->MinimizedToTray());
        Popup(tray, window_.get());
        EXPECT_EQ(tray->actions().first()->text(), "&Minimize");
        tray->close();
        window_.reset();
    }
}

TEST_F(TrayRefreshTest, IconClickAndMenuSendTheShownWindowToTheTray) {
    TTrayIcon::SetTrayAvailableForTesting(true);
    Open();
    Tray()->SetMinimizeToTray(true);
    // The same click works both ways. It sends the shown window to the tray here and brings it
    // back below.
    emit Tray()->Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window_->isHidden());
    EXPECT_TRUE(Tray()->MinimizedToTray());
    emit Tray()->Icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window_->isVisible());

    QMenu* tray = Tray()->Icon()->contextMenu();
    Popup(tray, window_.get());
    Click(tray, "pmTrayRestore");
    EXPECT_TRUE(window_->isHidden());
    EXPECT_TRUE(Tray()->MinimizedToTray());

    // Switching the tray off does not leave the window out of reach.
    Tray()->SetMinimizeToTray(false);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(Tray()->Icon()->isVisible());
}

TEST_F(TrayRefreshTest, TrayExitClosesTheWindowThroughItsClosingSequence) {
    TTrayIcon::SetTrayAvailableForTesting(true);
    // Exit has to work from the shown window and from the tray, where the window is hidden when
    // the question comes up.
    for (const bool inTray : {false, true}) {
        SCOPED_TRACE(inTray);
        Options().SetBool(TCVBoolOption::ConfirmShutdown, true);
        Open();
        Tray()->SetMinimizeToTray(true);
        if (inTray) {
            Minimise();
            QTRY_VERIFY_WITH_TIMEOUT(window_->isHidden(), 5000);
        }
        QSignalSpy closed(window_.get(), &TfrmMain::closed);
        // The shutdown question is asked on the shown window, and answered yes.
        mainwindowtest::ConfirmAnswerer answer(true, false);
        QMenu* tray = Tray()->Icon()->contextMenu();
        Popup(tray, window_.get());
        Click(tray, "pmTrayExit");
        // Exactly one closed signal and one answered question: leaving from the tray neither skips
        // the confirmation nor asks it twice.
        QTRY_COMPARE_WITH_TIMEOUT(closed.count(), 1, 5000);
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(answer.caption, "Close Brisklet");
        EXPECT_FALSE(window_->isVisible());
        window_.reset();
    }
}

}  // namespace
