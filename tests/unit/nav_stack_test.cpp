/*
 * Checks TNavStack, a list of at most 25 visited pages with a current position, and
 * NavigationTracker, which keeps it in step with the browser engine. A start report marks a
 * navigation as pending, and the matching completion then either adds an entry or only moves the
 * position, judged by the engine's history length and its back and forward states. FakeEngine
 * plays the engine with its own travel log, and tests change single fields of a completion to
 * reach cases that the log alone would not produce. Other tests call the stack directly.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "browser/nav_stack.h"

namespace {

constexpr NavigationTracker::FrameId kTop = 0;
constexpr NavigationTracker::FrameId kSubFrame = 2;

// A small travel log that behaves like the engine's: visiting drops everything after the current
// page, going back and forward moves inside it. It reports to the tracker what the engine would.
class FakeEngine {
public:
    FakeEngine() : tracker(stack) {}

    // With index_ at -1 the loop does nothing on the first visit. With five pages and index_ at 2
    // it removes two, so the log then holds four, one fewer than before; the tracker sees that as
    // a shorter history.
    void Visit(const QString& url, const QString& title = QString()) {
        while (pages_.size() > index_ + 1) pages_.removeLast();
        pages_.append(url);
        index_ = static_cast<int>(pages_.size()) - 1;
        Navigate(url, title.isEmpty() ? url : title);
    }
    // The caller has to stay inside the log, since at() does not accept an index out of range. The
    // log keeps no titles, so the address serves as one, and the history length does not change.
    void Go(int delta) {
        index_ += delta;
        Navigate(pages_.at(index_), pages_.at(index_));
    }
    void Navigate(const QString& url, const QString& title) {
        // The start has to come first: the tracker ignores a completion when nothing is pending.
        tracker.NoteNavigationStart(kTop, true, url, QString());
        tracker.NoteNavigationComplete(Done(kTop, url, title));
    }
    NavigationTracker::Completion Done(NavigationTracker::FrameId frame, const QString& url,
                                       const QString& title) const {
        NavigationTracker::Completion done;
        done.frame = frame;
        done.url = url;
        done.frameCount = frameCount;
        // A negative override means the real length of the log, which leaves 0 free as a value to
        // report.
        done.historyLength =
            historyLengthOverride >= 0 ? historyLengthOverride : static_cast<int>(pages_.size());
        done.locationName = title;
        done.canGoBack = index_ > 0;
        done.canGoForward = index_ < pages_.size() - 1;
        return done;
    }

    // Members are constructed in the order they are declared, so stack has to stand before
    // tracker, whose constructor receives it.
    TNavStack stack;
    NavigationTracker tracker;
    int frameCount = 0;
    int historyLengthOverride = -1;

private:
    QStringList pages_;
    int index_ = -1;
};

QStringList Urls(const TNavStack& stack) {
    QStringList urls;
    for (int i = 0; i < stack.Count(); ++i) urls << stack.Item(i).URL;
    return urls;
}

QString Page(int n) {
    return QStringLiteral("http://dms.test/page%1.html").arg(n);
}

// Pages 1 to 5 fall out at the front, so index 0 holds page 6 and index 24 page 30. The remembered
// history length is the engine's own 30, not capped at the size of the list.
TEST(NavStack, ThirtyPagesKeepTheTwentyFiveNewest) {
    FakeEngine engine;
    for (int n = 1; n <= 30; ++n) engine.Visit(Page(n), QStringLiteral("Page %1").arg(n));
    ASSERT_EQ(engine.stack.Count(), 25);
    EXPECT_EQ(engine.stack.Current(), 24);
    EXPECT_EQ(engine.stack.Item(0).URL, Page(6));
    EXPECT_EQ(engine.stack.Item(0).Title, QStringLiteral("Page 6"));
    EXPECT_EQ(engine.stack.Item(24).URL, Page(30));
    EXPECT_EQ(engine.tracker.LastHistoryLength(), 30);
}

TEST(NavStack, AddEntryEvictsTheOldestAtTheLimit) {
    TNavStack stack;
    for (int n = 0; n < TNavStack::kMaxEntries; ++n) stack.AddEntry().URL = Page(n);
    EXPECT_EQ(stack.Count(), 25);
    // Adding to a full list removes index 0 and returns a reference to a new, empty entry for the
    // caller to fill in.
    TNavStackEntry& added = stack.AddEntry();
    EXPECT_TRUE(added.URL.isEmpty());
    EXPECT_EQ(stack.Count(), 25);
    EXPECT_EQ(stack.Item(0).URL, Page(1));
}

TEST(NavStack, GoingBackTwoStepsFindsThePage) {
    FakeEngine engine;
    for (int n = 1; n <= 4; ++n) engine.Visit(Page(n));
    // From index 3 to 1 in one step. Both directions are then enabled, so the position is found by
    // address and not by counting steps.
    engine.Go(-2);
    EXPECT_EQ(engine.stack.Count(), 4);
    EXPECT_EQ(engine.stack.Current(), 1);
    engine.Go(1);
    EXPECT_EQ(engine.stack.Current(), 2);
    engine.Go(1);  // Forward now disabled: the last entry.
    EXPECT_EQ(engine.stack.Current(), 3);
}

TEST(NavStack, AnAddressVisitedTwiceResolvesToItsOlderEntry) {
    FakeEngine engine;
    engine.Visit(Page(1));
    engine.Visit(Page(2));
    engine.Visit(Page(1));
    engine.Visit(Page(3));
    // Entries 0 and 2 hold the same address and frame, and the search returns the lower index.
    engine.Go(-1);  // Engine is on the second visit of page 1.
    EXPECT_EQ(engine.stack.Current(), 0);
}

TEST(NavStack, SyncPositionFollowsBackAndForwardStatesFirst) {
    struct Case {
        bool canBack, canForward;
        QString url;
        int expected;
    };
    const Case cases[] = {
        {false, true, Page(3), 0},   // Back disabled: first entry, whatever the address.
        {false, false, Page(3), 0},  //
        {true, false, Page(1), 3},   // Forward disabled: last entry.
        {true, true, Page(2), 1},    // Both enabled: search by address.
        {true, true, Page(99), 2},   // No match: stays.
    };
    for (const Case& c : cases) {
        TNavStack stack;
        for (int n = 1; n <= 4; ++n) stack.AddEntry().URL = Page(n);
        // Starting at 2 makes each outcome visible: the first entry, the last and the match are
        // all different positions, and only the row without a match ends where it began.
        stack.SetCurrent(2);
        // The title takes no part in the search, so any text will do here.
        stack.SyncPosition(QStringLiteral("ignored"), c.url, QString(), c.canBack, c.canForward);
        EXPECT_EQ(stack.Current(), c.expected) << c.url.toStdString();
    }
}

// A reported length of 0 means that the engine began a new history, so the three older entries go
// and the new page stands alone at index 0.
TEST(NavStack, HistoryLengthZeroRestartsTheList) {
    FakeEngine engine;
    for (int n = 1; n <= 3; ++n) engine.Visit(Page(n));
    engine.historyLengthOverride = 0;
    engine.Visit(Page(9));
    EXPECT_EQ(Urls(engine.stack), QStringList{Page(9)});
    EXPECT_EQ(engine.stack.Current(), 0);
    EXPECT_EQ(engine.tracker.LastHistoryLength(), 0);
}

TEST(NavStack, AShorterHistoryAfterGoingBackDropsTheTail) {
    FakeEngine engine;
    for (int n = 1; n <= 5; ++n) engine.Visit(Page(n));
    engine.Go(-2);
    ASSERT_EQ(engine.stack.Current(), 2);
    // The engine now holds pages 1, 2, 3 and the new one: four entries where there were five.
    engine.Visit(Page(6));
    EXPECT_EQ(engine.tracker.LastHistoryLength(), 4);
    // The result is that of keeping as many entries as the reported length, four, and adding the
    // new page behind them. Page 5 is gone, and page 4 stays although the engine itself has
    // dropped it.
    EXPECT_EQ(Urls(engine.stack), (QStringList{Page(1), Page(2), Page(3), Page(4), Page(6)}));
    EXPECT_EQ(engine.stack.Current(), 4);
}

// The last argument is the number of entries to keep before the new one is added. Keeping 3 of 3
// removes nothing; keeping 1 of 4 leaves page 1 and the new page. The new entry becomes the
// current one in both calls.
TEST(NavStack, TruncateAndPushAtTheCountDeletesNothing) {
    TNavStack stack;
    for (int n = 1; n <= 3; ++n) stack.AddEntry().URL = Page(n);
    stack.TruncateAndPush(QStringLiteral("t"), Page(7), QStringLiteral("f"), 3);
    EXPECT_EQ(Urls(stack), (QStringList{Page(1), Page(2), Page(3), Page(7)}));
    EXPECT_EQ(stack.Current(), 3);
    EXPECT_EQ(stack.Item(3).Title, QStringLiteral("t"));
    EXPECT_EQ(stack.Item(3).Frame, QStringLiteral("f"));
    stack.TruncateAndPush(QStringLiteral("u"), Page(8), QString(), 1);
    EXPECT_EQ(Urls(stack), (QStringList{Page(1), Page(8)}));
    EXPECT_EQ(stack.Current(), 1);
}

TEST(NavStack, HistoryGrowingWhileForwardIsEnabledOnlySyncs) {
    FakeEngine engine;
    for (int n = 1; n <= 3; ++n) engine.Visit(Page(n));
    engine.tracker.NoteNavigationStart(kTop, true, Page(2), QString());
    NavigationTracker::Completion done = engine.Done(kTop, Page(2), QString());
    // The length jumps from 3 to 10, yet a page with a forward history cannot be a new one at the
    // end. The tracker therefore adds nothing and only finds page 2 at index 1.
    done.historyLength = 10;
    done.canGoBack = true;
    done.canGoForward = true;
    engine.tracker.NoteNavigationComplete(done);
    EXPECT_EQ(engine.stack.Count(), 3);
    EXPECT_EQ(engine.stack.Current(), 1);
}

// The filter compares letter case: only the lower-case mailto: and javascript: rows are skipped,
// while "MAILTO:" becomes pending and ends up as a second entry.
TEST(NavStack, MailAndScriptAddressesNeverMakeAStep) {
    struct Case {
        QString url;
        bool counts;
    };
    const Case cases[] = {
        {QStringLiteral("mailto:someone@dms.test"), false},
        {QStringLiteral("javascript:void(0)"), false},
        {QStringLiteral("MAILTO:someone@dms.test"), true},
        {QStringLiteral("Mailto:someone@dms.test"), true},
        {QStringLiteral("JavaScript:void(0)"), true},
        {QStringLiteral("JAVASCRIPT:go()"), true},
    };
    for (const Case& c : cases) {
        FakeEngine engine;
        engine.Visit(Page(1));
        engine.tracker.NoteNavigationStart(kTop, true, c.url, QString());
        EXPECT_EQ(engine.tracker.PendingNav().has_value(), c.counts) << c.url.toStdString();
        NavigationTracker::Completion done = engine.Done(kTop, c.url, c.url);
        // Reporting a longer history makes the completion look like a new page, so only the
        // missing pending navigation can keep the entry out.
        done.historyLength = 2;
        engine.tracker.NoteNavigationComplete(done);
        EXPECT_EQ(engine.stack.Count(), c.counts ? 2 : 1) << c.url.toStdString();
    }
}

TEST(NavStack, FrameNavigationsCountOnlyWithATargetInAFramedPage) {
    FakeEngine engine;
    // No frames seen yet: a targeted frame navigation does not count.
    engine.Visit(Page(1));
    engine.tracker.NoteNavigationStart(kSubFrame, false, Page(2), QStringLiteral("main"));
    EXPECT_FALSE(engine.tracker.PendingNav().has_value());

    // The tracker learns the number of frames from a completion, so the page has to finish loading
    // before targeted frame navigations count.
    engine.frameCount = 2;
    engine.Visit(Page(3));
    EXPECT_EQ(engine.tracker.FrameCount(), 2);
    // Untargeted frame loads do not count either.
    engine.tracker.NoteNavigationStart(kSubFrame, false, Page(4), QString());
    EXPECT_FALSE(engine.tracker.PendingNav().has_value());

    engine.tracker.NoteNavigationStart(kSubFrame, false, Page(4), QStringLiteral("main"));
    EXPECT_EQ(engine.tracker.PendingNav(), kSubFrame);
    EXPECT_EQ(engine.tracker.PendingTarget(), QStringLiteral("main"));
    // A completion of another frame is ignored while one is pending.
    NavigationTracker::Completion other = engine.Done(kTop, Page(5), QString());
    other.historyLength = 3;
    engine.tracker.NoteNavigationComplete(other);
    EXPECT_EQ(engine.stack.Count(), 2);
    // A top-level navigation does not replace the pending frame navigation.
    engine.tracker.NoteNavigationStart(kTop, true, Page(5), QString());
    EXPECT_EQ(engine.tracker.PendingNav(), kSubFrame);

    // This completion carries the pending frame's id, so it is accepted. The new entry takes its
    // Frame from the target given at the start, and the pending state is cleared.
    NavigationTracker::Completion done = engine.Done(kSubFrame, Page(4), QStringLiteral("Four"));
    done.historyLength = 3;
    engine.tracker.NoteNavigationComplete(done);
    ASSERT_EQ(engine.stack.Count(), 3);
    EXPECT_EQ(engine.stack.Item(2).URL, Page(4));
    EXPECT_EQ(engine.stack.Item(2).Frame, QStringLiteral("main"));
    EXPECT_FALSE(engine.tracker.PendingNav().has_value());
}

// Three entries share one address and differ only in the frame name, so the frame alone decides.
// Both directions are passed as enabled, because otherwise the position would be set without a
// search.
TEST(NavStack, SyncPositionNeedsAddressAndFrameToMatch) {
    TNavStack stack;
    const QString frames[] = {QString(), QStringLiteral("main"), QStringLiteral("side")};
    for (const QString& frame : frames) {
        TNavStackEntry& entry = stack.AddEntry();
        entry.URL = Page(1);
        entry.Frame = frame;
    }
    stack.AddEntry().URL = Page(2);
    stack.SyncPosition(QString(), Page(1), QStringLiteral("side"), true, true);
    EXPECT_EQ(stack.Current(), 2);
    stack.SyncPosition(QString(), Page(1), QStringLiteral("Main"), true, true);
    EXPECT_EQ(stack.Current(), 2);  // Frame names compare exactly.
    stack.SyncPosition(QString(), Page(1), QString(), true, true);
    EXPECT_EQ(stack.Current(), 0);
}

TEST(NavStack, CompletionWithoutDocumentOrPendingNavigationChangesNothing) {
    FakeEngine engine;
    engine.Visit(Page(1));
    NavigationTracker::Completion unasked = engine.Done(kTop, Page(2), QString());
    unasked.historyLength = 2;
    engine.tracker.NoteNavigationComplete(unasked);  // Nothing pending.
    EXPECT_EQ(engine.stack.Count(), 1);

    engine.tracker.NoteNavigationStart(kTop, true, Page(2), QString());
    // A completion without a document does not use up the pending navigation, so a later one can
    // still finish it.
    unasked.hasDocument = false;
    engine.tracker.NoteNavigationComplete(unasked);
    EXPECT_EQ(engine.stack.Count(), 1);
    EXPECT_EQ(engine.tracker.PendingNav(), kTop);  // Still waiting for its completion.
}

TEST(NavStack, TitleChangesRenameTheCurrentEntry) {
    FakeEngine engine;
    // With an empty list there is no current entry to rename, and none is created.
    engine.tracker.NoteTitle(QStringLiteral("nothing yet"));
    EXPECT_TRUE(engine.stack.IsEmpty());
    for (int n = 1; n <= 3; ++n) engine.Visit(Page(n));
    engine.Go(-1);
    engine.tracker.NoteTitle(QStringLiteral("Q&A"));
    // The title goes to the current entry, not the newest. Page 3 still carries its address, which
    // Visit uses when no title is given.
    EXPECT_EQ(engine.stack.Item(1).Title, QStringLiteral("Q&A"));
    EXPECT_EQ(engine.stack.Item(2).Title, Page(3));
}

// The sum is held between 0 and the last index: 2 + 7 ends at 4 and 2 - 5 at 0 in a list of five.
TEST(NavStack, MoveCurrentIsClampedToTheList) {
    struct Case {
        int start, delta, expected;
    };
    const Case cases[] = {{2, -5, 0}, {2, -2, 0}, {2, 1, 3}, {2, 7, 4}, {4, 1, 4}, {0, -1, 0}};
    for (const Case& c : cases) {
        TNavStack stack;
        for (int n = 0; n < 5; ++n) stack.AddEntry().URL = Page(n);
        stack.SetCurrent(c.start);
        stack.MoveCurrent(c.delta);
        EXPECT_EQ(stack.Current(), c.expected) << c.start << " " << c.delta;
    }
    TNavStack empty;
    empty.MoveCurrent(3);
    // An empty list also reports position 0, so Current alone does not show that an entry exists;
    // IsEmpty or Count has to be asked first.
    EXPECT_EQ(empty.Current(), 0);
}

}  // namespace
