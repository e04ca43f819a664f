/*
 * Drives the program's main window with scripted page engines and checks how its tab manager
 * opens, orders, closes and lists tabs, and what the window shows of them. Actions arrive through
 * menus, buttons, strip signals or direct calls, while EngineOf() supplies what a page would
 * report or answer. Closing tabs takes several turns of the event loop, so the tests wait for a
 * tab count or a pointer to change before they check the rest. Counts include the home tab, which
 * the fixture opens first.
 */
#include "ui/main_window_fixture.h"

#include "blocking/popup_policy.h"
#include "tabs/tab_list_dialogs.h"
#include "ui/bars/bars.h"
#include "ui/bars/status_bar.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

#include "support/modal_dialogs.h"

using namespace mainwindowtest;

namespace {

// Starts each test with a single tab, the home tab, already at the address of the host.
class TabManagerTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The host must be set before the window opens, since the home tab takes its address from
        // it. The wait below keeps a test from starting before that address is in place.
        SetHost("dms.example");
        Open();
        QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example");
    }
    int IndexOf(TBrowserTab* tab) const { return Tabs()->IndexOf(tab); }
};

TEST_F(TabManagerTest, NewBlankGoesNextToTheActiveTabOrAtTheEnd) {
    for (const bool atEnd : {false, true}) {
        TBrowserTab* a = Home();
        TBrowserTab* b = OpenTab("http://x.example/b");
        TBrowserTab* c = OpenTab("http://x.example/c");
        // With b in front and c behind it the two rules give different places: next to the active
        // tab means index 2, at the end means index 3.
        Tabs()->ActivateTab(b);
        Tabs()->Switches().OpenNewAtEnd = atEnd;
        Tabs()->NewBlank();
        TBrowserTab* added = Tabs()->ActiveTab();
        ASSERT_EQ(Tabs()->Count(), 4);
        EXPECT_NE(added, b);
        EXPECT_EQ(added->CurrentURL(), "about:blank");
        const QList<TBrowserTab*> expected =
            atEnd ? QList<TBrowserTab*>{a, b, c, added} : QList<TBrowserTab*>{a, b, added, c};
        EXPECT_EQ(Tabs()->AllTabs(), expected) << atEnd;
        // A blank, idle tab is used again instead of adding one.
        Tabs()->NewBlank();
        EXPECT_EQ(Tabs()->Count(), 4);
        EXPECT_EQ(Tabs()->ActiveTab(), added);
        // The same window serves both passes, so the switch is put back and the extra tabs are
        // closed. The count of 4 in the next pass relies on only the home tab being left.
        Tabs()->Switches().OpenNewAtEnd = false;
        Tabs()->CloseAllTabs(false);
        QTRY_COMPARE(Tabs()->Count(), 1);
    }
}

TEST_F(TabManagerTest, TheHomeTabNeverClosesAndTheOnlyOtherTabResetsInPlace) {
    Tabs()->CloseActiveTab();
    // Nothing is expected to happen, so there is no change to wait for. The short wait gives a
    // delayed close the chance to show itself before the count is checked.
    QTest::qWait(20);
    ASSERT_EQ(Tabs()->Count(), 1);
    EXPECT_EQ(Home()->CurrentURL(), "http://dms.example");

    // A window whose only tab is an ordinary tab: closing it keeps a blank tab.
    Home()->SetIsHomeTab(false);
    TBrowserTab* only = Tabs()->ActiveTab();
    Tabs()->CloseActiveTab();
    // The check goes through the pointer taken before the close, so it also shows that the same
    // tab object was reset and not replaced by a new one.
    QTRY_COMPARE(only->CurrentURL(), "about:blank");
    EXPECT_EQ(Tabs()->Count(), 1);
    EXPECT_EQ(window_->pcPage()->Caption(0).trimmed(), "Blank");
}

