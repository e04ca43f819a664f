/*
 * Mirrors the engine's travel log from the little each completed navigation reports. The tracker
 * first remembers one pending navigation, then on its completion compares the new history length
 * with the last one to decide whether the list only moves, is cut back, or grows. Starts must
 * therefore be noted before their completions.
 */
#include "browser/nav_stack.h"

#include <algorithm>

TNavStackEntry& TNavStack::AddEntry() {
    // Dropping the oldest entry shifts every index down by one, so callers set Current again after
    // adding.
    if (entries_.size() >= kMaxEntries) entries_.removeFirst();
    entries_.append(TNavStackEntry{});
    return entries_.last();
}

void TNavStack::SyncPosition(const QString& /*title*/, const QString& url, const QString& frame,
                             bool canBack, bool canForward) {
    if (!canBack) {
        current_ = 0;
    } else if (!canForward) {
        current_ = Count() - 1;
    } else {
        for (int i = 0; i < Count(); ++i) {
            const TNavStackEntry& entry = entries_.at(i);
            if (entry.URL == url && entry.Frame == frame) {
                current_ = i;
                return;
            }
        }
    }
}

void TNavStack::TruncateAndPush(const QString& title, const QString& url, const QString& frame,
                                int length) {
    // With 5 entries and length 3, indexes 4 and 3 go and the new page lands at index 3.
    const int n = length == Count() ? Count() + 1 : std::max(length, 0);
    for (int i = Count() - 1; i >= n; --i) entries_.removeAt(i);
    TNavStackEntry& entry = AddEntry();
    entry.Title = title;
    entry.URL = url;
    entry.Frame = frame;
    current_ = Count() - 1;
}

void TNavStack::MoveCurrent(int delta) {
    // With 5 entries and Current 3, a delta of 4 gives 7 and ends at 4; an empty list gives 0.
    int moved = current_ + delta;
    if (moved < 0)
        moved = 0;
    else if (moved > Count() - 1)
        moved = std::max(Count() - 1, 0);
    current_ = moved;
}

void TNavStack::Clear() {
    entries_.clear();
    current_ = 0;
}

void NavigationTracker::NoteNavigationStart(FrameId frame, bool isTopLevel, const QString& url,
                                            const QString& target) {
    // Mail and script addresses never show a page of their own; the test is case-sensitive.
    if (url.startsWith(QLatin1String("mailto:")) || url.startsWith(QLatin1String("javascript:")))
        return;
    // The frame count comes from the last accepted completion, so it describes the page being
    // left.
    const bool counts = isTopLevel || (frameCount_ != 0 && !target.isEmpty());
    if (counts && !pendingNav_) {
        pendingNav_ = frame;
        pendingTarget_ = target;
    }
}

void NavigationTracker::NoteNavigationComplete(const Completion& done) {
    // A completion from another frame returns here and leaves the pending navigation waiting for
    // its own.
    if (!done.hasDocument || !pendingNav_ || *pendingNav_ != done.frame) return;
    if (done.frameCount >= 0) frameCount_ = done.frameCount;
    const int oldLength = lastHistoryLength_;
    const int newLength = std::max(done.historyLength, 0);
    lastHistoryLength_ = newLength;
    const QString& title = done.locationName;
    const QString& url = done.url;
    const QString frame = pendingTarget_;

    // Lengths 3 then 3 only move the position, 5 then 3 cut the list. Zero is kept out, or a
    // second zero in a row would count as a mere move.
    if (newLength != 0 && oldLength >= newLength) {
        if (oldLength == newLength)
            stack_.SyncPosition(title, url, frame, done.canGoBack, done.canGoForward);
        else
            stack_.TruncateAndPush(title, url, frame, newLength);
    } else if (done.canGoForward) {
        stack_.SyncPosition(title, url, frame, done.canGoBack, true);
    } else {
        // A history length of 0 means the engine started a fresh travel log.
        if (newLength == 0) stack_.Clear();
        TNavStackEntry& entry = stack_.AddEntry();
        entry.Title = title;
        entry.URL = url;
        entry.Frame = frame;
        stack_.SetCurrent(stack_.Count() - 1);
    }
    // Only now can another start be recorded; it overwrites the old target name.
    pendingNav_.reset();
}

void NavigationTracker::NoteTitle(const QString& title) {
    if (stack_.IsEmpty()) return;
    const int current = stack_.Current();
    if (current >= 0 && current < stack_.Count()) stack_.Item(current).Title = title;
}
