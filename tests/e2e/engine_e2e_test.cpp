/*
 * Drives real WebEngineBrowser objects with pages from two local servers and checks the events,
 * external calls and history that come back. A test serves its pages, connects spies or lambdas,
 * navigates and then waits with a time limit, because the engine's answers arrive through the
 * event loop. Spies therefore have to exist before the step whose signal they wait for. The call
 * policy, the unload question and the close watchdog interval are static settings that outlive a
 * browser object, so they are set back when a test ends.
 */
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/webengine_browser.h"
#include "support/fixture_server.h"

using platform::BrowserEngine;
using platform::ExternalCall;
using platform::FrameId;
using platform::NewWindowRequest;
using platform::WebEngineBrowser;

namespace {

using testsupport::FixtureServer;

// The names come in mixed, lower and upper case, so a bridge that compared case would not deliver
// all four.
const char kFourCalls[] =
    "<html><head><title>calls</title><script>"
    "window.external.NextNewExternal(); window.external.nextnewpopup();"
    "window.external.UserLoggedOn(); window.external.USERLOGGEDOFF();"
    "</script></head><body>calls</body></html>";

class EngineE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the first server is the allowed site.
        BrowserEngine::setExternalCallPolicy([this](const QUrl& url) {
            // Counted before the answer, so refused questions count too. That makes the counter
            // usable as a sign that a refused call did arrive.
            ++policyQuestions;
            return platform::isSameOrigin(url, allowed.origin());
        });
    }
    // The lambda set above holds this fixture, so it must be dropped before the fixture is
    // destroyed. GoogleTest runs TearDown() after a failed ASSERT as well.
    void TearDown() override { BrowserEngine::setExternalCallPolicy({}); }

    // Loads a page and waits until it has arrived completely.
    static void load(WebEngineBrowser& browser, const QString& url) {
        QSignalSpy done(&browser, &BrowserEngine::DocumentComplete);
        browser.navigate(url);
        // A failed ASSERT ends only this helper; the calling test goes on after it.
        ASSERT_TRUE(done.wait(15000)) << url.toStdString();
    }

    FixtureServer allowed;
    FixtureServer other;
    int policyQuestions = 0;
};

// Appends each reported call to the shared list in order of arrival, for as long as both engine
// and context live. The lambda holds its own share of the list, which keeps it valid for the
// connection. Calls land there later, so callers wait on its size.
QList<ExternalCall> collectCalls(BrowserEngine* engine, QObject* context,
                                 std::shared_ptr<QList<ExternalCall>> into) {
    QObject::connect(engine, &BrowserEngine::ExternalCallReceived, context,
                     [into](ExternalCall call) { into->append(call); });
    return {};
}

TEST_F(EngineE2ETest, AllowedPageRaisesTheFourCallsWhateverTheirCase) {
    allowed.serve("/calls", kFourCalls);
    WebEngineBrowser browser;
    auto calls = std::make_shared<QList<ExternalCall>>();
    collectCalls(&browser, &browser, calls);
    browser.navigate(allowed.url("/calls"));
    QTRY_COMPARE_WITH_TIMEOUT(calls->size(), 4, 15000);
    EXPECT_EQ(*calls,
              (QList<ExternalCall>{ExternalCall::NextNewExternal, ExternalCall::NextNewPopup,
                                   ExternalCall::UserLoggedOn, ExternalCall::UserLoggedOff}));
}

TEST_F(EngineE2ETest, PageOfAnotherOriginIsRefused) {
    other.serve("/calls", kFourCalls);
    WebEngineBrowser browser;
    auto calls = std::make_shared<QList<ExternalCall>>();
    collectCalls(&browser, &browser, calls);
    browser.navigate(other.url("/calls"));
    // The four calls reach the program, which refuses them by origin (the page was asked about
    // once before, as it arrived, for the windows it may open by itself).
    QTRY_COMPARE_WITH_TIMEOUT(policyQuestions, 1 + 4, 15000);
    // Refusal raises no signal, so an empty list proves something only after the wait above has
    // seen all four calls judged.
    EXPECT_TRUE(calls->isEmpty());
}