TEST_F(TabManagerTest, CloseAllKeepsTheHomeTabAndATabHiddenFromCloseAll) {
    OpenTab("http://x.example/1");
    TBrowserTab* kept = OpenTab("http://x.example/2");
    OpenTab("http://x.example/3");
    kept->SetHideFromCloseAll(true);
    QList<QString> remembered;
    // The callback stores the address and not the tab, because the tab itself is about to be
    // destroyed.
    Tabs()->SetRememberClosedTab([&](TBrowserTab* tab) { remembered << tab->CurrentURL(); });

    bool completed = false;
    Tabs()->CloseAllTabs(false, [&](bool ok) { completed = ok; });
    // The closing goes on after the call has returned, so the results are valid only once the
    // manager reports that it has finished.
    QTRY_VERIFY(!Tabs()->IsClosingAll());
    EXPECT_TRUE(completed);
    // Of home, 1, 2 and 3 only the home tab and tab 2 are left, still in their old order.
    EXPECT_EQ(Tabs()->AllTabs(), (QList<TBrowserTab*>{Home(), kept}));
    EXPECT_EQ(Tabs()->ActiveTab(), kept);
    // Every tab Close All closes is remembered, from the last to the first; the home tab stays
    // and is not.
    EXPECT_EQ(remembered, (QList<QString>{"http://x.example/3", "http://x.example/1"}));
}

