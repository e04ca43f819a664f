/*
 * Keeps the state shared by all browser engines and the logic that does not depend on a particular
 * one. The start addresses, the policy for calls from page script and the engine creator each live
 * in one process-wide store, so a change reaches every engine at once. Calls from pages pass
 * through deliverExternalCall, which asks the policy before it emits a signal. The factory returns
 * whatever the installed creator makes, or a WebEngineBrowser when there is none.
 */
#include "platform/engine/browser_engine.h"

#include "platform/engine/webengine_browser.h"

namespace platform {

namespace {

// A static inside a function is built on first use, so the stores work even when called while
// other files' statics are still being set up.
BrowserEngine::ExternalCallPolicy& policyStore() {
    static BrowserEngine::ExternalCallPolicy policy;
    return policy;
}

BrowserEngineFactory::Creator& creatorStore() {
    static BrowserEngineFactory::Creator creator;
    return creator;
}

QString& homeStore() {
    static QString url = QStringLiteral("about:blank");
    return url;
}

QString& searchStore() {
    static QString url = QStringLiteral("about:blank");
    return url;
}

}  // namespace

void BrowserEngine::setHomePage(const QString& url) {
    homeStore() = url;
}
void BrowserEngine::setSearchPage(const QString& url) {
    searchStore() = url;
}
QString BrowserEngine::homePage() {
    return homeStore();
}
QString BrowserEngine::searchPage() {
    return searchStore();
}

// Matches without regard to case, so "NextNewPopup" is found. The target is written only on a
// match and may be null when just the answer is wanted.
bool externalCallFromName(const QString& name, ExternalCall* call) {
    static const struct {
        const char* name;
        ExternalCall call;
    } kCalls[] = {{"nextnewexternal", ExternalCall::NextNewExternal},
                  {"nextnewpopup", ExternalCall::NextNewPopup},
                  {"userloggedon", ExternalCall::UserLoggedOn},
                  {"userloggedoff", ExternalCall::UserLoggedOff}};
    for (const auto& entry : kCalls) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) {
            if (call) *call = entry.call;
            return true;
        }
    }
    return false;
}

// Compares scheme, host and port, with a missing port read as the scheme's default: an https page
// without a port equals one on 443. An address without a host, such as about:blank, matches
// nothing, not even itself.
bool isSameOrigin(const QUrl& a, const QUrl& b) {
    if (!a.isValid() || !b.isValid() || a.host().isEmpty()) return false;
    const auto defaultPort = [](const QUrl& u) {
        const QString scheme = u.scheme().toLower();
        return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Signals changes only; the flag is stored first, so a slot that reads it sees the new value.
void BrowserEngine::reportPrivacyImpacted(bool impacted) {
    if (impacted == privacyImpacted_) return;
    privacyImpacted_ = impacted;
    emit PrivacyImpactedStateChange(impacted);
}

void BrowserEngine::setExternalCallPolicy(ExternalCallPolicy policy) {
    policyStore() = std::move(policy);
}

bool BrowserEngine::externalCallAllowed(const QUrl& pageUrl) {
    const auto& policy = policyStore();
    // With no policy installed the answer is no.
    return policy && policy(pageUrl);
}

// Subframe calls are turned away before the policy is asked. A refused call is dropped with no
// signal or result.
void BrowserEngine::deliverExternalCall(ExternalCall call, const QUrl& pageUrl,
                                        bool topLevelFrame) {
    // Any page can script these calls; only the top-level page of the allowed site is heard.
    if (!topLevelFrame || !externalCallAllowed(pageUrl)) return;
    emit ExternalCallReceived(call);
}

BrowserEngine* BrowserEngineFactory::create(QObject* parent) {
    const Creator& custom = creatorStore();
    if (custom) return custom(parent);
    return new WebEngineBrowser(parent);
}

void BrowserEngineFactory::setCreator(Creator creator) {
    creatorStore() = std::move(creator);
}

BrowserEngineFactory::Creator BrowserEngineFactory::creator() {
    return creatorStore();
}

// Swaps the creator for the lifetime of this object. The old one is saved in the initializer list,
// before the body replaces it.
ScopedEngineCreator::ScopedEngineCreator(BrowserEngineFactory::Creator creator)
    : previous_(BrowserEngineFactory::creator()) {
    BrowserEngineFactory::setCreator(std::move(creator));
}

// Nested scopes must end in reverse order, or an outer creator comes back too early. Restoring an
// empty one brings back the default engine.
ScopedEngineCreator::~ScopedEngineCreator() {
    BrowserEngineFactory::setCreator(previous_);
}

}  // namespace platform
