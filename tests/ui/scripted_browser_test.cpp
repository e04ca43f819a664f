/*
 * Checks that ScriptedBrowser raises the BrowserEngine events in a fixed order and that its state
 * agrees with them. A test usually connects an EventLog or a lambda, makes a script call, and then
 * compares what was recorded with what the browser reports. Handlers also steer the outcome: they
 * cancel a navigation through a bool pointer, hand a browser to a new-window request, or delete
 * the sender. The external call policy is static and shared by all engines, so the fixture clears
 * it after each test.
 */
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/scripted_browser.h"

using platform::BrowserEngine;
using platform::ExternalCall;
using platform::FrameId;
using platform::NewWindowRequest;
using platform::ScriptedBrowser;

namespace {

// Writes every event into one log, so tests can check the order.
class EventLog {
public:
    // The lambdas capture this without a context object and stay connected as long as the engine
    // lives, so the engine must raise no logged event once the log is gone. Events from before
    // construction are missing, which tests use to leave out their set-up navigations.
    explicit EventLog(BrowserEngine* engine) {
        QObject::connect(engine, &BrowserEngine::BeforeNavigate2,
                         [this](const QString& url, FrameId frame, const QString&, bool* cancel) {
                             // The URL is filled in last, so a percent sequence inside it cannot
                             // be mistaken for a placeholder.
                             lines.append(QStringLiteral("Before %1 %2").arg(frame).arg(url));
                             // Only an exact match of the whole URL cancels; otherwise the flag
                             // keeps the value it came with.
                             if (cancelUrls.contains(url)) *cancel = true;
                         });
        QObject::connect(engine, &BrowserEngine::NavigateComplete2,
                         [this](FrameId frame, const QString& url) {
                             lines.append(QStringLiteral("Complete2 %1 %2").arg(frame).arg(url));
                         });
        QObject::connect(engine, &BrowserEngine::DocumentComplete,
                         [this](FrameId frame, const QString& url) {
                             lines.append(QStringLiteral("Document %1 %2").arg(frame).arg(url));
                         });
        // Kind 1 follows canGoForward() and kind 2 follows canGoBack(), as the history tests below
        // show.
        QObject::connect(engine, &BrowserEngine::CommandStateChange, [this](int kind, bool on) {
            lines.append(QStringLiteral("Command %1 %2").arg(kind).arg(on ? "on" : "off"));
        });
        QObject::connect(engine, &BrowserEngine::TitleChange,
                         [this](const QString& t) { lines.append("Title " + t); });
        // Error lines carry the code first and leave out the frame, unlike the other navigation
        // lines.
        QObject::connect(engine, &BrowserEngine::NavigateError,
                         [this](FrameId, const QString& url, int code) {
                             lines.append(QStringLiteral("Error %1 %2").arg(code).arg(url));
                         });
    }
    QStringList lines;
    // Must be filled before the navigation it is meant to stop, since the handler looks here
    // during the event.
    QStringList cancelUrls;
};

class ScriptedBrowserTest : public ::testing::Test {
protected:
    // The policy would otherwise outlive the test and let external calls through in the next one.
    void TearDown() override { BrowserEngine::setExternalCallPolicy({}); }
};

TEST_F(ScriptedBrowserTest, TopLevelNavigationRaisesEventsInEngineOrder) {
    ScriptedBrowser browser;
    // Titles are registered per URL ahead of the load; a page without one reports its URL as the
    // title.
    browser.setPageTitle("http://dms/a", "Page A");
    EventLog log(&browser);
    // What the handler of NavigateComplete2 sees must already describe the new page.
    QString seenUrl;
    // No history has this length, so a later 1 proves that the handler ran.
    int seenLength = -1;
    QObject::connect(&browser, &BrowserEngine::NavigateComplete2, [&] {
        seenUrl = browser.locationUrl();
        seenLength = browser.historyLength();
    });

    EXPECT_FALSE(browser.hasDocument());
    EXPECT_EQ(browser.readyState(), platform::ReadyState::Uninitialized);
    EXPECT_TRUE(browser.scriptNavigate("http://dms/a"));

    // Frame 0 is the top-level page. Both commands are off because the history holds a single
    // entry, with nothing on either side.
    EXPECT_EQ(log.lines,
              (QStringList{"Before 0 http://dms/a", "Command 1 off", "Command 2 off",
                           "Complete2 0 http://dms/a", "Title Page A", "Document 0 http://dms/a"}));
    EXPECT_EQ(seenUrl, "http://dms/a");
    EXPECT_EQ(seenLength, 1);
    EXPECT_TRUE(browser.hasDocument());
    EXPECT_FALSE(browser.busy());
    EXPECT_EQ(browser.readyState(), platform::ReadyState::Complete);
    EXPECT_EQ(browser.locationName(), "Page A");
}

TEST_F(ScriptedBrowserTest, CancelledNavigationLeavesThePageAsItWas) {
    ScriptedBrowser browser;
    browser.scriptNavigate("http://dms/a");
    EventLog log(&browser);
    log.cancelUrls << "http://other/b";

    EXPECT_FALSE(browser.scriptNavigate("http://other/b"));
    // A refusal ends the sequence at its first event: no command, completion or title line may
    // follow.
    EXPECT_EQ(log.lines, QStringList{"Before 0 http://other/b"});
    EXPECT_EQ(browser.locationUrl(), "http://dms/a");
    EXPECT_EQ(browser.historyLength(), 1);
    EXPECT_FALSE(browser.canGoBack());
}

TEST_F(ScriptedBrowserTest, NavigateFollowsAutoLoadAndRecordsEveryCall) {
    ScriptedBrowser browser;
    // With auto load off, navigate() only records the URL and the browser stays without a
    // document.
    browser.setAutoLoad(false);
    browser.navigate("http://dms/a");
    EXPECT_FALSE(browser.hasDocument());
    browser.setAutoLoad(true);
    browser.navigate("http://dms/b");
    browser.navigate("");  // nothing to go to
    // The first URL is listed although it was never loaded, while the empty one is neither
    // recorded nor loaded.
    EXPECT_EQ(browser.navigateCalls(), (QStringList{"http://dms/a", "http://dms/b"}));
    EXPECT_EQ(browser.locationUrl(), "http://dms/b");
}

TEST_F(ScriptedBrowserTest, BackAndForwardStatesFollowTheHistory) {
    ScriptedBrowser browser;
    // Leaves three entries with the position at index 2, the last one.
    for (const char* url : {"http://h/1", "http://h/2", "http://h/3"}) browser.scriptNavigate(url);
    EventLog log(&browser);

    // Moves from index 2 to 1, which leaves one page on each side, so both commands report on.
    browser.goBack();
    EXPECT_EQ(log.lines,
              (QStringList{"Before 0 http://h/2", "Command 1 on", "Command 2 on",
                           "Complete2 0 http://h/2", "Title http://h/2", "Document 0 http://h/2"}));
    EXPECT_EQ(browser.historyIndex(), 1);
    EXPECT_EQ(browser.historyLength(), 3);

    // Moves from index 1 to 0, the oldest page.
    EXPECT_TRUE(browser.goHistory(-1));
    EXPECT_FALSE(browser.canGoBack());
    EXPECT_TRUE(browser.canGoForward());
    EXPECT_FALSE(browser.goHistory(-1));  // outside the history: nothing happens
    // From index 0 this would reach index 3, one past the last valid index 2.
    EXPECT_FALSE(browser.goHistory(3));
    EXPECT_EQ(browser.locationUrl(), "http://h/1");

    // A new page after going back drops the pages ahead.
    browser.scriptNavigate("http://h/new");
    // The position was 0, so only that entry is kept and the new page becomes the second: 1 + 1 =
    // 2.
    EXPECT_EQ(browser.historyLength(), 2);
    EXPECT_TRUE(browser.canGoBack());
    EXPECT_FALSE(browser.canGoForward());
    // A top-level navigation logs six lines, so this takes the first three of the latest one.
    EXPECT_EQ(log.lines.mid(log.lines.size() - 6, 3),
              (QStringList{"Before 0 http://h/new", "Command 1 off", "Command 2 on"}));
}

TEST_F(ScriptedBrowserTest, CancelledBackKeepsPositionAndGoForwardNeedsHistory) {
    ScriptedBrowser browser;
    browser.scriptNavigate("http://h/1");
    browser.goForward();  // nothing ahead
    browser.goBack();     // nothing behind
    EXPECT_EQ(browser.locationUrl(), "http://h/1");
    browser.scriptNavigate("http://h/2");
    EventLog log(&browser);
    log.cancelUrls << "http://h/1";
    // Going back also raises BeforeNavigate2, so a handler can refuse it; the index must then not
    // have moved.
    browser.goBack();
    EXPECT_EQ(browser.historyIndex(), 1);
    EXPECT_EQ(browser.locationUrl(), "http://h/2");
}

TEST_F(ScriptedBrowserTest, FailedNavigationReportsTheErrorBeforeDocumentComplete) {
    ScriptedBrowser browser;
    EventLog log(&browser);
    browser.scriptFailedNavigate("http://h/missing", 404);
    // Skips the Before, the two Command and the Complete2 lines. A failed load still runs through
    // the full sequence, with the error slipped in between title and document.
    EXPECT_EQ(log.lines.mid(4), (QStringList{"Title http://h/missing", "Error 404 http://h/missing",
                                             "Document 0 http://h/missing"}));
}

TEST_F(ScriptedBrowserTest, FrameNavigationCarriesFrameAndTarget) {
    ScriptedBrowser browser;
    browser.scriptNavigate("http://h/frames");
    browser.setFrameCount(2);
    QString target;
    QObject::connect(&browser, &BrowserEngine::BeforeNavigate2,
                     [&](const QString&, FrameId, const QString& t, bool*) { target = t; });
    EventLog log(&browser);
    EXPECT_TRUE(browser.scriptFrameNavigate(3, "http://h/inner", "main", true));
    EXPECT_EQ(target, "main");
    // There is no Title line, as a frame's load leaves the page title alone. The frame's step does
    // enter the history, so back turns on.
    EXPECT_EQ(log.lines, (QStringList{"Before 3 http://h/inner", "Command 1 off", "Command 2 on",
                                      "Complete2 3 http://h/inner", "Document 3 http://h/inner"}));
    EXPECT_EQ(browser.historyLength(), 2);
    EXPECT_EQ(browser.locationUrl(), "http://h/frames");  // the top-level page stays
    EXPECT_EQ(browser.frameCount(), 2);
}

TEST_F(ScriptedBrowserTest, NewWindowGoesToTheHandedOverBrowserThroughItsBeforeNavigate2) {
    ScriptedBrowser opener;
    opener.scriptNavigate("http://dms/");
    ScriptedBrowser receiver;
    EventLog receiverLog(&receiver);
    QString requestedUrl;
    // The handler has to choose the receiver while the signal is being raised, because
    // scriptNewWindow() returns that browser directly.
    QObject::connect(&opener, &BrowserEngine::NewWindow2, [&](NewWindowRequest* request) {
        requestedUrl = request->url();
        request->openIn(&receiver);
    });

    EXPECT_EQ(opener.scriptNewWindow("http://dms/popup"), &receiver);
    EXPECT_EQ(requestedUrl, "http://dms/popup");
    ASSERT_FALSE(receiverLog.lines.isEmpty());
    // The receiver is navigated like any other browser, so its own handlers see the URL first and
    // may refuse it.
    EXPECT_EQ(receiverLog.lines.first(), "Before 0 http://dms/popup");
    EXPECT_EQ(receiver.locationUrl(), "http://dms/popup");
    EXPECT_EQ(opener.locationUrl(), "http://dms/");

    // The receiver may refuse the first navigation (a blocked popup): it then shows nothing.
    ScriptedBrowser refusing;
    EventLog refusingLog(&refusing);
    refusingLog.cancelUrls << "http://ads/";
    // Removes the earlier lambda; otherwise both handlers would run and each would hand over a
    // browser.
    QObject::disconnect(&opener, &BrowserEngine::NewWindow2, nullptr, nullptr);
    QObject::connect(&opener, &BrowserEngine::NewWindow2,
                     [&](NewWindowRequest* request) { request->openIn(&refusing); });
    opener.scriptNewWindow("http://ads/");
    EXPECT_EQ(refusingLog.lines, QStringList{"Before 0 http://ads/"});
    EXPECT_FALSE(refusing.hasDocument());
}

TEST_F(ScriptedBrowserTest, NewWindowWithoutReceiverOrCancelledOpensNothing) {
    ScriptedBrowser opener;
    EXPECT_EQ(opener.scriptNewWindow("http://x/"), nullptr);  // nobody answered
    ScriptedBrowser receiver;
    // Cancelling wins even after a receiver was named: the call returns null and the receiver is
    // not navigated.
    QObject::connect(&opener, &BrowserEngine::NewWindow2, [&](NewWindowRequest* request) {
        request->openIn(&receiver);
        request->cancel();
    });
    EXPECT_EQ(opener.scriptNewWindow("http://x/"), nullptr);
    EXPECT_FALSE(receiver.hasDocument());
}

TEST_F(ScriptedBrowserTest, ExternalCallsPassOnlyTheTopLevelPageOfTheAllowedSite) {
    // The policy receives the URL of the calling page and decides whether the call is heard.
    BrowserEngine::setExternalCallPolicy(
        [](const QUrl& url) { return platform::isSameOrigin(url, QUrl("http://dms:8080/")); });
    ScriptedBrowser browser;
    browser.scriptNavigate("http://dms:8080/app");
    QList<ExternalCall> calls;
    QObject::connect(&browser, &BrowserEngine::ExternalCallReceived,
                     [&](ExternalCall c) { calls.append(c); });

    // Names are matched without regard to case, and an unknown name such as "somethingElse" is
    // dropped silently.
    browser.scriptExternalCall("NextNewPopup");
    browser.scriptExternalCall("userloggedon");
    browser.scriptExternalCall("USERLOGGEDOFF");
    browser.scriptExternalCall("nextNewExternal");
    browser.scriptExternalCall("somethingElse");
    // The URL itself would pass the policy; the false flag alone gets the call dropped.
    browser.scriptExternalCall("userloggedon", "http://dms:8080/app", false);  // a frame
    // These three differ from the allowed site in one respect each or more: another host, then
    // another port, then another scheme.
    browser.scriptExternalCall("userloggedon", "http://evil/");
    browser.scriptExternalCall("userloggedon", "http://dms:8081/");
    browser.scriptExternalCall("userloggedon", "https://dms:8080/");
    // Nine calls were made and four are heard, in the order they were raised.
    EXPECT_EQ(calls,
              (QList<ExternalCall>{ExternalCall::NextNewPopup, ExternalCall::UserLoggedOn,
                                   ExternalCall::UserLoggedOff, ExternalCall::NextNewExternal}));

    // Without a policy nothing is heard.
    BrowserEngine::setExternalCallPolicy({});
    browser.scriptExternalCall("userloggedon");
    EXPECT_EQ(calls.size(), 4);
}

TEST(OriginTest, SameOriginComparesSchemeHostAndPort) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"http://dms/", "http://DMS/x?y", true},
        {"http://dms/", "http://dms:80/", true},
        {"https://dms/", "https://dms:443/a", true},
        {"http://dms/", "https://dms/", false},
        {"http://dms/", "http://dms:81/", false},
        {"http://dms/", "http://dms.evil/", false},
        {"http://localhost/", "http://127.0.0.1/", false},
        {"about:blank", "about:blank", false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::isSameOrigin(QUrl(c.a), QUrl(c.b)), c.same) << c.a << " vs " << c.b;
}