// Close All from each of its commands: every page is asked, from the last tab to the first,
// before any tab closes; one page that stays keeps every tab and is brought to the front.
TEST_F(TabManagerTest, CloseAllAsksEveryPageBeforeAnyTabCloses) {
    // Qt delivers a shortcut only to an active window, so without this the Ctrl+Shift+W case would
    // do nothing.
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // Runs a command the way a user reaches it: by keys, by the tool button, through the tab's own
    // menu, or through a menu item of the bars. The name decides which, and names not handled
    // first are taken as actions of the bars.
    const auto run = [this](const QString& command) {
        if (command == "Ctrl+Shift+W") {
            QTest::keyClick(window_.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
            // The keys are let go again (Shift would send the next address to a new tab).
            QTest::keyRelease(window_.get(), Qt::Key_Shift, Qt::ControlModifier);
            QTest::keyRelease(window_.get(), Qt::Key_Control);
            ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
        } else if (command == "tbCloseAll")
            window_->Bars()->FindToolButton(command)->click();
        else if (command == "pmTabCloseAllDefault")
            ClickMenuItem(Tabs()->TabMenu()->findChild<QAction*>(command));
        else
            ClickMenuItem(window_->Bars()->action(command));
    };
    struct Case {
        const char* command;
        int stays;  // the page that stays: 0 the last tab (asked first) ... 2 the first; -1 none
    } cases[] = {
        {"Ctrl+Shift+W", 1},         {"tbCloseAll", 0},          {"pmFileCloseAllCloseAll", -1},
        {"pmTabCloseAllDefault", 2}, {"pmCloseAllCloseAll", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " stays " + std::to_string(c.stays));
        QList<QPointer<TBrowserTab>> pages;  // in the order they are asked: last tab first
        for (int i = 0; i < 3; ++i)
            pages.prepend(OpenTab(QStringLiteral("http://x.example/%1").arg(i)));
        // Without a ready answer a page leaves its unload question open until scriptCloseAnswer()
        // is called. That lets the test look at the tabs between two questions.
        for (TBrowserTab* page : pages) EngineOf(page)->setUnloadAnswer(std::nullopt);
        QStringList remembered;
        Tabs()->SetRememberClosedTab([&](TBrowserTab* tab) { remembered << tab->CurrentURL(); });

        run(QString::fromLatin1(c.command));
        for (int i = 0; i < pages.size(); ++i) {
            // When page i is asked, every page before it has already agreed, and the pages after
            // it must not have been asked yet.
            QTRY_COMPARE(EngineOf(pages[i])->closeRequestCount(), 1);
            for (int later = i + 1; later < pages.size(); ++later)
                EXPECT_EQ(EngineOf(pages[later])->closeRequestCount(), 0) << later;
            EXPECT_EQ(Tabs()->Count(), 4) << "no tab closes while pages are asked";
            // With stays = 1, page 0 agrees, page 1 refuses and the loop ends, so page 2 must
            // never be asked. With -1 the condition is never met and all three agree.
            const bool stay = i == c.stays;
            EngineOf(pages[i])->scriptCloseAnswer(!stay);
            if (stay) break;
        }
        if (c.stays >= 0) {
            QTRY_VERIFY(!Tabs()->IsClosingAll());
            // The manager has already finished, so this wait is for closes that might still be
            // queued. They would lower the count checked next.
            QTest::qWait(20);
            EXPECT_EQ(Tabs()->Count(), 4);
            // A QPointer turns null when its object is deleted, so this shows that even the pages
            // that had agreed were kept.
            for (const QPointer<TBrowserTab>& page : pages) EXPECT_TRUE(page);
            for (int later = c.stays + 1; later < pages.size(); ++later)
                EXPECT_EQ(EngineOf(pages[later])->closeRequestCount(), 0) << later;
            EXPECT_EQ(Tabs()->ActiveTab(), pages[c.stays].data());
            // A page that agreed but was kept must not count as closed, so nothing may be
            // remembered.
            EXPECT_TRUE(remembered.isEmpty());
            // Out of the way for the next case.
            for (TBrowserTab* page : pages) EngineOf(page)->setUnloadAnswer(true);
            Tabs()->CloseAllTabs(false);
            QTRY_COMPARE(Tabs()->Count(), 1);
            continue;
        }
        // All agreed: the tabs close without a second question.
        QTRY_COMPARE(Tabs()->Count(), 1);
        EXPECT_EQ(Tabs()->ActiveTab(), Home());
        EXPECT_EQ(remembered.size(), 3);
        for (const QPointer<TBrowserTab>& page : pages) {
            // The count can drop before the tab objects are deleted, so a page may or may not
            // still exist here. Its counter is read only if it does, and must still be 1. The wait
            // below then sees it go.
            if (page) {
                EXPECT_EQ(EngineOf(page)->closeRequestCount(), 1);
            }
            QTRY_VERIFY(!page);
        }
    }
}

TEST_F(TabManagerTest, CloseAllAsksFirstAndItsCheckBoxSwitchesTheQuestionOff) {
    Options().SetBool(TCVBoolOption::ConfirmCloseAll, true);
    OpenTab("http://x.example/1");
    {
        // The answer refuses the closing but ticks the check box. The block ends its life before
        // the command is run a second time.
        ConfirmAnswerer answer(false, true);
        window_->findChild<QAction*>("pmFileCloseAllCloseAll")->trigger();
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(answer.caption, "Close All");
    }
    // The tab stays because the answer was no, yet the tick in the box is still stored.
    EXPECT_EQ(Tabs()->Count(), 2);
    EXPECT_FALSE(Options().GetBool(TCVBoolOption::ConfirmCloseAll));
    // With the option now off, the command closes the tab straight away, with nobody there to
    // answer a question.
    window_->findChild<QAction*>("pmFileCloseAllCloseAll")->trigger();
    QTRY_COMPARE(Tabs()->Count(), 1);
}

TEST_F(TabManagerTest, TheTabsMenuNumbersTheFirstNineAndIndentsTheRest) {
    // Eleven tabs and the home tab make twelve entries, enough to go past the nine that get a
    // number. The "&" in the titles tests its escaping.
    for (int i = 1; i <= 11; ++i) {
        TBrowserTab* tab = OpenTab(QStringLiteral("http://x.example/%1").arg(i));
        EngineOf(tab)->scriptTitleChange(QStringLiteral("Page %1 & co").arg(i));
    }
    Tabs()->ActivatePage(4);
    QMenu menu;
    Tabs()->FillTabsMenu(&menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 12);
    // Page 1 is the second tab, hence the number 2. The single "&" makes that digit the access
    // key, while "&&" shows as one ampersand. Entry 11 is beyond the ninth and gets blanks in
    // place of the number.
    EXPECT_EQ(items.at(1)->text(), "&2    Page 1 && co");
    EXPECT_EQ(items.at(11)->text(), "      Page 11 && co");
    EXPECT_EQ(items.at(11)->statusTip(), "http://x.example/11");
    // The default entry marks the active page. Entry i stands for page i, so page 4 is entry 4,
    // and triggering entry 7 below must activate page 7.
    EXPECT_EQ(menu.defaultAction(), items.at(4));
    items.at(7)->trigger();
    EXPECT_EQ(window_->pcPage()->ActivePageIndex(), 7);
}

// A refused window never takes the page area: the tab the user was on stays in front, selected
// in the strip, while the refused tab waits for its sweep.
TEST_F(TabManagerTest, ARefusedPopupLeavesTheTabTheUserWasOnInFront) {
    auto* pageArea = window_->findChild<QStackedWidget*>("pnlPages");
    ASSERT_NE(pageArea, nullptr);
    // A listed address is refused at its first navigation, a script address at once.
    PopupPolicy* popups = window_->Popups();
    // With the notification off, a blocked address is handled without telling the user, so nothing
    // comes between the refusal and the checks.
    popups->SetPopupNotifyOn(false);
    // The new entry is followed by a reload and by switching list blocking on, all before the
    // first popup is tried.
    ASSERT_TRUE(popups->AddToPopupList("pop.example/"));
    popups->ReloadPopupList();
    popups->SetPopupListBlocking(true);
    struct Case {
        bool newTabsAtEnd;
        bool foreground;
        const char* address;
    } cases[] = {
        {false, true, "javascript:void(0)"},
        {true, true, "http://pop.example/ad"},
        {false, true, "http://pop.example/ad"},
        {true, false, "javascript:void(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + (c.newTabsAtEnd ? " at end" : "") +
                     (c.foreground ? " foreground" : ""));
        TBrowserTab* opener = OpenTab("http://x.example/opener");
        // A tab behind the opener makes the two placements differ: next to the opener or at the
        // end.
        OpenTab("http://x.example/next");
        Tabs()->ActivateTab(opener);
        Tabs()->Switches().OpenNewAtEnd = c.newTabsAtEnd;
        Tabs()->Switches().OpenNewInForeground = c.foreground;

        EngineOf(opener)->scriptNewWindow(QString::fromLatin1(c.address));
        // The refused tab still counts here: home, opener, next and the refused one make four.
        // That is why the checks after this line can catch it taking the front.
        ASSERT_EQ(Tabs()->Count(), 4);
        EXPECT_EQ(Tabs()->ActiveTab(), opener);
        EXPECT_EQ(pageArea->currentWidget(), opener);
        // Page indexes and strip indexes are separate numberings, so the page's index is converted
        // before the comparison.
        EXPECT_EQ(window_->pcPage()->ActiveTabIndex(),
                  window_->pcPage()->TabIndexOfPage(Tabs()->IndexOf(opener)));
        QTRY_COMPARE_WITH_TIMEOUT(Tabs()->Count(), 3, 5000);
        EXPECT_EQ(Tabs()->ActiveTab(), opener);
        EXPECT_EQ(pageArea->currentWidget(), opener);

        // Switches() returns a reference, so assigning a fresh object resets both switches changed
        // above before the next case.
        Tabs()->Switches() = TTabSwitches();
        Tabs()->CloseAllTabs(false);
        QTRY_COMPARE(Tabs()->Count(), 1);
    }
}

TEST_F(TabManagerTest, ARefusedPopupIsSweptAboutTwoSecondsLater) {
    const int before = Tabs()->Count();
    QElapsedTimer clock;
    // The clock starts before the popup is refused, so the measured time cannot be shorter than
    // the delay itself.
    clock.start();
    EngineOf(Home())->scriptNewWindow("javascript:void(0)");
    ASSERT_EQ(Tabs()->Count(), before + 1);
    // The home tab was the only one, so the new tab is the last whichever placement rule applies.
    TBrowserTab* pending = Tabs()->TabAt(Tabs()->Count() - 1);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->Discarded());
    // The tab is counted by the manager although the strip does not show it, so Count() can be
    // larger than the number of tabs the user sees.
    EXPECT_FALSE(pending->TabVisible());
    QTRY_COMPARE_WITH_TIMEOUT(Tabs()->Count(), before, 5000);
    // The bound is a little below two seconds because a timer may fire slightly early, as Qt's
    // coarse timers do. The wait above sets the upper bound of five seconds.
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(Tabs()->ActiveTab(), Home());
}

