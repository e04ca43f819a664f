/*
 * Runs a real web engine browser against a local fixture server to check what happens to addresses
 * on the block list. The fixture serves one page with two images, lists the /ads/ path and
 * installs the blocker. Each test then sets the blocking switch and navigates. Evidence comes from
 * three sides: the title in which the page reports its images, the requests the server received,
 * and the growth of the blocked counter. Switch, list and blocker outlive a test, so they are
 * reset after each one.
 */
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "blocking/url_blocker.h"
#include "platform/engine/url_blocking.h"
#include "platform/engine/webengine_browser.h"
#include "support/fixture_server.h"
#include "support/png_image.h"

using platform::BrowserEngine;
using platform::WebEngineBrowser;

namespace {

// The clear dot's scheme has to be known before the application object exists, which the
// test program's main() creates: register it while the program is still being loaded.
const bool kSchemeRegistered = [] {
    platform::RegisterBlockerScheme();
    return true;
}();

using testsupport::FixtureServer;

// The page reports in its title how each image ended: "load" with its natural size, or "error".
const char kPage[] =
    "<html><head><title>loading</title><script>"
    "var done = {};"
    "function report(id, img, how) {"
    "  done[id] = how + ' ' + img.naturalWidth + 'x' + img.naturalHeight;"
    "  if (done.blocked && done.allowed)"
    "    document.title = 'blocked=' + done.blocked + ';allowed=' + done.allowed;"
    "}"
    "</script></head><body>"
    "<img id='blocked' src='/ads/banner.png' width='60' height='20'"
    " onload=\"report('blocked', this, 'load')\" onerror=\"report('blocked', this, 'error')\">"
    "<img id='allowed' src='/img/logo.png'"
    " onload=\"report('allowed', this, 'load')\" onerror=\"report('allowed', this, 'error')\">"
    "</body></html>";

class UrlBlockerE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kSchemeRegistered);
        server.serve("/page", QByteArray(kPage), "text/html; charset=utf-8");
        // The two images differ in size from each other and from the 1x1 clear dot, so the
        // reported size alone tells which picture arrived.
        server.serve("/ads/banner.png", testsupport::PngImage(7, 5, Qt::red), "image/png");
        server.serve("/img/logo.png", testsupport::PngImage(3, 2, Qt::red), "image/png");
        server.serve("/ads/frame.html", QByteArray("<html><body>ad</body></html>"), "text/html");
        // As the user types entries: no scheme, lower case.
        SetUrlBlockList({QStringLiteral("127.0.0.1:%1").arg(server.port()) + "/ads/"});
        InstallEngineUrlBlocker();
    }
    void TearDown() override {
        // These settings are global to the test program; left in place, they would still apply in
        // the next test.
        platform::InstallUrlBlocker({});
        SetUrlBlockingOn(false);
        SetUrlBlockList({});
    }

    // Loads the page and gives the title in which it reports its images.
    QString loadAndReport(WebEngineBrowser& browser) {
        browser.navigate(server.url("/page"));
        // The title stays "loading" until both images have ended, so waiting for the prefix never
        // catches a half-finished report.
        const bool reported =
            QTest::qWaitFor([&] { return browser.page()->title().startsWith("blocked="); }, 20000);
        return reported ? browser.page()->title() : QStringLiteral("no report");
    }

    FixtureServer server;
};

TEST_F(UrlBlockerE2ETest, BlockedImageIsAnsweredWithTheClearDotAndCounted) {
    SetUrlBlockingOn(true);
    // The counter runs on across tests in the same process, so only its growth is compared.
    const qint32 before = GetUrlsBlockedThisRun();
    WebEngineBrowser browser;
    EXPECT_EQ(loadAndReport(browser), "blocked=load 1x1;allowed=load 3x2");
    EXPECT_FALSE(server.requests().contains("/ads/banner.png"));
    EXPECT_TRUE(server.requests().contains("/img/logo.png"));
    EXPECT_EQ(GetUrlsBlockedThisRun(), before + 1);
}

TEST_F(UrlBlockerE2ETest, SwitchedOffTheImageLoads) {
    SetUrlBlockingOn(false);
    const qint32 before = GetUrlsBlockedThisRun();
    WebEngineBrowser browser;
    // The script reads the natural size, so the banner gives 7x5 although its tag asks for 60x20.
    EXPECT_EQ(loadAndReport(browser), "blocked=load 7x5;allowed=load 3x2");
    EXPECT_TRUE(server.requests().contains("/ads/banner.png"));
    EXPECT_EQ(GetUrlsBlockedThisRun(), before);
}

TEST_F(UrlBlockerE2ETest, BlockedPageIsRefusedWithoutReachingTheServer) {
    SetUrlBlockingOn(true);
    const qint32 before = GetUrlsBlockedThisRun();
    WebEngineBrowser browser;
    // The spy has to be connected before navigating, or an early loadFinished could be missed.
    QSignalSpy finished(browser.page(), &QWebEnginePage::loadFinished);
    browser.navigate(server.url("/ads/frame.html"));
    ASSERT_TRUE(finished.wait(20000));
    // The first argument of loadFinished is the success flag; a refused page ends with false.
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(GetUrlsBlockedThisRun(), before + 1);
    EXPECT_FALSE(server.requests().contains("/ads/frame.html"));
}

}  // namespace
