// Addresses as they leave the real engine, and moves inside a page's own document.
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <functional>

#include "blocking/list_match.h"
#include "blocking/url_blocker.h"
#include "browser/keeper_browser.h"
#include "platform/engine/url_blocking.h"
#include "platform/engine/webengine_browser.h"
#include "search/text_utils.h"
#include "support/fixture_server.h"
#include "support/png_image.h"

using platform::BrowserEngine;
using platform::FrameId;
using platform::NewWindowRequest;
using platform::WebEngineBrowser;

namespace {

// The clear dot's scheme has to be known before the application object exists.
const bool kSchemeRegistered = [] {
    // Runs as the initialiser of a namespace constant, so the scheme is registered during static
    // initialisation, ahead of main(). Moving the call into a test body would put it after the
    // application object.
    platform::RegisterBlockerScheme();
    return true;
}();

// GoogleTest builds a new fixture object for each test, so pages served and requests recorded in
// one test do not show up in the next.
class EngineAddressesE2E : public ::testing::Test {
protected:
    // The address as the server sees it: the engine sends spaces as "%20".
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
    testsupport::FixtureServer server;
};

// Clicks at `pos` in the page until `done` holds: a busy machine may drop a click that comes
// before the page takes input.
bool ClickUntil(QWidget* view, QPoint pos, const std::function<bool()>& done) {
    // The condition is tested before the first click, so a state already reached gets no click at
    // all. Stopping as soon as it holds matters where a click changes something, such as adding a
    // history entry. Twenty rounds of up to 1000 ms bound the wait at about 20 seconds.
    for (int attempt = 0; attempt < 20 && !done(); ++attempt) {
        QWidget* input = view->focusProxy() ? view->focusProxy() : view;
        QTest::mouseClick(input, Qt::LeftButton, {}, pos);
        if (QTest::qWaitFor(done, 1000)) break;
    }
    return done();
}

TEST_F(EngineAddressesE2E, EveryAddressLeavesTheEngineEncoded) {
    const QString encoded = server.url("/my%20page.html?q=a%20b");
    // The page is served under its encoded path, while the navigation below uses plain spaces. It
    // loads as expected only if the address is encoded on its way out.
    server.serve("/my%20page.html?q=a%20b",
                 "<html><head><title>spaces</title></head><body style='margin:0'>"
                 "<a href='/next page.html' style='display:block;height:200px'>next</a>"
                 "</body></html>");
    WebEngineBrowser browser;
    browser.widget()->resize(400, 300);
    browser.widget()->show();
    QStringList seen;
    QObject::connect(&browser, &BrowserEngine::BeforeNavigate2,
                     [&](const QString& url, FrameId, const QString&, bool*) { seen << url; });
    QObject::connect(&browser, &BrowserEngine::NavigateComplete2,
                     [&](FrameId, const QString& url) { seen << url; });
    QObject::connect(&browser, &BrowserEngine::DocumentComplete,
                     [&](FrameId, const QString& url) { seen << url; });
    QSignalSpy done(&browser, &BrowserEngine::DocumentComplete);
    browser.navigate(server.url("/my page.html?q=a b"));
    ASSERT_TRUE(done.wait(15000));
    seen << browser.locationUrl();
    // One entry each from BeforeNavigate2, NavigateComplete2 and DocumentComplete, plus
    // locationUrl(), makes four. Comparing the whole list also catches an event raised twice.
    EXPECT_EQ(seen, QStringList(4, encoded));
    for (const QString& url : seen) EXPECT_EQ(search::HostOfUrl(url), "127.0.0.1");

    // The hovered link's address in the status text.
    QStringList status;
    QObject::connect(&browser, &BrowserEngine::StatusTextChange,
                     [&](const QString& text) { status << text; });
    const QString next = server.url("/next%20page.html");
    for (int attempt = 0; attempt < 20 && !status.contains(next); ++attempt) {
        QWidget* input = browser.widget()->focusProxy();
        ASSERT_NE(input, nullptr);
        // The x position alternates between 60 and 61, so each attempt is a real move; repeating
        // the same point might raise no new hover. Both points lie in the link, which is 200
        // pixels high.
        QTest::mouseMove(input, QPoint(60 + attempt % 2, 50));
        if (QTest::qWaitFor([&] { return status.contains(next); }, 500)) break;
    }
    EXPECT_TRUE(status.contains(next)) << status.join(" | ").toStdString();
}

TEST_F(EngineAddressesE2E, PopupListEntryWithAnEscapeMatchesTheNewWindow) {
    server.serve("/opener",
                 "<html><body><script>window.open('/pop up.html');</script></body>"
                 "</html>");
    server.serve("/pop%20up.html", "<html><head><title>popup</title></head></html>");
    // The opener is a page of the DMS: only those open windows without a user's gesture.
    BrowserEngine::setExternalCallPolicy(
        [this](const QUrl& url) { return platform::isSameOrigin(url, QUrl(server.url("/"))); });
    struct ForgetPolicy {
        // The policy is static and its lambda holds this fixture, so it has to go before the
        // fixture does. A destructor does that even when an ASSERT leaves the test early.
        ~ForgetPolicy() { BrowserEngine::setExternalCallPolicy({}); }
    } forgetPolicy;
    WebEngineBrowser opener;
    WebEngineBrowser receiver;
    QString requested;
    QObject::connect(&opener, &BrowserEngine::NewWindow2, [&](NewWindowRequest* request) {
        requested = request->url();
        request->openIn(&receiver);
    });
    QString firstNavigation;
    QObject::connect(&receiver, &BrowserEngine::BeforeNavigate2,
                     [&](const QString& url, FrameId, const QString&, bool*) {
                         if (firstNavigation.isEmpty()) firstNavigation = url;
                     });
    QSignalSpy arrived(&receiver, &BrowserEngine::DocumentComplete);
    opener.navigate(server.url("/opener"));
    ASSERT_TRUE(arrived.wait(15000));
    EXPECT_EQ(requested, server.url("/pop%20up.html"));
    EXPECT_EQ(firstNavigation, server.url("/pop%20up.html"));
    // As the popup check asks: the address lower-cased, against an entry as the user typed it.
    const QStringList list = {host() + "/pop%20up"};
    // The entry has neither the scheme nor the .html ending and still has to match, with %20 kept
    // as typed on one side and as sent by the engine on the other.
    EXPECT_EQ(MatchUrlList(list, blocking::LowerCaseAZ(firstNavigation)), lmBlocked);
}

TEST_F(EngineAddressesE2E, UrlBlockListEntryWithAnEscapeBlocksTheRequest) {
    ASSERT_TRUE(kSchemeRegistered);
    server.serve("/page",
                 "<html><head><title>loading</title><script>"
                 "var done = {};"
                 "function report(id, img) {"
                 "  done[id] = img.naturalWidth + 'x' + img.naturalHeight;"
                 "  if (done.listed && done.other)"
                 "    document.title = 'listed=' + done.listed + ';other=' + done.other;"
                 "}</script></head><body>"
                 "<img src='/ads/my banner.png' onload=\"report('listed', this)\""
                 " onerror=\"report('listed', this)\">"
                 "<img src='/ads/mybanner.png' onload=\"report('other', this)\""
                 " onerror=\"report('other', this)\">"
                 "</body></html>");
    const QByteArray png = testsupport::PngImage(3, 2, Qt::red);
    server.serve("/ads/my%20banner.png", png, "image/png");
    server.serve("/ads/mybanner.png", png, "image/png");
    // The entry stops before .png and covers the first image only; mybanner.png differs from it
    // just by the escaped space.
    SetUrlBlockList({host() + "/ads/my%20banner"});
    SetUrlBlockingOn(true);
    InstallEngineUrlBlocker();
    // The counter covers the whole run, and other tests in the process may have raised it, so the
    // check below compares with this starting value.
    const qint32 before = GetUrlsBlockedThisRun();

    WebEngineBrowser browser;
    browser.navigate(server.url("/page"));
    // The page sets this title only once both images have loaded or failed, so the wait covers the
    // two results whichever comes first.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return browser.page()->title().startsWith("listed="); }, 20000));
    // The blocked image still loads, as a 1x1 picture instead of the served 3x2 one; a request
    // that merely failed would read 0x0.
    EXPECT_EQ(browser.page()->title(), "listed=1x1;other=3x2");
    EXPECT_FALSE(server.requests().contains("/ads/my%20banner.png"));
    EXPECT_TRUE(server.requests().contains("/ads/mybanner.png"));
    EXPECT_EQ(GetUrlsBlockedThisRun(), before + 1);

    // Blocker, switch and list are not held by the fixture, so they are taken back here; otherwise
    // later tests in the same process would run with them.
    platform::InstallUrlBlocker({});
    SetUrlBlockingOn(false);
    SetUrlBlockList({});
}

TEST_F(EngineAddressesE2E, MovesInsideThePageFeedAddressHistoryAndBackForward) {
    // The page is laid out for clicks by position: the link fills y 0 to 100, the script's block
    // 100 to 200, and the tall filler makes room to scroll to the paragraph.
    server.serve("/spa",
                 "<html><head><title>Orders</title></head><body style='margin:0'>"
                 "<a href='#part%202' style='display:block;height:100px'>part 2</a>"
                 "<div style='height:100px' onclick=\"history.pushState({}, '', "
                 "'/spa/open orders')\">open orders</div>"
                 "<div style='height:3000px'></div><p id='part 2'>part 2</p></body></html>");
    TKeeperBrowser browser(nullptr);
    browser.resize(400, 300);
    browser.show();
    QStringList completed;
    QObject::connect(&browser, &TKeeperBrowser::OnNavigateComplete2Wrapper,
                     [&](FrameId, const QString& url) { completed << url; });
    QSignalSpy loaded(&browser, &TKeeperBrowser::OnDocumentCompleteWrapper);
    browser.NavigateTo(server.url("/spa"));
    ASSERT_TRUE(loaded.wait(15000));
    EXPECT_FALSE(browser.CanGoBack());
    QWidget* view = browser.Engine()->widget();

    // The page's script puts an address of its own into the history.
    const QString pushed = server.url("/spa/open%20orders");
    ASSERT_TRUE(ClickUntil(view, QPoint(50, 150), [&] { return browser.CurrentURL() == pushed; }));
    EXPECT_TRUE(browser.CanGoBack());
    EXPECT_FALSE(browser.CanGoForward());
    ASSERT_EQ(browser.History().Count(), 2);
    EXPECT_EQ(browser.History().Current(), 1);
    EXPECT_EQ(browser.History().Item(1).URL, pushed);
    EXPECT_EQ(browser.History().Item(1).Title, "Orders");

    // A link to a place in the page.
    const QString anchored = server.url("/spa/open%20orders#part%202");
    // The link's bare fragment resolves against the pushed address, not against /spa, so the
    // expected address is the pushed one plus #part%202.
    ASSERT_TRUE(ClickUntil(view, QPoint(50, 50), [&] { return browser.CurrentURL() == anchored; }));
    ASSERT_EQ(browser.History().Count(), 3);
    EXPECT_EQ(browser.History().Current(), 2);
    EXPECT_EQ(browser.History().Item(2).URL, anchored);

    // Back and Forward between them stay inside the document and move the history with them.
    browser.GoBack();
    QTRY_COMPARE_WITH_TIMEOUT(browser.CurrentURL(), pushed, 15000);
    EXPECT_TRUE(browser.CanGoForward());
    EXPECT_TRUE(browser.CanGoBack());
    EXPECT_EQ(browser.History().Current(), 1);
    browser.GoForward();
    QTRY_COMPARE_WITH_TIMEOUT(browser.CurrentURL(), anchored, 15000);
    EXPECT_FALSE(browser.CanGoForward());
    EXPECT_EQ(browser.History().Current(), 2);
    EXPECT_EQ(browser.History().Count(), 3);
    // One document was loaded, yet five completions are expected: the load, the push, the anchor,
    // then Back to the pushed address and Forward to the anchor.
    EXPECT_EQ(completed, (QStringList{server.url("/spa"), pushed, anchored, pushed, anchored}));
}

}  // namespace