TEST_F(TabManagerTest, ANewWindowInTheBackgroundLeavesTheCurrentTabActive) {
    Tabs()->Switches().OpenNewInForeground = false;
    EngineOf(Home())->scriptNewWindow("http://dms.example/window");
    ASSERT_EQ(Tabs()->Count(), 2);
    EXPECT_EQ(Tabs()->ActiveTab(), Home());
    TBrowserTab* opened = Tabs()->TabAt(1);
    // Unlike a refused window, a tab opened in the background is visible in the strip and has its
    // address at once.
    EXPECT_TRUE(opened->TabVisible());
    EXPECT_EQ(opened->CurrentURL(), "http://dms.example/window");
}

TEST_F(TabManagerTest, MouseRulesOnTheStrip) {
    // The strip's signals are emitted by hand in this test, so it checks the rules applied to a
    // press and not how the strip recognises one.
    TCVPageControl* strip = window_->pcPage();
    TBrowserTab* second = OpenTab("http://x.example/2");
    OpenTab("http://x.example/3");
    Tabs()->ActivateTab(Home());

    // A middle click closes only when switched on.
    emit strip->tabPressed(1, Qt::MiddleButton, Qt::NoModifier);
    EXPECT_EQ(Tabs()->Count(), 3);
    Tabs()->Switches().CloseTabOnMiddleClick = true;
    emit strip->tabPressed(1, Qt::MiddleButton, Qt::NoModifier);
    QTRY_COMPARE(Tabs()->Count(), 2);
    // An index of -1 means the manager no longer knows the tab. The count alone would not tell
    // whether the pressed tab or its neighbour was closed.
    EXPECT_EQ(Tabs()->IndexOf(second), -1);
    EXPECT_EQ(Tabs()->ClickedTab(), -1);

    // A Ctrl+right click that closes a tab shows no menu at its release.
    Tabs()->Switches().CloseTabOnCtrlRightClick = true;
    // After the first close the third tab has moved up to index 1, so this press is aimed at it.
    // The menu request that follows stands for the release of the same click.
    emit strip->tabPressed(1, Qt::RightButton, Qt::ControlModifier);
    emit strip->contextMenuRequested(1, QPoint(10, 10));
    QTRY_COMPARE(Tabs()->Count(), 1);
    EXPECT_FALSE(Tabs()->TabMenu()->isVisible());

    // A double click closes (the default), but never the home tab.
    emit strip->tabDoubleClicked(0, Qt::NoModifier);
    // Nothing should change, so the test waits briefly to let a queued close come through before
    // it counts.
    QTest::qWait(20);
    EXPECT_EQ(Tabs()->Count(), 1);
}

