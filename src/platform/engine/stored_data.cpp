/*
 * Clears the browser's cache, cookies and visited links, by deleting files while the shared
 * profile does not exist and through the profile once it does. A cache clearing asked of a live
 * profile is only noted, and RemovePending() carries it out later. Callers reach the
 * implementation through current(), which a ScopedStoredData can replace for its lifetime.
 */
#include "platform/engine/stored_data.h"

#include <QDir>
#include <QFile>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "platform/engine/webengine_browser.h"

namespace platform {

namespace {

// Files of the engine's storage folder, deleted while the engine is not running.
bool RemoveStorageFiles(const QStringList& names) {
    const QDir folder(WebEngineBrowser::profileStoragePath());
    bool removed = true;
    for (const QString& name : names) {
        // A file that is not there counts as removed, and one failure does not keep the remaining
        // files from being tried.
        if (folder.exists(name) && !QFile::remove(folder.filePath(name))) removed = false;
    }
    return removed;
}

// A removal asked of the engine right after it started can stall its first page's load: before
// it runs, the engine's files are deleted instead.
class WebEngineStoredData : public EngineStoredData {
public:
    bool ClearCache() override {
        if (!WebEngineBrowser::sharedProfileExists()) {
            QDir cache(WebEngineBrowser::profileCachePath());
            return !cache.exists() || cache.removeRecursively();
        }
        // True here means the request was noted; the cache is untouched until RemovePending().
        cachePending_ = true;
        return true;
    }
    bool HasPending() const override { return cachePending_; }
    void RemovePending() override {
        if (!cachePending_ || !WebEngineBrowser::sharedProfileExists()) return;
        cachePending_ = false;
        WebEngineBrowser::sharedProfile()->clearHttpCache();
    }
    bool ClearCookies() override {
        if (!WebEngineBrowser::sharedProfileExists())
            return RemoveStorageFiles(
                {QStringLiteral("Cookies"), QStringLiteral("Cookies-journal")});
        WebEngineBrowser::sharedProfile()->cookieStore()->deleteAllCookies();
        return true;
    }
    bool ClearVisitedLinks() override {
        if (!WebEngineBrowser::sharedProfileExists())
            return RemoveStorageFiles({QStringLiteral("Visited Links")});
        WebEngineBrowser::sharedProfile()->clearAllVisitedLinks();
        return true;
    }

private:
    bool cachePending_ = false;
};

// Returned by reference so that ScopedStoredData can swap the pointer itself; null selects the
// real implementation.
EngineStoredData*& Installed() {
    static EngineStoredData* installed = nullptr;
    return installed;
}

}  // namespace

EngineStoredData& EngineStoredData::current() {
    if (EngineStoredData* installed = Installed()) return *installed;
    static WebEngineStoredData real;
    return real;
}

// The replaced pointer is kept, so nested scopes must end in reverse order. The data is not owned
// and has to outlive the scope.
ScopedStoredData::ScopedStoredData(EngineStoredData* data) : previous_(Installed()) {
    Installed() = data;
}

ScopedStoredData::~ScopedStoredData() {
    Installed() = previous_;
}

}  // namespace platform
