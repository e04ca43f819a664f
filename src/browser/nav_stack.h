#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One visited page of a browser's own history list.
struct TNavStackEntry {
    // The page's location name when it was entered, later its title while it is current.
    QString Title;
    // The address as the completion reported it.
    QString URL;
    // Target frame name of the navigation that made the entry; empty for a top-level page.
    QString Frame;
};

// The pages shown in one browser, oldest first, at most kMaxEntries of them. The engine keeps its
// own travel log but does not hand it out, so this list is rebuilt from what it does report; the
// Back and Forward drop-down menus read it.
class TNavStack {
public:
    static constexpr int kMaxEntries = 25;

    // Appends a new, empty entry and returns it; at the limit the oldest entry goes first. The
    // reference is valid until the list changes again.
    TNavStackEntry& AddEntry();

    // Moves `Current` without adding anything: to the first entry when Back is disabled, to the
    // last when Forward is disabled, otherwise to the oldest entry with the same address and
    // frame name (unchanged when none matches). The title is not used.
    void SyncPosition(const QString& title, const QString& url, const QString& frame, bool canBack,
                      bool canForward);

    // Drops the entries from index `length` on (none when `length` equals the count) and appends
    // a new current entry.
    void TruncateAndPush(const QString& title, const QString& url, const QString& frame,
                         int length);

    // `Current` + delta, kept inside the list.
    void MoveCurrent(int delta);

    int Count() const { return static_cast<int>(entries_.size()); }
    bool IsEmpty() const { return entries_.isEmpty(); }
    const TNavStackEntry& Item(int index) const { return entries_.at(index); }
    TNavStackEntry& Item(int index) { return entries_[index]; }
    void Clear();

    int Current() const { return current_; }
    // No range check: callers keep `Current` inside the list.
    void SetCurrent(int index) { current_ = index; }

private:
    QList<TNavStackEntry> entries_;
    int current_ = 0;
};

// Follows a browser's navigations and feeds its TNavStack: which navigation will make a history
// step, and what the engine reported when it completed. Everything the engine knows is handed in,
// so the rules can be followed without an engine.
class NavigationTracker {
public:
    // Identity of the engine's frame object (the top-level browser or a sub-frame).
    using FrameId = int;

    // What the engine reports when a navigation completes.
    struct Completion {
        FrameId frame = 0;
        QString url;
        // False while nothing has been loaded; the completion is then ignored.
        bool hasDocument = true;
        // Frames of the top-level document; negative when the engine cannot tell.
        int frameCount = -1;
        // Script-visible history length of the top window; 0 when it cannot be reached.
        int historyLength = 0;
        QString locationName;
        bool canGoBack = false;
        bool canGoForward = false;
    };

    explicit NavigationTracker(TNavStack& stack) : stack_(stack) {}

    // A navigation begins. Only top-level ones count, and frame navigations naming a target
    // frame inside a page with frames; "mailto:" and "javascript:" addresses never do. A pending
    // navigation is never replaced.
    void NoteNavigationStart(FrameId frame, bool isTopLevel, const QString& url,
                             const QString& target);
    // A navigation completed; only the pending one changes the list.
    void NoteNavigationComplete(const Completion& done);
    // The page's title changed: the current entry takes it.
    void NoteTitle(const QString& title);

    // The frame whose navigation will make a history step; empty when none is pending.
    std::optional<FrameId> PendingNav() const { return pendingNav_; }
    const QString& PendingTarget() const { return pendingTarget_; }
    int LastHistoryLength() const { return lastHistoryLength_; }
    int FrameCount() const { return frameCount_; }

private:
    TNavStack& stack_;
    std::optional<FrameId> pendingNav_;
    QString pendingTarget_;
    int lastHistoryLength_ = 0;
    int frameCount_ = 0;
};