TEST_F(EngineE2ETest, FramesNeverReachTheExternalObject) {
    // Each frame makes five tries, four by lower-case name in the loop and one with the usual
    // spelling, and counts those that throw. The number goes to the parent by postMessage, which
    // works across origins.
    const QString frameCaller =
        "<html><body><script>var n = 0;"
        "['nextnewexternal','nextnewpopup','userloggedon','userloggedoff'].forEach("
        "function (c) { try { window.external[c](); } catch (e) { ++n; } });"
        "try { window.external.UserLoggedOn(); } catch (e) { ++n; }"
        "parent.postMessage('tried ' + n, '*');</script></body></html>";
    allowed.serve("/frame", frameCaller);
    other.serve("/frame", frameCaller);
    // One frame shares the page's allowed origin and one does not, so being a frame is what
    // decides, not the origin. The page makes its own call only after the second message, when
    // both frames have finished their tries.
    allowed.serve("/host",
                  "<html><body><script>var done = 0;"
                  "window.addEventListener('message', function (e) {"
                  "  document.title += e.data + ';';"
                  "  if (++done == 2) window.external.nextnewpopup(); });</script>"
                  "<iframe src='" +
                      allowed.url("/frame") + "'></iframe><iframe src='" + other.url("/frame") +
                      "'></iframe></body></html>");
    WebEngineBrowser browser;
    auto calls = std::make_shared<QList<ExternalCall>>();
    collectCalls(&browser, &browser, calls);
    browser.navigate(allowed.url("/host"));
    // The page's own call after both frames have tried is the only one heard (the page was
    // asked about once before, as it arrived, for the windows it may open by itself).
    QTRY_COMPARE_WITH_TIMEOUT(calls->size(), 1, 15000);
    EXPECT_EQ(calls->first(), ExternalCall::NextNewPopup);
    // The counter would be higher if a frame's call had got as far as the origin check; the frames
    // are stopped before that.
    EXPECT_EQ(policyQuestions, 1 + 1);
    QTRY_COMPARE_WITH_TIMEOUT(browser.locationName(), QString("tried 5;tried 5;"), 15000);
}

TEST_F(EngineE2ETest, BridgeStaysSilentAndWorkingAcrossQuickNavigations) {
    // A page that keeps the bridge busy: every focus change is reported to the program, so
    // answers are always on their way back when the next page of the same site arrives.
    const QString busy =
        "<html><head><title>busy</title><script>"
        "setInterval(function () {"
        "  for (var i = 0; i < 300; ++i) document.dispatchEvent(new Event('focusin'));"
        "}, 0);</script></head><body>busy</body></html>";
    allowed.serve("/busy1", busy);
    allowed.serve("/busy2", busy);
    // The last page makes one external call and has one error of its own.
    allowed.serve(
        "/last",
        "<html><head><title>last</title></head><body><script>"
        "setTimeout(function () { window.external.NextNewPopup(); missingFunction(); }, 0);"
        "</script></body></html>");
    WebEngineBrowser browser;
    QStringList errors;
    QObject::connect(&browser, &BrowserEngine::ScriptError,
                     [&](const QString& message, int, const QString& source) {
                         errors << message + " @ " + source;
                     });
    auto calls = std::make_shared<QList<ExternalCall>>();
    collectCalls(&browser, &browser, calls);
    for (int i = 0; i < 12; ++i) {
        load(browser, allowed.url(i % 2 ? "/busy1" : "/busy2"));
        // The pause runs through 0 to 4 ms, so navigations cut into the bridge traffic at
        // different moments. Even rounds load /busy2 and odd ones /busy1, which makes each load a
        // change of page.
        QTest::qWait(i % 5);
    }
    load(browser, allowed.url("/last"));
    QTRY_COMPARE_WITH_TIMEOUT(calls->size(), 1, 15000);
    EXPECT_EQ(calls->first(), ExternalCall::NextNewPopup);
    // The page's own error is still reported; nothing of the program's own scripts is.
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 15000);
    // Exactly one error: a complaint from the bridge scripts about a late answer would be a second
    // entry and fail here.
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.first().contains("missingFunction")) << errors.first().toStdString();
}

