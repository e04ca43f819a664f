/*
 * Checks that the switches for pictures, sounds and working offline reach real web engine pages.
 * The fixture serves small pages; each test flips a switch, through TIEOptions and
 * AnnounceEngineSettings or through SetWorkOffline, and then looks at the page itself or at the
 * server's list of requests. The switches outlive a single test, so TearDown puts them back on for
 * whatever runs next in the same process.
 */
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "browser/ie_options.h"
#include "platform/engine/engine_settings.h"
#include "platform/engine/webengine_browser.h"
#include "support/fixture_server.h"
#include "support/png_image.h"

using platform::WebEngineBrowser;
using testsupport::FixtureServer;

namespace {

// Once the whole page has loaded, the title tells the picture's natural width.
const char kPicturePage[] =
    "<html><head><title>loading</title></head><body>"
    "<img id='pic' src='/img/pic.png'>"
    "<script>window.addEventListener('load', function () {"
    "  document.title = 'width=' + document.getElementById('pic').naturalWidth;"
    "});</script></body></html>";

class EngineSettingsE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        server.serve("/page", QByteArray(kPicturePage), "text/html; charset=utf-8");
        server.serve("/img/pic.png", testsupport::PngImage(5, 4), "image/png");
        server.serve("/fresh", QByteArray("<html><body>fresh</body></html>"), "text/html");
    }
    void TearDown() override {
        // What other tests of this program expect: everything on, online.
        platform::SetWorkOffline(false);
        TIEOptions options;
        options.SetImages(true);
        options.SetSounds(true);
        options.AnnounceEngineSettings();
    }

    static void SetImages(bool on) {
        TIEOptions options;
        options.SetImages(on);
        options.AnnounceEngineSettings();
    }

    // Gives the title the page's load handler sets: "width=5" when the 5 by 4 picture arrived,
    // "width=0" when it did not. A page that never reports within 20 seconds gives "no report", so
    // a failed load cannot pass for a blocked picture.
    QString LoadAndReport(WebEngineBrowser& browser) {
        browser.navigate(server.url("/page"));
        const bool reported =
            QTest::qWaitFor([&] { return browser.page()->title().startsWith("width="); }, 20000);
        return reported ? browser.page()->title() : QStringLiteral("no report");
    }
    // GoogleTest builds a new fixture, and so a new server, for each test; the count starts at
    // zero.
    int PictureRequests() const { return server.requests().count("/img/pic.png"); }

    FixtureServer server;
};

TEST_F(EngineSettingsE2ETest, WithLoadImagesOffPicturesAreNotFetched) {
    WebEngineBrowser browser;  // the profile exists from here on
    SetImages(false);
    EXPECT_EQ(LoadAndReport(browser), "width=0");
    EXPECT_EQ(PictureRequests(), 0);

    // Switched on again, the same page in a new browser shows its picture (the open page may
    // fetch its own now too).
    SetImages(true);
    WebEngineBrowser again;
    EXPECT_EQ(LoadAndReport(again), "width=5");
    EXPECT_GE(PictureRequests(), 1);
}

TEST_F(EngineSettingsE2ETest, BackgroundSoundsOffMutesOpenAndNewPages) {
    WebEngineBrowser open;
    // Without this starting point, a page that was muted from the outset would pass the check
    // below.
    ASSERT_FALSE(open.page()->isAudioMuted());
    TIEOptions options;
    options.SetSounds(false);
    options.AnnounceEngineSettings();
    EXPECT_TRUE(open.page()->isAudioMuted());
    // Created after the announcement, so it must pick up the mute from the current setting.
    WebEngineBrowser created;
    EXPECT_TRUE(created.page()->isAudioMuted());

    options.SetSounds(true);
    options.AnnounceEngineSettings();
    EXPECT_FALSE(open.page()->isAudioMuted());
    EXPECT_FALSE(created.page()->isAudioMuted());
}

TEST_F(EngineSettingsE2ETest, WorkingOfflineAFreshPageIsNotFetched) {
    WebEngineBrowser browser;
    platform::SetWorkOffline(true);
    {
        // The spy listens before the navigation starts, so an early finish is not missed. Each
        // load has its own spy, which keeps first() on that load's result.
        QSignalSpy finished(browser.page(), &QWebEnginePage::loadFinished);
        browser.navigate(server.url("/fresh"));
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_FALSE(server.requests().contains("/fresh"));
    }
    platform::SetWorkOffline(false);
    {
        QSignalSpy finished(browser.page(), &QWebEnginePage::loadFinished);
        browser.navigate(server.url("/fresh"));
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_TRUE(finished.first().first().toBool());
        // Exactly one: the offline attempt added no request.
        EXPECT_EQ(server.requests().count("/fresh"), 1);
    }
}

}  // namespace
