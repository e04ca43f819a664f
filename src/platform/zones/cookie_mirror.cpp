/*
 * Answers cookie lookups from cookies_, a list with one entry for each Identity, in the order the
 * cookies first arrived. Added, Removed and Clear change that list; Delete does not, but asks
 * deleter_ and records in pending_ which removals it waits for. The entry goes when Removed
 * reports it, which also shortens the waits, and FinishPending then runs the callbacks whose wait
 * is over. A timer for each deletion ends a wait that gets no report.
 */
#include "platform/zones/cookie_mirror.h"

#include <QHostAddress>

#include <algorithm>

namespace platform {

bool CookieDomainMatches(const QString& cookieDomain, const QString& hostText) {
    const QString host = hostText.toLower();
    QString domain = cookieDomain.toLower();
    if (domain.isEmpty() || host.isEmpty()) return false;
    const bool hostOnly = !domain.startsWith(u'.');
    if (!hostOnly) domain = domain.mid(1);
    if (host == domain) return true;
    if (hostOnly) return false;
    // Never a domain match inside an IP address.
    if (QHostAddress().setAddress(host)) return false;
    // The dot is part of the comparison: for ".b.c", "a.b.c" matches and "xb.c" does not.
    return host.endsWith(u'.' + domain);
}

bool CookiePathMatches(const QString& cookiePathText, const QString& requestPathText) {
    const QString cookiePath = cookiePathText.isEmpty() ? QStringLiteral("/") : cookiePathText;
    const QString requestPath = requestPathText.isEmpty() ? QStringLiteral("/") : requestPathText;
    if (requestPath == cookiePath) return true;
    if (!requestPath.startsWith(cookiePath)) return false;
    // The request path is longer than the cookie path here, so at() is in range. For "/dir", the
    // character at 4 is "/" in "/dir/page" but "c" in "/dircopy".
    return cookiePath.endsWith(u'/') || requestPath.at(cookiePath.size()) == u'/';
}

bool CookieMatchesUrl(const QNetworkCookie& cookie, const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    if (cookie.isSecure() && scheme != QLatin1String("https")) return false;
    return CookieDomainMatches(cookie.domain(), url.host()) &&
           CookiePathMatches(cookie.path(), url.path(QUrl::FullyEncoded));
}

CookieMirror& CookieMirror::instance() {
    // Never deleted, so it can still be used while other static objects are being destroyed.
    static CookieMirror* mirror = new CookieMirror;
    return *mirror;
}

// Two cookies with the same identity are one cookie, whatever their values. The line breaks keep
// the three parts apart, and an empty path counts as "/". The leading dot stays, so ".b.c" and
// "b.c" are different cookies.
QString CookieMirror::Identity(const QNetworkCookie& cookie) {
    return QString::fromUtf8(cookie.name()) + u'\n' + cookie.domain().toLower() + u'\n' +
           (cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
}

QList<QNetworkCookie> CookieMirror::CookiesFor(const QUrl& url) const {
    QList<QNetworkCookie> found;
    for (const QNetworkCookie& cookie : cookies_)
        if (CookieMatchesUrl(cookie, url)) found.append(cookie);
    // Longer paths first; the list keeps the store's order otherwise.
    std::stable_sort(found.begin(), found.end(),
                     [](const QNetworkCookie& a, const QNetworkCookie& b) {
                         return a.path().size() > b.path().size();
                     });
    return found;
}

QString CookieMirror::CookieString(const QUrl& url) const {
    QStringList parts;
    for (const QNetworkCookie& cookie : CookiesFor(url)) {
        const QString name = QString::fromUtf8(cookie.name());
        const QString value = QString::fromUtf8(cookie.value());
        // A cookie without a name is sent as its bare value, with no "=".
        parts << (name.isEmpty() ? value : name + u'=' + value);
    }
    return parts.join(QStringLiteral("; "));
}

void CookieMirror::Added(const QNetworkCookie& cookie) {
    const QString id = Identity(cookie);
    auto same = std::find_if(cookies_.begin(), cookies_.end(),
                             [&](const QNetworkCookie& c) { return Identity(c) == id; });
    // A changed cookie keeps its place in the list, and so its rank among paths of equal length.
    if (same != cookies_.end())
        *same = cookie;
    else
        cookies_.append(cookie);
    emit changed();
}

void CookieMirror::Removed(const QNetworkCookie& cookie) {
    const QString id = Identity(cookie);
    cookies_.erase(std::remove_if(cookies_.begin(), cookies_.end(),
                                  [&](const QNetworkCookie& c) { return Identity(c) == id; }),
                   cookies_.end());
    // One report serves every deletion that waits for this cookie, so overlapping deletions both
    // end. Their callbacks run before changed(), with the cookie already out of the list.
    for (PendingDelete& p : pending_) p.waiting.remove(id);
    FinishPending(false);
    emit changed();
}

void CookieMirror::Clear() {
    cookies_.clear();
    // Pending deletions end here too, without waiting for their reports or timers.
    FinishPending(true);
    emit changed();
}

void CookieMirror::Delete(const QList<QNetworkCookie>& cookies, std::function<void()> done) {
    PendingDelete pending;
    pending.done = std::move(done);
    for (const QNetworkCookie& cookie : cookies) {
        // The whole wait is gathered before the first deletion is requested, so the report for one
        // cookie cannot end a wait that should cover two.
        const QString id = Identity(cookie);
        const bool known = std::any_of(cookies_.cbegin(), cookies_.cend(),
                                       [&](const QNetworkCookie& c) { return Identity(c) == id; });
        // Only a cookie the store holds is reported when it goes.
        if (known && deleter_) pending.waiting.insert(id);
    }
    pending.timer = new QTimer(this);
    pending.timer->setSingleShot(true);
    // The lambda finds its entry by this pointer, as `pending` itself is moved into the vector
    // below.
    QTimer* timer = pending.timer;
    connect(timer, &QTimer::timeout, this, [this, timer] {
        for (PendingDelete& p : pending_)
            if (p.timer == timer) p.waiting.clear();
        FinishPending(false);
    });
    // An empty wait ends on the next turn of the event loop, never inside this call.
    timer->start(pending.waiting.isEmpty() ? 0 : kDeleteReportTimeoutMs);
    pending_.push_back(std::move(pending));
    // Without a deleter the cookies stay in the list, and `done` still runs through the zero
    // timer.
    if (!deleter_) return;
    for (const QNetworkCookie& cookie : cookies) {
        QString host = cookie.domain();
        if (host.startsWith(u'.')) host = host.mid(1);
        QUrl origin;
        origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
        origin.setHost(host);
        origin.setPath(cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path());
        deleter_(cookie, origin);
    }
}

void CookieMirror::FinishPending(bool all) {
    // Callbacks run only after the loop, because one may call Delete, which grows pending_ and
    // would invalidate the iterator.
    std::vector<std::function<void()>> finished;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (all || it->waiting.isEmpty()) {
            finished.push_back(std::move(it->done));
            // This may be running inside the timer's own timeout signal, so the timer must not be
            // deleted at once.
            it->timer->deleteLater();
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& done : finished)
        if (done) done();
}

}  // namespace platform