TEST_F(TabManagerTest, DroppedLinksOpenInANewTabOrReplaceTheDroppedOnTab) {
    TCVPageControl* strip = window_->pcPage();
    TBrowserTab* other = OpenTab("http://x.example/other");
    Tabs()->ActivateTab(Home());

    // Index 0 is the home tab, which is also active here. The link opens in a tab of its own, the
    // blanks around it are removed, and the home tab keeps its address.
    emit strip->linkDropped(0, "  http://x.example/dropped  ");
    ASSERT_EQ(Tabs()->Count(), 3);
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://x.example/dropped");
    EXPECT_EQ(Home()->CurrentURL(), "http://dms.example");

    QTemporaryDir dir;
    const QString shortcut = dir.filePath("site.URL");
    // A dropped shortcut file is opened for the address in its URL line, not for its own path. The
    // extension is in capitals, so the match must not depend on case.
    ASSERT_TRUE(WriteFile(shortcut, "[InternetShortcut]\r\nURL=http://x.example/from-file\r\n"));
    // The target is neither the home tab nor the active one, which is now the tab opened by the
    // first drop. Its page is replaced and the count stays at 3.
    emit strip->linkDropped(strip->TabIndexOfPage(Tabs()->IndexOf(other)), shortcut);
    EXPECT_EQ(Tabs()->Count(), 3);
    EXPECT_EQ(other->CurrentURL(), "http://x.example/from-file");

    // An index of -1 means the drop hit no tab, and the link is then ignored.
    emit strip->linkDropped(-1, "http://x.example/nowhere");
    EXPECT_EQ(Tabs()->Count(), 3);
}

