#include "ui/main_window_fixture.h"

#include "tabs/tab_list_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

using namespace mainwindowtest;

namespace {

class TabManagerTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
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
        Tabs()->Switches().OpenNewAtEnd = false;
        Tabs()->CloseAllTabs(false);
        QTRY_COMPARE(Tabs()->Count(), 1);
    }
}

TEST_F(TabManagerTest, TheHomeTabNeverClosesAndTheOnlyOtherTabResetsInPlace) {
    Tabs()->CloseActiveTab();
    QTest::qWait(20);
    ASSERT_EQ(Tabs()->Count(), 1);
    EXPECT_EQ(Home()->CurrentURL(), "http://dms.example");

    // A window whose only tab is an ordinary tab: closing it keeps a blank tab.
    Home()->SetIsHomeTab(false);
    TBrowserTab* only = Tabs()->ActiveTab();
    Tabs()->CloseActiveTab();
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
    Tabs()->SetRememberClosedTab([&](TBrowserTab* tab) { remembered << tab->CurrentURL(); });

    bool completed = false;
    Tabs()->CloseAllTabs(false, [&](bool ok) { completed = ok; });
    QTRY_VERIFY(!Tabs()->IsClosingAll());
    EXPECT_TRUE(completed);
    EXPECT_EQ(Tabs()->AllTabs(), (QList<TBrowserTab*>{Home(), kept}));
    EXPECT_EQ(Tabs()->ActiveTab(), kept);
    // Every tab Close All puts to the question is remembered, from the last to the first.
    EXPECT_EQ(remembered,
              (QList<QString>{"http://x.example/3", "http://x.example/1", "http://dms.example"}));
}

TEST_F(TabManagerTest, CloseAllAsksFirstAndItsCheckBoxSwitchesTheQuestionOff) {
    Options().SetBool(TCVBoolOption::ConfirmCloseAll, true);
    OpenTab("http://x.example/1");
    {
        ConfirmAnswerer answer(false, true);
        window_->findChild<QAction*>("pmFileCloseAllCloseAll")->trigger();
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(answer.caption, "Close All");
    }
    EXPECT_EQ(Tabs()->Count(), 2);
    EXPECT_FALSE(Options().GetBool(TCVBoolOption::ConfirmCloseAll));
    window_->findChild<QAction*>("pmFileCloseAllCloseAll")->trigger();
    QTRY_COMPARE(Tabs()->Count(), 1);
}

TEST_F(TabManagerTest, TheTabsMenuNumbersTheFirstNineAndIndentsTheRest) {
    for (int i = 1; i <= 11; ++i) {
        TBrowserTab* tab = OpenTab(QStringLiteral("http://x.example/%1").arg(i));
        EngineOf(tab)->scriptTitleChange(QStringLiteral("Page %1 & co").arg(i));
    }
    Tabs()->ActivatePage(4);
    QMenu menu;
    Tabs()->FillTabsMenu(&menu);
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 12);
    EXPECT_EQ(items.at(1)->text(), "&2    Page 1 && co");
    EXPECT_EQ(items.at(11)->text(), "      Page 11 && co");
    EXPECT_EQ(items.at(11)->statusTip(), "http://x.example/11");
    EXPECT_EQ(menu.defaultAction(), items.at(4));
    items.at(7)->trigger();
    EXPECT_EQ(window_->pcPage()->ActivePageIndex(), 7);
}

TEST_F(TabManagerTest, ARefusedPopupIsSweptAboutTwoSecondsLater) {
    const int before = Tabs()->Count();
    QElapsedTimer clock;
    clock.start();
    EngineOf(Home())->scriptNewWindow("javascript:void(0)");
    ASSERT_EQ(Tabs()->Count(), before + 1);
    TBrowserTab* pending = Tabs()->TabAt(Tabs()->Count() - 1);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->Discarded());
    EXPECT_FALSE(pending->TabVisible());
    QTRY_COMPARE_WITH_TIMEOUT(Tabs()->Count(), before, 5000);
    EXPECT_GE(clock.elapsed(), 1900);
    EXPECT_EQ(Tabs()->ActiveTab(), Home());
}

TEST_F(TabManagerTest, ANewWindowInTheBackgroundLeavesTheCurrentTabActive) {
    Tabs()->Switches().OpenNewInForeground = false;
    EngineOf(Home())->scriptNewWindow("http://dms.example/window");
    ASSERT_EQ(Tabs()->Count(), 2);
    EXPECT_EQ(Tabs()->ActiveTab(), Home());
    TBrowserTab* opened = Tabs()->TabAt(1);
    EXPECT_TRUE(opened->TabVisible());
    EXPECT_EQ(opened->CurrentURL(), "http://dms.example/window");
}

