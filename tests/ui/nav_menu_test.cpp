/*
 * Checks the Back and Forward menus that are built from a navigation stack. The tests fill a
 * TNavStack, let FillNavBackMenu or FillNavForwardMenu turn it into QMenu actions, and read those
 * back. An item's tag is its signed distance from the current entry, negative for older pages, and
 * a click hands that number to the callback.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <vector>

#include "browser/nav_menus.h"
#include "browser/nav_stack.h"

namespace {

// `current` is a zero-based index while the titles count from 1: MakeStack(5, 1) stands on Page 2.
TNavStack MakeStack(int count, int current) {
    TNavStack stack;
    for (int n = 1; n <= count; ++n) {
        TNavStackEntry& entry = stack.AddEntry();
        entry.Title = QStringLiteral("Page %1").arg(n);
        entry.URL = QStringLiteral("http://dms.test/%1").arg(n);
    }
    stack.SetCurrent(current);
    return stack;
}

// Page 30 is current, so 29 pages are older, but the menu stops at 24: item 0 is Page 29 with tag
// -1, item 23 is Page 6 with tag -24.
TEST(NavMenu, BackMenuListsOlderPagesNewestFirst) {
    TNavStack stack;
    for (int n = 1; n <= 30; ++n) {
        TNavStackEntry& entry = stack.AddEntry();
        entry.Title = QStringLiteral("Page %1").arg(n);
        entry.URL = QStringLiteral("http://dms.test/%1").arg(n);
        stack.SetCurrent(stack.Count() - 1);
    }
    QMenu menu;
    FillNavBackMenu(&menu, &stack, {});
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 24);
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(NavMenuTag(items[i]), -(i + 1));
        EXPECT_EQ(items[i]->text(), QStringLiteral("Page %1").arg(29 - i));
        EXPECT_EQ(items[i]->statusTip(), QStringLiteral("http://dms.test/%1").arg(29 - i));
    }
    QMenu forward;
    FillNavForwardMenu(&forward, &stack, {});
    EXPECT_TRUE(forward.actions().isEmpty());
}

// Pages 3 to 5 lie ahead of Page 2, with tags 1 to 3, and only Page 1 lies behind it.
TEST(NavMenu, ForwardMenuListsNewerPagesNearestFirst) {
    const TNavStack stack = MakeStack(5, 1);
    QMenu menu;
    FillNavForwardMenu(&menu, &stack, {});
    const QList<QAction*> items = menu.actions();
    ASSERT_EQ(items.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(NavMenuTag(items[i]), i + 1);
        EXPECT_EQ(items[i]->text(), QStringLiteral("Page %1").arg(i + 3));
    }
    QMenu back;
    FillNavBackMenu(&back, &stack, {});
    ASSERT_EQ(back.actions().size(), 1);
    EXPECT_EQ(back.actions().first()->text(), QStringLiteral("Page 1"));
}

TEST(NavMenu, AmpersandsAreDoubled) {
    // Qt takes a single & in an action's text as the mark of a shortcut letter, so each one is
    // doubled, even those already in a pair.
    EXPECT_EQ(NavMenuCaption(QStringLiteral("Q&A")), QStringLiteral("Q&&A"));
    EXPECT_EQ(NavMenuCaption(QStringLiteral("&&x&")), QStringLiteral("&&&&x&&"));
    TNavStack stack = MakeStack(2, 1);
    stack.Item(0).Title = QStringLiteral("Q&A");
    QMenu menu;
    FillNavBackMenu(&menu, &stack, {});
    ASSERT_EQ(menu.actions().size(), 1);
    QAction* item = menu.actions().first();
    EXPECT_EQ(item->text(), QStringLiteral("Q&&A"));
    // Shown as one literal ampersand, with no accelerator.
    EXPECT_EQ(item->iconText(), QStringLiteral("Q&A"));
    EXPECT_TRUE(item->shortcut().isEmpty());
}

TEST(NavMenu, ClickingAnItemPassesItsTag) {
    const TNavStack stack = MakeStack(6, 3);
    std::vector<int> clicked;
    QMenu back, forward;
    FillNavBackMenu(&back, &stack, [&](int delta) { clicked.push_back(delta); });
    FillNavForwardMenu(&forward, &stack, [&](int delta) { clicked.push_back(delta); });
    // From Page 4 the third older item is Page 1 (-3) and the second newer one is Page 6 (+2).
    back.actions().at(2)->trigger();
    forward.actions().at(1)->trigger();
    EXPECT_EQ(clicked, (std::vector<int>{-3, 2}));
}

TEST(NavMenu, RebuildingReplacesTheItemsAndNoBrowserLeavesItEmpty) {
    const TNavStack stack = MakeStack(4, 3);
    QMenu menu;
    menu.addAction(QStringLiteral("stale"));
    FillNavBackMenu(&menu, &stack, {});
    EXPECT_EQ(menu.actions().size(), 3);
    FillNavBackMenu(&menu, &stack, {});
    EXPECT_EQ(menu.actions().size(), 3);
    // A null stack still clears the three items of the last fill.
    FillNavBackMenu(&menu, nullptr, {});
    EXPECT_TRUE(menu.actions().isEmpty());
}

}  // namespace
