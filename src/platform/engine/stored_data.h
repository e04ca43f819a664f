#pragma once

// What the engine keeps of the user's browsing between runs (its cache, its cookies, its record
// of visited links) and the removal of each. The real engine removes in the background: pages
// loaded after a call no longer see what it removed, and what is still queued when the program
// ends is removed before the engine closes its files.

namespace platform {

class EngineStoredData {
public:
    virtual ~EngineStoredData() = default;

    // Every entry of the engine's HTTP cache.
    virtual void ClearCache() = 0;
    // Every cookie, session cookies included.
    virtual void ClearCookies() = 0;
    // The engine's record of visited links (what it colours as visited).
    virtual void ClearVisitedLinks() = 0;

    // The process's stored data: the real engine's, unless a ScopedStoredData is installed.
    static EngineStoredData& current();
};

// A stand-in for tests: counts of what it holds, set by the test and emptied by the removals.
class ScriptedStoredData : public EngineStoredData {
public:
    void ClearCache() override { cacheEntries = 0; }
    void ClearCookies() override { cookies = 0; }
    void ClearVisitedLinks() override { visitedLinks = 0; }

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