TEST_F(ScriptedBrowserTest, CloseRequestIsAnsweredLater) {
    ScriptedBrowser browser;
    QSignalSpy answers(&browser, &BrowserEngine::CloseRequestAnswered);

    // No document: the page may always go.
    browser.requestClose();
    EXPECT_EQ(answers.count(), 0);  // never inside the call
    ASSERT_TRUE(answers.wait(1000));
    // Taking the entry out empties the spy, so each later count starts from zero.
    EXPECT_TRUE(answers.takeFirst().at(0).toBool());

    browser.scriptNavigate("http://h/form");
    browser.setUnloadAnswer(false);
    browser.requestClose();
    ASSERT_TRUE(answers.wait(1000));
    EXPECT_FALSE(answers.takeFirst().at(0).toBool());

    // Without a preset answer the request stays open until scriptCloseAnswer() is called.
    browser.setUnloadAnswer(std::nullopt);
    browser.requestClose();
    browser.requestClose();  // a second request while one is pending gets the same answer
    // Gives a deferred answer the chance to arrive, so that the zero below means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.count(), 0);
    browser.scriptCloseAnswer(true);
    browser.scriptCloseAnswer(false);  // no request pending any more
    // One signal settles both requests, and the late false adds no second one; the value that
    // counts is the true given first.
    ASSERT_EQ(answers.count(), 1);
    EXPECT_TRUE(answers.takeFirst().at(0).toBool());
}

