#pragma once

// What the engine keeps of the user's browsing between runs (its cache, its cookies, its record
// of visited links) and the removal of each. Before the engine has started in this process its
// files are deleted (the first page then finds none); once it runs, the engine removes in the
// background: pages loaded after a call no longer see what it removed, and what is still queued
// when the program ends is removed before the engine closes its files. Each removal answers
// false when files it deleted itself are still there.

namespace platform {

class EngineStoredData {
public:
    virtual ~EngineStoredData() = default;

    // Every entry of the engine's HTTP cache. While the engine runs, its cache is emptied only by
    // RemovePending(): emptied under running pages, it can stall every later page load.
    virtual bool ClearCache() = 0;
    // Every cookie, session cookies included.
    virtual bool ClearCookies() = 0;
    // The engine's record of visited links (what it colours as visited).
    virtual bool ClearVisitedLinks() = 0;
    // Whether a removal waits for RemovePending().
    virtual bool HasPending() const = 0;
    // Runs the waiting removals; called when no page will load any more (the main window goes).
    virtual void RemovePending() = 0;

    // The process's stored data: the real engine's, unless a ScopedStoredData is installed.
    static EngineStoredData& current();
};

// A stand-in for tests: counts of what it holds, set by the test and emptied by the removals.
class ScriptedStoredData : public EngineStoredData {
public:
    bool ClearCache() override {
        cacheEntries = 0;
        return true;
    }
    bool ClearCookies() override {
        cookies = 0;
        return true;
    }
    bool ClearVisitedLinks() override {
        visitedLinks = 0;
        return true;
    }
    bool HasPending() const override { return false; }
    void RemovePending() override {}

    int cacheEntries = 0;
    int cookies = 0;
    int visitedLinks = 0;
};

// Makes `data` the process's stored data for as long as it lives.
class ScopedStoredData {
public:
    explicit ScopedStoredData(EngineStoredData* data);
    ~ScopedStoredData();
    ScopedStoredData(const ScopedStoredData&) = delete;
    ScopedStoredData& operator=(const ScopedStoredData&) = delete;

private:
    EngineStoredData* previous_;
};

}  // namespace platform