TEST_F(TabManagerTest, OpenListedUrlNamesAndLocksItsTab) {
    // The leading "*" asks for a locked tab and is not part of the address: neither CurrentURL()
    // nor HomeURL() may contain it.
    TBrowserTab* tab = Tabs()->OpenListedUrl("*http://x.example/locked", "Stock", nullptr, false);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->CurrentURL(), "http://x.example/locked");
    EXPECT_EQ(tab->HomeURL(), "http://x.example/locked");
    EXPECT_EQ(tab->StickyName(), "Stock");
    EXPECT_TRUE(tab->Locked());
    EXPECT_EQ(Tabs()->ActiveTab(), tab);
}

}  // namespace

namespace {

TEST_F(TabManagerTest, TheCloseAllListClosesTheTickedTabsOnly) {
    TBrowserTab* first = OpenTab("http://x.example/1");
    TBrowserTab* second = OpenTab("http://x.example/2");
    EngineOf(first)->scriptTitleChange("First");
    EngineOf(second)->scriptTitleChange("Second");
    QList<QString> remembered;
    Tabs()->SetRememberClosedTab([&](TBrowserTab* tab) { remembered << tab->CurrentURL(); });

    // The home tab never closes, so the list leaves it out; the user unticks the first tab.
    QStringList lines;
    // The menu command runs the dialog modally, so the answer has to be in place before the
    // command is clicked.
    testsupport::WhenModal<TfrmCloseAll>([&](TfrmCloseAll* dialog) {
        for (int i = 0; i < dialog->LineCount(); ++i) lines << dialog->LineText(i);
        dialog->SetTicked(0, false);
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    ClickMenuItem(window_->Bars()->action("pmFileCloseAllShowList"));

    QPointer<TBrowserTab> gone(second);
    QTRY_VERIFY(gone.isNull());
    EXPECT_EQ(lines, QStringList({"First", "Second"}));
    EXPECT_EQ(Tabs()->AllTabs(), (QList<TBrowserTab*>{Home(), first}));
    EXPECT_EQ(remembered, QList<QString>{"http://x.example/2"});
}

// The lists show a tab as the strip does: its sticky name, else its (shortened) caption, with a
// single "&" and without the active tab's padding.
TEST_F(TabManagerTest, TabListLinesShowTheCaptionsOfTheStrip) {
    TBrowserTab* longTitle = OpenTab("http://x.example/long");
    EngineOf(longTitle)->scriptTitleChange(QString(60, u'x'));
    TBrowserTab* ampersand = OpenTab("http://x.example/amp");
    EngineOf(ampersand)->scriptTitleChange("Parts & Service");
    TBrowserTab* named = OpenTab("http://x.example/named");
    named->SetStickyName("Stock");

    const TTabListLines lines = Tabs()->TabListLines();
    ASSERT_EQ(lines.size(), 4);
    // The title of 60 characters is cut to its first 35 and gets three dots, 38 in all.
    EXPECT_EQ(lines[1].ShownText(), QString(35, u'x') + "...");
    EXPECT_EQ(lines[2].ShownText(), "Parts & Service");
    EXPECT_EQ(lines[3].ShownText(), "Stock");
    // These lines do include the home tab and mark it with a flag, so four tabs give four lines
    // and the ordinary ones start at index 1.
    EXPECT_TRUE(lines[0].isHomeTab);
}

// The ticked tabs close all or none: every page is asked, from the last line to the first,
// before any of them closes.
TEST_F(TabManagerTest, TheCloseAllListClosesAllOrNone) {
    QPointer<TBrowserTab> first = OpenTab("http://x.example/1");
    QPointer<TBrowserTab> second = OpenTab("http://x.example/2");
    QPointer<TBrowserTab> third = OpenTab("http://x.example/3");
    // The pages hold their answer to the unload question until the test gives it.
    for (TBrowserTab* tab : {first.data(), second.data(), third.data()})
        EngineOf(tab)->setUnloadAnswer(std::nullopt);
    const auto tickAllButTheFirst = [] {
        testsupport::WhenModal<TfrmCloseAll>([](TfrmCloseAll* dialog) {
            dialog->SetTicked(0, false);
            QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
        });
    };

    // The last ticked page agrees, the one before it stays: nothing closes.
    tickAllButTheFirst();
    ClickMenuItem(window_->Bars()->action("pmCloseAllShowList"));
    QTRY_COMPARE(EngineOf(third)->closeRequestCount(), 1);
    EXPECT_EQ(EngineOf(second)->closeRequestCount(), 0);
    EngineOf(third)->scriptCloseAnswer(true);
    QTRY_COMPARE(EngineOf(second)->closeRequestCount(), 1);
    EXPECT_EQ(Tabs()->Count(), 4);
    EngineOf(second)->scriptCloseAnswer(false);
    QTRY_VERIFY(!Tabs()->IsClosingAll());
    QTest::qWait(20);
    // The third tab had agreed and must still be there. The second, which refused, has been
    // brought to the front.
    EXPECT_EQ(Tabs()->AllTabs(), (QList<TBrowserTab*>{Home(), first, second, third}));
    EXPECT_EQ(Tabs()->ActiveTab(), second.data());
    EXPECT_EQ(EngineOf(first)->closeRequestCount(), 0);

    // Both agree: both close, neither is asked a second time.
    tickAllButTheFirst();
    ClickMenuItem(window_->Bars()->action("pmCloseAllShowList"));
    // The counters keep running across both rounds, so 2 means one question in each. The same
    // holds for the second tab below.
    QTRY_COMPARE(EngineOf(third)->closeRequestCount(), 2);
    EngineOf(third)->scriptCloseAnswer(true);
    QTRY_COMPARE(EngineOf(second)->closeRequestCount(), 2);
    // The third tab has agreed by now, but it must wait for the second one's answer, so all four
    // tabs are still there.
    EXPECT_EQ(Tabs()->Count(), 4);
    EngineOf(second)->scriptCloseAnswer(true);
    QTRY_VERIFY(second.isNull() && third.isNull());
    EXPECT_EQ(Tabs()->AllTabs(), (QList<TBrowserTab*>{Home(), first}));
    EXPECT_EQ(EngineOf(first)->closeRequestCount(), 0);
}

}  // namespace

// Two tabs are given different titles, histories, status texts, progress and privacy states. The
// window's title, Back button and status panels must then follow whichever tab is in front.
TEST_F(TabManagerTest, TheWindowShowsTheActiveTabOnlyAndFollowsEverySwitch) {
    TStatusBar* status = window_->Bars()->StatusBar();
    QToolButton* back = window_->Bars()->FindToolButton("tbBack");
    ASSERT_NE(back, nullptr);
    TCVPageControl* strip = window_->pcPage();
    // The privacy picture is shown while the active page impacts privacy.
    const auto privacyShown = [status] {
        return status->PanelAt(TStatusBar::PrivacyPanel)->ImageIndex() >= 0;
    };
    // Switches tabs with a mouse click in the middle of the tab, so the strip's own hit testing
    // takes part.
    const auto clickTab = [strip](TBrowserTab* tab) {
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->TabRect(tab->PageIndex()).center());
    };

    TBrowserTab* a = OpenTab("http://x.example/a1");
    // The second navigation gives this tab a page to go back to. The other tab gets none, so the
    // Back button tells the two apart.
    a->NavigateTab("http://x.example/a2");
    QTRY_VERIFY(a->CanGoBack());
    EngineOf(a)->scriptTitleChange("Alpha");
    TBrowserTab* b = OpenTab("http://x.example/b");
    QTRY_COMPARE(b->CurrentURL(), "http://x.example/b");
    EngineOf(b)->scriptTitleChange("Bravo");
    EngineOf(b)->scriptStatusText("http://x.example/b-link");
    ASSERT_EQ(Tabs()->ActiveTab(), b);
    EXPECT_EQ(window_->windowTitle(), "Bravo - Brisklet");
    EXPECT_FALSE(back->isEnabled());
    EXPECT_EQ(status->StatusText(TStatusBar::TextPanel), "http://x.example/b-link");
    EXPECT_FALSE(privacyShown());

    // What happens in a tab behind the active one shows nowhere.
    EngineOf(a)->scriptTitleChange("Alpha again");
    EngineOf(a)->scriptStatusText("http://x.example/a-link");
    // This makes four kinds of report from the tab behind: title, status text, progress and
    // privacy. The checks below expect none of them in the window.
    EngineOf(a)->scriptProgress(30, 100);
    EngineOf(a)->reportPrivacyImpacted(true);
    EXPECT_EQ(window_->windowTitle(), "Bravo - Brisklet");
    EXPECT_EQ(status->StatusText(TStatusBar::TextPanel), "http://x.example/b-link");
    EXPECT_EQ(status->StatusText(TStatusBar::ProgressPanel), "");
    EXPECT_FALSE(privacyShown());
    EXPECT_FALSE(back->isEnabled());

    // A click on its tab shows all of it, and its old status texts are gone.
    clickTab(a);
    ASSERT_EQ(Tabs()->ActiveTab(), a);
    EXPECT_EQ(window_->windowTitle(), "Alpha again - Brisklet");
    EXPECT_TRUE(back->isEnabled());
    // The tab keeps its title, history and privacy state while it is behind, but not its status
    // text: the link reported earlier is not shown now.
    EXPECT_EQ(status->StatusText(TStatusBar::TextPanel), "");
    EXPECT_TRUE(privacyShown());
    // Now in front, its own events show at once.
    EngineOf(a)->scriptStatusText("http://x.example/a-link");
    EngineOf(a)->scriptProgress(40, 100);
    EXPECT_EQ(status->StatusText(TStatusBar::TextPanel), "http://x.example/a-link");
    EXPECT_EQ(status->StatusText(TStatusBar::ProgressPanel), "40%");

    clickTab(b);
    ASSERT_EQ(Tabs()->ActiveTab(), b);
    EXPECT_EQ(window_->windowTitle(), "Bravo - Brisklet");
    EXPECT_FALSE(back->isEnabled());
    // The text this tab showed before the switch is not brought back either, and the 40% of the
    // other tab is cleared.
    EXPECT_EQ(status->StatusText(TStatusBar::TextPanel), "");
    EXPECT_EQ(status->StatusText(TStatusBar::ProgressPanel), "");
    EXPECT_FALSE(privacyShown());

    // Closing the active tab shows the tab that takes its place.
    Tabs()->CloseActiveTab();
    // The order is home, a, b, so with b closed its left neighbour a comes to the front. The
    // window must then show the state of a without a click.
    QTRY_COMPARE(Tabs()->ActiveTab(), a);
    EXPECT_EQ(window_->windowTitle(), "Alpha again - Brisklet");
    EXPECT_TRUE(back->isEnabled());
    EXPECT_TRUE(privacyShown());
}