TEST_F(ScriptedBrowserTest, TextSizeNeedsADocumentAndIgnoresValuesOutsideTheScale) {
    ScriptedBrowser browser;
    browser.setTextSize(4);
    EXPECT_EQ(browser.textSize(), 2);  // nothing loaded yet
    browser.scriptNavigate("http://h/");
    struct {
        int set;
        int get;
    } cases[] = {{4, 4}, {5, 4}, {0, 0}, {-3, 0}, {9, 0}, {2, 2}};
    // The scale runs from 0 to 4, and a value outside it is ignored, not clamped: 9 after 0 leaves
    // 0, where clamping would give 4. The browser still remembers the raw value that was asked
    // for.
    for (const auto& c : cases) {
        browser.setTextSize(c.set);
        EXPECT_EQ(browser.textSize(), c.get) << c.set;
        EXPECT_EQ(browser.lastTextSizeAsked(), c.set);
    }
}

TEST_F(ScriptedBrowserTest, WindowEventsComeInTheEngineOrder) {
    ScriptedBrowser browser;
    QStringList order;
    // The handler turns a client size into a window size through the pointers. Adding 10 makes the
    // width 300 + 10 = 310 in the later event, while the untouched height stays 200.
    QObject::connect(&browser, &BrowserEngine::ClientToHostWindow, [&](int* w, int* h) {
        order << QStringLiteral("client %1x%2").arg(*w).arg(*h);
        *w += 10;
    });
    QObject::connect(&browser, &BrowserEngine::WindowSetLeft,
                     [&](int v) { order << QStringLiteral("left %1").arg(v); });
    QObject::connect(&browser, &BrowserEngine::WindowSetTop,
                     [&](int v) { order << QStringLiteral("top %1").arg(v); });
    QObject::connect(&browser, &BrowserEngine::WindowSetWidth,
                     [&](int v) { order << QStringLiteral("width %1").arg(v); });
    QObject::connect(&browser, &BrowserEngine::WindowSetHeight,
                     [&](int v) { order << QStringLiteral("height %1").arg(v); });
    browser.scriptGeometryRequest(QRect(5, 6, 300, 200));
    EXPECT_EQ(order, (QStringList{"client 300x200", "left 5", "top 6", "width 310", "height 200"}));

    QObject::connect(&browser, &BrowserEngine::WindowClosing,
                     [](bool isChild, bool* cancel) { *cancel = !isChild; });
    // A child window leaves the cancel flag false, so closing goes ahead and the call returns
    // true; otherwise the handler refuses and it returns false.
    EXPECT_TRUE(browser.scriptWindowClose(true));
    EXPECT_FALSE(browser.scriptWindowClose(false));
}

