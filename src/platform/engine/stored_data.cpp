#include "platform/engine/stored_data.h"

#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "platform/engine/webengine_browser.h"

namespace platform {

namespace {

class WebEngineStoredData : public EngineStoredData {
public:
    void ClearCache() override {
        if (QWebEngineProfile* profile = WebEngineBrowser::sharedProfile())
            profile->clearHttpCache();
    }
    void ClearCookies() override {
        if (QWebEngineProfile* profile = WebEngineBrowser::sharedProfile())
            profile->cookieStore()->deleteAllCookies();
    }
    void ClearVisitedLinks() override {
        if (QWebEngineProfile* profile = WebEngineBrowser::sharedProfile())
            profile->clearAllVisitedLinks();
    }
};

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

ScopedStoredData::ScopedStoredData(EngineStoredData* data) : previous_(Installed()) {
    Installed() = data;
}

ScopedStoredData::~ScopedStoredData() {
    Installed() = previous_;
}

}  // namespace platform