TEST_F(EngineE2ETest, StrayBridgeAnswersAreIgnored) {
    allowed.serve("/page", "<html><head><title>page</title></head><body>p</body></html>");
    WebEngineBrowser browser;
    QStringList errors;
    QObject::connect(&browser, &BrowserEngine::ScriptError,
                     [&](const QString& message, int, const QString&) { errors << message; });
    auto calls = std::make_shared<QList<ExternalCall>>();
    collectCalls(&browser, &browser, calls);
    load(browser, allowed.url("/page"));
    // Answers meant for an earlier page in the same frame: unknown ids, one of them colliding
    // with the numbering a fresh channel starts with; and a message the channel library does not
    // know, which it logs as an error of its own (never one of the page).
    browser.page()->runJavaScript(
        "setTimeout(function () {"
        "  [0, 1, 7, 'x'].forEach(function (id) {"
        "    qt.webChannelTransport.onmessage({data: JSON.stringify({type: 10, id: id, data: "
        "null})});"
        "  });"
        "  qt.webChannelTransport.onmessage({data: JSON.stringify({type: 99})});"
        "  document.dispatchEvent(new Event('brisklet-external-userloggedon'));"
        "}, 0);",
        QWebEngineScript::ApplicationWorld);
    // The script sends its real event after the stray messages, so this one call shows that they
    // did not break the channel, and that the errors checked next had their chance to come up
    // first.
    QTRY_COMPARE_WITH_TIMEOUT(calls->size(), 1, 15000);
    EXPECT_EQ(calls->first(), ExternalCall::UserLoggedOn);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(EngineE2ETest, NewWindowIsHandedToTheSuppliedBrowser) {
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"window.open", "window.open('/popped');"},
        {"target _blank",
         "var a = document.createElement('a'); a.href = '/popped';"
         "a.target = '_blank'; document.body.appendChild(a); a.click();"},
    };
    allowed.serve("/popped", "<html><head><title>popped</title></head><body>p</body></html>");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Serves the page again under the same path with this case's script in place of %1. The
        // script waits for onload, so document.body exists when the link is appended.
        allowed.serve("/opener", QStringLiteral("<html><body><script>window.onload = function () "
                                                "{ %1 };</script></body></html>")
                                     .arg(c.script));
        WebEngineBrowser opener;
        WebEngineBrowser receiver;
        QString requested;
        QObject::connect(&opener, &BrowserEngine::NewWindow2, [&](NewWindowRequest* request) {
            requested = request->url();
            request->openIn(&receiver);
        });
        QStringList receiverBefore;
        QObject::connect(
            &receiver, &BrowserEngine::BeforeNavigate2,
            [&](const QString& url, FrameId, const QString&, bool*) { receiverBefore << url; });
        QSignalSpy arrived(&receiver, &BrowserEngine::DocumentComplete);
        opener.navigate(allowed.url("/opener"));
        ASSERT_TRUE(arrived.wait(15000));
        EXPECT_EQ(requested, allowed.url("/popped"));
        // Compared as a whole list: the receiver has to announce the popup's address once, with no
        // blank page or repeat before it.
        EXPECT_EQ(receiverBefore, QStringList{allowed.url("/popped")});
        EXPECT_EQ(receiver.locationUrl(), allowed.url("/popped"));
        EXPECT_EQ(receiver.locationName(), "popped");
        EXPECT_EQ(opener.locationUrl(), allowed.url("/opener"));
    }
}

TEST_F(EngineE2ETest, CancelledNavigationKeepsTheOldPage) {
    allowed.serve("/one", "<html><head><title>one</title></head></html>");
    allowed.serve("/two", "<html><head><title>two</title></head></html>");
    allowed.serve("/three", "<html><head><title>three</title></head></html>");
    WebEngineBrowser browser;
    load(browser, allowed.url("/one"));

    QStringList refused;
    // Kept so that the refusal can be taken off again before the last step. The handler refuses
    // only /two and notes it, which gives the test something to wait for.
    auto connection =
        QObject::connect(&browser, &BrowserEngine::BeforeNavigate2,
                         [&](const QString& url, FrameId, const QString&, bool* cancel) {
                             if (url.endsWith("/two")) {
                                 refused << url;
                                 *cancel = true;
                             }
                         });
    QSignalSpy completes(&browser, &BrowserEngine::NavigateComplete2);
    QSignalSpy documents(&browser, &BrowserEngine::DocumentComplete);
    browser.navigate(allowed.url("/two"));
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 15000);
    // A refused navigation has no completion to wait for; the browser no longer being busy marks
    // its end.
    QTRY_VERIFY_WITH_TIMEOUT(!browser.busy(), 15000);
    EXPECT_EQ(completes.count(), 0);
    EXPECT_EQ(documents.count(), 0);
    EXPECT_EQ(browser.locationUrl(), allowed.url("/one"));
    EXPECT_EQ(browser.locationName(), "one");
    EXPECT_EQ(browser.historyLength(), 1);

    // The browser goes on normally afterwards.
    QObject::disconnect(connection);
    load(browser, allowed.url("/three"));
    EXPECT_EQ(browser.locationUrl(), allowed.url("/three"));
    EXPECT_EQ(browser.historyLength(), 2);
}

