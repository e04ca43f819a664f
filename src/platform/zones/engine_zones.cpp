/*
 * Enforces the zone rules in the web engine. The cookie filter turns a cookie away up front when
 * its first party's zone allows neither cookie kind; a cookie that passes is judged again by its
 * own kind once stored, and deleted if refused. Both routes end in the receivers kept per page, on
 * the user-interface thread. ApplyZoneRules reads the table afresh at each top-level navigation,
 * and the cookie checks work from that last reading.
 */
#include "platform/zones/engine_zones.h"

#include <QCoreApplication>
#include <QHash>
#include <QNetworkCookie>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "platform/zones/cookie_mirror.h"
#include "platform/zones/frame_zones.h"
#include "platform/zones/zone_manager.h"

namespace platform {

namespace {

using RefusalReceiver = std::function<void(const QUrl& origin)>;

// The keys are dereferenced when a refusal is told, so an entry must not outlive its page; the
// destroyed handler in AttachZonePage removes it. There is no lock, so use it on the
// user-interface thread.
QHash<QWebEnginePage*, RefusalReceiver>& AttachedPages() {
    static QHash<QWebEnginePage*, RefusalReceiver> pages;
    return pages;
}

// The address each page's top-level navigation goes to: the cookies of its answer are judged
// before the page shows that address.
QHash<QWebEnginePage*, QUrl>& NavigatingTo() {
    static QHash<QWebEnginePage*, QUrl> addresses;
    return addresses;
}

bool SameSite(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// Told on the user-interface thread: the pages showing `firstParty` hear of the refusal.
void TellRefusal(const QUrl& firstParty, const QUrl& origin) {
    // The loop walks a copy, so a receiver that attaches or drops a page does not invalidate the
    // iterators.
    const auto pages = AttachedPages();
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        const bool shown = SameSite(it.key()->url(), firstParty) ||
                           SameSite(NavigatingTo().value(it.key()), firstParty);
        if (shown && it.value()) it.value()(origin);
    }
}

// A cookie of a kind the rules of its site's zone refuse, stored because the other kind is
// allowed: it goes again at once.
void CheckAddedCookie(QWebEngineCookieStore* store, const QNetworkCookie& cookie) {
    QString host = cookie.domain();
    // The dot marks a cookie of a whole domain and is no part of a host: ".a.example" is looked up
    // as "a.example".
    if (host.startsWith(u'.')) host = host.mid(1);
    QUrl site;
    // The cookie names no scheme, but mappings are kept per scheme, so the secure flag picks one.
    site.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    site.setHost(host);
    const auto table = ZoneManager::instance().LastTable();
    const int zone = table->ZoneOf(site);
    const quint32 action =
        cookie.isSessionCookie() ? kActionSessionCookies : kActionPersistentCookies;
    if (table->Allows(zone, action)) return;
    site.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
    store->deleteCookie(cookie, site);
    const auto pages = AttachedPages();
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        // No first party is known here, so pages are picked by the cookie's domain against the
        // address they show.
        if (CookieDomainMatches(cookie.domain(), it.key()->url().host()) && it.value())
            it.value()(site);
    }
}

}  // namespace

void AttachZoneProfile(QWebEngineProfile* profile) {
    QWebEngineCookieStore* store = profile->cookieStore();
    // Runs on the engine's network thread: it reads the table last read on the user-interface
    // thread (read again at every top-level navigation), never the store itself.
    store->setCookieFilter([](const QWebEngineCookieStore::FilterRequest& request) {
        const QUrl firstParty =
            request.firstPartyUrl.isEmpty() ? request.origin : request.firstPartyUrl;
        const auto table = ZoneManager::instance().LastTable();
        const int zone = table->ZoneOf(firstParty);
        // The request does not tell which kind of cookie is meant, so one allowed kind is enough
        // to pass. With session cookies at 0 and persistent ones at 3, both kinds get through and
        // CheckAddedCookie deletes the persistent ones.
        if (table->Allows(zone, kActionPersistentCookies) ||
            table->Allows(zone, kActionSessionCookies))
            return true;
        const QUrl origin = request.origin;
        // Queued to the application object, because the page table belongs to the user-interface
        // thread. The addresses are captured by value, as the request is gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [firstParty, origin] { TellRefusal(firstParty, origin); },
            Qt::QueuedConnection);
        return false;
    });

    CookieMirror& mirror = CookieMirror::instance();
    mirror.Clear();
    // The mirror is process-wide and can outlive the store, so its deleter holds a guarded pointer
    // that turns null with the store.
    QPointer<QWebEngineCookieStore> guarded(store);
    mirror.SetDeleter([guarded](const QNetworkCookie& cookie, const QUrl& origin) {
        if (guarded) guarded->deleteCookie(cookie, origin);
    });
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store,
                     [store](const QNetworkCookie& cookie) {
                         CookieMirror::instance().Added(cookie);
                         CheckAddedCookie(store, cookie);
                     });
    QObject::connect(
        store, &QWebEngineCookieStore::cookieRemoved, store,
        [](const QNetworkCookie& cookie) { CookieMirror::instance().Removed(cookie); });
    QObject::connect(store, &QObject::destroyed, [] {
        CookieMirror::instance().SetDeleter({});
        CookieMirror::instance().Clear();
    });
    // Loading emits cookieAdded for each stored cookie, so the connections must already stand:
    // this fills the mirror and drops old cookies that the rules refuse.
    store->loadAllCookies();
}

void AttachZonePage(QWebEnginePage* page, RefusalReceiver refused) {
    AttachedPages().insert(page, std::move(refused));
    // When destroyed fires, only the QObject part of the page is left, so the pointer serves as a
    // key and is not dereferenced.
    QObject::connect(page, &QObject::destroyed, [page] {
        AttachedPages().remove(page);
        NavigatingTo().remove(page);
    });
    AttachFrameZones(page);
}

void ApplyZoneRules(QWebEnginePage* page, const QUrl& url, bool ownContent) {
    const auto table = ZoneManager::instance().Table();
    const int zone = ownContent ? kZoneMyComputer : table->ZoneOf(url);
    // Only attached pages are noted, since only they have the handler that removes the entry
    // again.
    if (AttachedPages().contains(page)) NavigatingTo().insert(page, url);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled,
                           table->Allows(zone, kActionRunScripts));
    settings->setAttribute(QWebEngineSettings::PluginsEnabled,
                           table->Allows(zone, kActionRunPlugins));
}

}  // namespace platform
