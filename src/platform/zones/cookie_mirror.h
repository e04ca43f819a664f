#pragma once

// A copy of the engine's cookie store the program can read at once: filled from the store when
// the engine starts and kept up to date from its reports of added and removed cookies. It says
// which cookies a request to an address would carry (domain, path and secure matching as web
// browsers do it) and deletes cookies through the store.

#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <vector>

namespace platform {

// True when a cookie of `cookieDomain` goes to `host`: the same host for a host-only cookie
// (domain without a leading dot), the host or any host below it for a domain cookie (".b.c"
// goes to "b.c" and "a.b.c"). An IP address matches only itself.
bool CookieDomainMatches(const QString& cookieDomain, const QString& host);
// True when a cookie of `cookiePath` goes to a request for `requestPath`: the same path, or a
// path below it ("/dir" and "/dir/" go to "/dir/page", "/dir" not to "/directory").
bool CookiePathMatches(const QString& cookiePath, const QString& requestPath);
// True when a request to `url` carries the cookie (secure cookies only over https).
bool CookieMatchesUrl(const QNetworkCookie& cookie, const QUrl& url);

class CookieMirror : public QObject {
    Q_OBJECT
public:
    static CookieMirror& instance();
    // How long a deletion waits for the store's report before it counts as done.
    static constexpr int kDeleteReportTimeoutMs = 3000;

    QList<QNetworkCookie> Cookies() const { return cookies_; }
    // The cookies a request to `url` carries: longer paths first, then older cookies first.
    QList<QNetworkCookie> CookiesFor(const QUrl& url) const;
    // Their "name=value; name=value" text, as the request header carries it; empty for none.
    QString CookieString(const QUrl& url) const;

    // Deletes the cookies from the store. `done` runs once the store has reported every removal
    // (or, for a store that never answers, after kDeleteReportTimeoutMs), never inside the call.
    void Delete(const QList<QNetworkCookie>& cookies, std::function<void()> done);

    // The engine's side: the store's deletion, and its reports.
    using Deleter = std::function<void(const QNetworkCookie& cookie, const QUrl& origin)>;
    void SetDeleter(Deleter deleter) { deleter_ = std::move(deleter); }
    void Added(const QNetworkCookie& cookie);
    void Removed(const QNetworkCookie& cookie);
    // Forgets every cookie (the store was replaced).
    void Clear();

signals:
    void changed();

private:
    CookieMirror() = default;
    static QString Identity(const QNetworkCookie& cookie);
    void FinishPending(bool all);

    QList<QNetworkCookie> cookies_;
    Deleter deleter_;
    struct PendingDelete {
        QSet<QString> waiting;
        std::function<void()> done;
        QTimer* timer = nullptr;
    };
    std::vector<PendingDelete> pending_;
};

}  // namespace platform