TEST_F(EngineE2ETest, BackAndForwardStatesFollowNavigation) {
    allowed.serve("/a", "<html><head><title>A</title></head></html>");
    allowed.serve("/b", "<html><head><title>B</title></head></html>");
    WebEngineBrowser browser;
    QStringList log;
    QObject::connect(&browser, &BrowserEngine::BeforeNavigate2,
                     [&](const QString&, FrameId, const QString&, bool*) { log << "Before"; });
    QObject::connect(&browser, &BrowserEngine::CommandStateChange, [&](int kind, bool on) {
        log << QStringLiteral("Command %1 %2").arg(kind).arg(on ? "on" : "off");
    });
    // Only the last path segment is logged, which keeps the server's port out of the expected
    // text. The history length is read inside the handler, so the log shows that it is up to date
    // by then.
    QObject::connect(&browser, &BrowserEngine::NavigateComplete2,
                     [&](FrameId frame, const QString& url) {
                         log << QStringLiteral("Complete2 %1 %2 length %3")
                                    .arg(frame)
                                    .arg(url.section('/', -1))
                                    .arg(browser.historyLength());
                     });
    QObject::connect(&browser, &BrowserEngine::DocumentComplete,
                     [&](FrameId, const QString&) { log << "Document"; });

    load(browser, allowed.url("/a"));
    load(browser, allowed.url("/b"));
    EXPECT_TRUE(browser.canGoBack());
    EXPECT_FALSE(browser.canGoForward());
    QSignalSpy documents(&browser, &BrowserEngine::DocumentComplete);
    browser.goBack();
    ASSERT_TRUE(documents.wait(15000));
    EXPECT_FALSE(browser.canGoBack());
    EXPECT_TRUE(browser.canGoForward());
    EXPECT_EQ(browser.locationName(), "A");
    EXPECT_EQ(browser.historyIndex(), 0);

    // From the states checked above, command 1 follows forward and command 2 follows back. On /b
    // back turns on at length 2; on the return to /a back turns off and forward on, while the
    // length stays 2 because /b remains ahead. Both states come before Complete2 each time, so a
    // handler there can rely on them.
    EXPECT_EQ(log,
              (QStringList{"Before", "Command 1 off", "Command 2 off", "Complete2 0 a length 1",
                           "Document", "Before", "Command 1 off", "Command 2 on",
                           "Complete2 0 b length 2", "Document", "Before", "Command 1 on",
                           "Command 2 off", "Complete2 0 a length 2", "Document"}));

    // The argument is a step relative to the current entry: from index 0 one step forward reaches
    // B, and a second one has nowhere to go and returns false.
    EXPECT_TRUE(browser.goHistory(1));
    ASSERT_TRUE(documents.wait(15000));
    EXPECT_EQ(browser.locationName(), "B");
    EXPECT_FALSE(browser.goHistory(1));
}

TEST_F(EngineE2ETest, MissingPageReportsNavigateError) {
    WebEngineBrowser browser;
    QSignalSpy errors(&browser, &BrowserEngine::NavigateError);
    // An error page still completes, so load() works here; the error signal comes in addition,
    // with the address at position 1 and the HTTP status at position 2.
    load(browser, allowed.url("/nothing-here"));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.at(0).at(1).toString(), allowed.url("/nothing-here"));
    EXPECT_EQ(errors.at(0).at(2).toInt(), 404);
}

TEST_F(EngineE2ETest, TextSizeRoundTrip) {
    allowed.serve("/t", "<html><body>text</body></html>");
    WebEngineBrowser browser;
    EXPECT_EQ(browser.textSize(), 2);
    browser.setTextSize(4);
    EXPECT_EQ(browser.textSize(), 2);  // no document yet
    load(browser, allowed.url("/t"));
    browser.setTextSize(4);
    EXPECT_EQ(browser.textSize(), 4);
    EXPECT_DOUBLE_EQ(browser.page()->zoomFactor(), 1.5);
    // Outside the scale: the page keeps its size.
    for (const int outside : {-1, 5}) {
        // The zoom factor is checked along with the size, because textSize() alone could read 4
        // while the page itself had changed.
        browser.setTextSize(outside);
        EXPECT_EQ(browser.textSize(), 4) << outside;
        EXPECT_DOUBLE_EQ(browser.page()->zoomFactor(), 1.5) << outside;
    }
}