TEST_F(ScriptedBrowserTest, PrivacyImpactedIsReportedOnChangeOnly) {
    ScriptedBrowser browser;
    QSignalSpy spy(&browser, &BrowserEngine::PrivacyImpactedStateChange);
    browser.reportPrivacyImpacted(true);
    browser.reportPrivacyImpacted(true);
    browser.reportPrivacyImpacted(false);
    // Three reports give two signals: the first true is a change from the initial state, the
    // repeated true is swallowed, and false is a change again.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    EXPECT_FALSE(spy.at(1).at(0).toBool());
}

TEST_F(ScriptedBrowserTest, FactoryUsesTheInstalledCreatorAndRestoresThePrevious) {
    {
        platform::ScopedEngineCreator scoped(
            [](QObject* parent) { return new ScriptedBrowser(parent); });
        // Declared after the creator, so the owner, and with it the engine, is destroyed before
        // the creator is taken back.
        QObject owner;
        BrowserEngine* engine = platform::BrowserEngineFactory::create(&owner);
        EXPECT_NE(qobject_cast<ScriptedBrowser*>(engine), nullptr);
        EXPECT_EQ(engine->parent(), &owner);
    }
    // Leaving the block restores what was installed before, which here is no creator at all.
    EXPECT_FALSE(platform::BrowserEngineFactory::creator());
}

TEST_F(ScriptedBrowserTest, HandlerMayDeleteTheBrowserInsideAnEvent) {
    // Lives on the heap because the handler deletes it; a local object would be destroyed twice.
    auto* browser = new ScriptedBrowser;
    QObject::connect(browser, &BrowserEngine::NavigateComplete2, browser,
                     [browser] { delete browser; });
    // Turns null when the browser is destroyed, so the test can check the deletion without
    // touching the dead object.
    QPointer<ScriptedBrowser> guard(browser);
    // The browser is gone halfway through this call, so the engine must not use its members after
    // raising the event. The navigation still counts as done and returns true.
    EXPECT_TRUE(browser->scriptNavigate("http://h/"));
    EXPECT_TRUE(guard.isNull());
}

}  // namespace
