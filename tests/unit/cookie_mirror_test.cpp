// The program's copy of the cookie store: which cookies a request carries, the sites a deletion
// covers, and deletions that end once the store has reported them.

#include <gtest/gtest.h>

#include <QTest>

#include "platform/zones/cookie_mirror.h"
#include "privacy/cookie_viewer.h"

using platform::CookieMirror;

namespace {

// The domain is stored as given. With a leading dot the cookie also goes to subdomains, and
// without one it goes to that host alone.
QNetworkCookie Cookie(const char* name, const char* value, const char* domain,
                      const char* path = "/", bool secure = false) {
    QNetworkCookie cookie(name, value);
    cookie.setDomain(QString::fromLatin1(domain));
    cookie.setPath(QString::fromLatin1(path));
    cookie.setSecure(secure);
    return cookie;
}

TEST(CookieMatching, DomainsPathsAndSecureCookiesMatchAsBrowsersSendThem) {
    const struct {
        QNetworkCookie cookie;
        const char* url;
        bool sent;
    } cases[] = {
        {Cookie("a", "1", "host.tld"), "http://host.tld/", true},
        {Cookie("a", "1", "host.tld"), "http://www.host.tld/", false},
        {Cookie("a", "1", ".host.tld"), "http://www.host.tld/x", true},
        {Cookie("a", "1", ".host.tld"), "http://host.tld/", true},
        {Cookie("a", "1", ".host.tld"), "http://otherhost.tld/", false},
        {Cookie("a", "1", "HOST.tld"), "http://host.TLD/", true},
        {Cookie("a", "1", "127.0.0.1"), "http://127.0.0.1:8080/", true},
        {Cookie("a", "1", ".0.0.1"), "http://127.0.0.1/", false},
        {Cookie("a", "1", "host.tld", "/dir"), "http://host.tld/dir", true},
        {Cookie("a", "1", "host.tld", "/dir"), "http://host.tld/dir/page", true},
        {Cookie("a", "1", "host.tld", "/dir/"), "http://host.tld/dir/page", true},
        {Cookie("a", "1", "host.tld", "/dir"), "http://host.tld/directory", false},
        {Cookie("a", "1", "host.tld", "/dir"), "http://host.tld/", false},
        {Cookie("a", "1", "host.tld", "/", true), "http://host.tld/", false},
        {Cookie("a", "1", "host.tld", "/", true), "https://host.tld/", true},
        {Cookie("a", "1", "host.tld"), "ftp://host.tld/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.cookie.domain().toStdString() +
                     c.cookie.path().toStdString());
        EXPECT_EQ(platform::CookieMatchesUrl(c.cookie, QUrl(c.url)), c.sent);
    }
}

class CookieMirrorTest : public ::testing::Test {
protected:
    // The mirror is one object shared by the whole process, so whatever a test leaves in it would
    // reach the next. The deleter has to go too, since it may refer to local variables of a test
    // that has ended.
    void TearDown() override {
        mirror_.SetDeleter({});
        mirror_.Clear();
    }
    CookieMirror& mirror_ = CookieMirror::instance();
};

TEST_F(CookieMirrorTest, TheHeaderListsLongerPathsFirstAndFollowsTheStoresReports) {
    // The cookie with the shorter path is added first, so "deep" can lead the header only through
    // ordering by path, not by time of adding.
    mirror_.Added(Cookie("root", "r", ".host.tld", "/"));
    mirror_.Added(Cookie("deep", "d", "www.host.tld", "/dir/"));
    mirror_.Added(Cookie("other", "o", "other.tld"));
    EXPECT_EQ(mirror_.CookieString(QUrl("http://www.host.tld/dir/page")), "deep=d; root=r");
    // A cookie set again replaces the old one.
    mirror_.Added(Cookie("root", "changed", ".host.tld", "/"));
    EXPECT_EQ(mirror_.CookieString(QUrl("http://host.tld/")), "root=changed");
    // The value is empty here while the stored one is "changed": a removed cookie is found by
    // name, domain and path, without its value.
    mirror_.Removed(Cookie("root", "", ".host.tld", "/"));
    EXPECT_EQ(mirror_.CookieString(QUrl("http://www.host.tld/dir/")), "deep=d");
    EXPECT_EQ(mirror_.CookieString(QUrl("http://nothing.tld/")), QString());
}

TEST_F(CookieMirrorTest, ADeletionEndsOnceTheStoreHasReportedEveryCookieGone) {
    QList<QNetworkCookie> asked;
    // This deleter only notes what it was asked for. The cookies stay in the mirror until the test
    // itself reports them with Removed(), which lets it stop halfway.
    mirror_.SetDeleter([&](const QNetworkCookie& cookie, const QUrl&) { asked << cookie; });
    mirror_.Added(Cookie("a", "1", "host.tld"));
    mirror_.Added(Cookie("b", "2", "host.tld"));
    bool done = false;
    mirror_.Delete(mirror_.Cookies(), [&] { done = true; });
    ASSERT_EQ(asked.size(), 2);
    mirror_.Removed(asked[0]);
    // The event loop runs for a moment, so a completion that was merely posted or timed would show
    // up before the next check.
    QTest::qWait(20);
    EXPECT_FALSE(done);
    mirror_.Removed(asked[1]);
    // No waiting here: the last report calls the completion before Removed() returns.
    EXPECT_TRUE(done);
    EXPECT_TRUE(mirror_.Cookies().isEmpty());

    // Nothing to delete: done on the next turn of the event loop, never inside the call.
    bool empty = false;
    mirror_.Delete({}, [&] { empty = true; });
    EXPECT_FALSE(empty);
    // Waiting runs the event loop, which the postponed completion needs; the second is an upper
    // bound, not a fixed delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return empty; }, 1000));
}

TEST(CookieReport, ADeletionCoversTheAddressesPathsUpToTheHostThenItsParentDomains) {
    using Sites = QList<QPair<QString, QString>>;
    // Each path is listed with a closing slash and shortened by one part at a time, from
    // "/dir/sub/page/" down to "/". Parent domains follow with "/" only, and the walk stops at
    // "host.tld" without listing "tld". The host is put in lower case, and port, query and
    // fragment are dropped, so the slash in "?q=/y" adds no path. An address without a host gives
    // an empty list.
    const struct {
        const char* address;
        Sites sites;
    } cases[] = {
        {"http://a.host.tld/dir/sub/page",
         {{"a.host.tld", "/dir/sub/page/"},
          {"a.host.tld", "/dir/sub/"},
          {"a.host.tld", "/dir/"},
          {"a.host.tld", "/"},
          {"host.tld", "/"}}},
        {"https://Host.TLD:8443/x?q=/y#z", {{"host.tld", "/x/"}, {"host.tld", "/"}}},
        {"http://intranet/", {{"intranet", "/"}}},
        {"http://", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CookieSitesOf(c.address), c.sites) << c.address;
}

}  // namespace