TEST_F(EngineE2ETest, CloseRequestWithoutUnloadQuestionLetsThePageGo) {
    allowed.serve("/plain", "<html><body>plain</body></html>");
    WebEngineBrowser browser;
    load(browser, allowed.url("/plain"));
    QSignalSpy answers(&browser, &BrowserEngine::CloseRequestAnswered);
    QSignalSpy closing(&browser, &BrowserEngine::WindowClosing);
    browser.requestClose();
    ASSERT_TRUE(answers.wait(15000));
    EXPECT_TRUE(answers.at(0).at(0).toBool());
    EXPECT_EQ(closing.count(), 0);  // the answer is not a script's window.close()
}

TEST_F(EngineE2ETest, UnloadQuestionDecidesTheCloseRequest) {
    allowed.serve("/guarded",
                  "<html><body style='height:100%'>guarded<script>"
                  "window.addEventListener('beforeunload', function (e) {"
                  "  e.preventDefault(); e.returnValue = 'unsaved'; });"
                  "document.addEventListener('mousedown', function () {"
                  "  document.title = 'touched'; });"
                  "</script></body></html>");
    QStringList questions;
    // Captured by reference: setting it to true further down changes what the same question
    // function answers next.
    bool answer = false;
    WebEngineBrowser::setUnloadQuestion([&](QWidget*, const QString& message) {
        questions << message;
        return answer;
    });
    WebEngineBrowser browser;
    browser.widget()->resize(300, 200);
    browser.widget()->show();
    load(browser, allowed.url("/guarded"));
    // The engine asks only on pages the user has touched.
    QWidget* input = browser.widget()->focusProxy();
    ASSERT_NE(input, nullptr);
    // A busy machine may drop a click that arrives before the page takes input: click until
    // the page has seen one.
    const auto touch = [&] {
        // The page turns its title to "touched" on mousedown, and the loop reads that title, so a
        // change that came before the spy was made still ends the loop, after at most one wait of
        // 1000 ms.
        for (int attempt = 0; attempt < 20 && browser.locationName() != "touched"; ++attempt) {
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
            QSignalSpy title(&browser, &BrowserEngine::TitleChange);
            title.wait(1000);
        }
        return browser.locationName() == "touched";
    };
    ASSERT_TRUE(touch());

    QSignalSpy answers(&browser, &BrowserEngine::CloseRequestAnswered);
    browser.requestClose();
    ASSERT_TRUE(answers.wait(15000));
    EXPECT_FALSE(answers.takeFirst().at(0).toBool());
    EXPECT_EQ(questions.size(), 1);

    // After "stay" the engine asks again only once the user has touched the page again.
    browser.page()->runJavaScript("document.title = 'again';");
    // The title has to leave "touched" first; otherwise touch() would return true without a single
    // click and the engine would have no reason to ask again.
    QTRY_COMPARE_WITH_TIMEOUT(browser.locationName(), QString("again"), 15000);
    ASSERT_TRUE(touch());
    answer = true;
    browser.requestClose();
    ASSERT_TRUE(answers.wait(15000));
    EXPECT_TRUE(answers.takeFirst().at(0).toBool());
    EXPECT_EQ(questions.size(), 2);
    // The question function refers to local variables of this test, so it must not stay installed
    // past their life.
    WebEngineBrowser::setUnloadQuestion({});
}

TEST_F(EngineE2ETest, HungPageIsLetGoByTheWatchdog) {
    allowed.serve("/busy", "<html><body>busy</body></html>");
    WebEngineBrowser browser;
    load(browser, allowed.url("/busy"));
    // A renderer that never answers: the page's script loops for good.
    browser.page()->runJavaScript("for (;;) {}");
    // Shortened so that the watchdog fires well within the wait below. The setting is static,
    // which is why 10000 is put in at the end for the tests that follow.
    WebEngineBrowser::setCloseWatchdogInterval(300);
    QSignalSpy answers(&browser, &BrowserEngine::CloseRequestAnswered);
    browser.requestClose();
    ASSERT_TRUE(answers.wait(15000));
    // True means the page may go: a renderer that gives no answer counts as agreeing, so it cannot
    // hold up the close.
    EXPECT_TRUE(answers.at(0).at(0).toBool());
    WebEngineBrowser::setCloseWatchdogInterval(10000);
}

}  // namespace