TEST_F(TabManagerTest, MouseRulesOnTheStrip) {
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
    EXPECT_EQ(Tabs()->IndexOf(second), -1);
    EXPECT_EQ(Tabs()->ClickedTab(), -1);

    // A Ctrl+right click that closes a tab shows no menu at its release.
    Tabs()->Switches().CloseTabOnCtrlRightClick = true;
    emit strip->tabPressed(1, Qt::RightButton, Qt::ControlModifier);
    emit strip->contextMenuRequested(1, QPoint(10, 10));
    QTRY_COMPARE(Tabs()->Count(), 1);
    EXPECT_FALSE(Tabs()->TabMenu()->isVisible());

    // A double click closes (the default), but never the home tab.
    emit strip->tabDoubleClicked(0, Qt::NoModifier);
    QTest::qWait(20);
    EXPECT_EQ(Tabs()->Count(), 1);
}

TEST_F(TabManagerTest, DroppedLinksOpenInANewTabOrReplaceTheDroppedOnTab) {
    TCVPageControl* strip = window_->pcPage();
    TBrowserTab* other = OpenTab("http://x.example/other");
    Tabs()->ActivateTab(Home());

    emit strip->linkDropped(0, "  http://x.example/dropped  ");
    ASSERT_EQ(Tabs()->Count(), 3);
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://x.example/dropped");
    EXPECT_EQ(Home()->CurrentURL(), "http://dms.example");

    QTemporaryDir dir;
    const QString shortcut = dir.filePath("site.URL");
    ASSERT_TRUE(WriteFile(shortcut, "[InternetShortcut]\r\nURL=http://x.example/from-file\r\n"));
    emit strip->linkDropped(strip->TabIndexOfPage(Tabs()->IndexOf(other)), shortcut);
    EXPECT_EQ(Tabs()->Count(), 3);
    EXPECT_EQ(other->CurrentURL(), "http://x.example/from-file");

    emit strip->linkDropped(-1, "http://x.example/nowhere");
    EXPECT_EQ(Tabs()->Count(), 3);
}

TEST_F(TabManagerTest, OpenListedUrlNamesAndLocksItsTab) {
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
    QList<QString> remembered;
    Tabs()->SetRememberClosedTab([&](TBrowserTab* tab) { remembered << tab->CurrentURL(); });

    // The user unticks the first tab's line and confirms.
    auto* answer = new QTimer(Tabs());
    QObject::connect(answer, &QTimer::timeout, answer, [answer] {
        auto* dialog = qobject_cast<TfrmCloseAll*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        QListWidget* list = dialog->lstTabs;
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().contains("1")) list->item(i)->setCheckState(Qt::Unchecked);
        }
        dialog->accept();
        answer->deleteLater();
    });
    answer->start(5);
    window_->findChild<QAction*>("pmCloseAllShowList")->trigger();

    QPointer<TBrowserTab> gone(second);
    QTRY_VERIFY(gone.isNull());
    EXPECT_EQ(Tabs()->AllTabs(), (QList<TBrowserTab*>{Home(), first}));
    EXPECT_EQ(remembered.first(), "http://x.example/2");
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
    EXPECT_EQ(lines[1].ShownText(), QString(35, u'x') + "...");
    EXPECT_EQ(lines[2].ShownText(), "Parts & Service");
    EXPECT_EQ(lines[3].ShownText(), "Stock");
    EXPECT_TRUE(lines[0].isHomeTab);
}

TEST_F(TabManagerTest, TheCloseAllListAsksOnePageAfterAnother) {
    QPointer<TBrowserTab> first = OpenTab("http://x.example/1");
    QPointer<TBrowserTab> second = OpenTab("http://x.example/2");
    // Both pages hold their answer to the unload question until the test gives it.
    EngineOf(first)->setUnloadAnswer(std::nullopt);
    EngineOf(second)->setUnloadAnswer(std::nullopt);

    // The user leaves every tab ticked (the home tab too, which then stays as the last page).
    auto* answer = new QTimer(Tabs());
    QObject::connect(answer, &QTimer::timeout, answer, [answer] {
        auto* dialog = qobject_cast<TfrmCloseAll*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        dialog->accept();
        answer->deleteLater();
    });
    answer->start(5);
    window_->findChild<QAction*>("pmCloseAllShowList")->trigger();

    // The last page is asked first; the one before it only once that page has answered.
    QTRY_COMPARE(EngineOf(second)->closeRequestCount(), 1);
    EXPECT_EQ(EngineOf(first)->closeRequestCount(), 0);
    EngineOf(second)->scriptCloseAnswer(false);  // this page stays
    QTRY_COMPARE(EngineOf(first)->closeRequestCount(), 1);
    EngineOf(first)->scriptCloseAnswer(true);
    QTRY_VERIFY(first.isNull());
    EXPECT_EQ(Tabs()->AllTabs(), (QList<TBrowserTab*>{Home(), second.data()}));
}

}  // namespace
