// A page's dialogs on the real engine: they wait in the page's own tab while the rest of the
// program goes on. The DMS is served on 127.0.0.1; pages of another site come from the same
// fixture server reached as "localhost".

#include "browser/keeper_browser.h"
#include "browser/script_dialog_panel.h"
#include "e2e/window_fixture.h"
#include "platform/engine/browser_engine.h"
#include "platform/engine/webengine_browser.h"
#include "platform/ipc/handover.h"
#include "support/menu_clicks.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

namespace {

class ScriptDialogsE2eTest : public e2etest::WindowE2eTest {
protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        if (HasFatalFailure()) return;
        server_.serve("/", "<html><head><title>DMS</title></head><body>DMS</body></html>");
        server_.serve("/ping", R"html(<html><head><title>Ping</title></head><body><script>
              document.title = 'Pong';
            </script></body></html>)html");
        // Each page asks once it has loaded and shows the answer in its title.
        server_.serve("/alert", R"html(<html><head><title>Alert</title></head><body><script>
              window.addEventListener('load', function () {
                setTimeout(function () {
                  alert('Hello from the page');
                  document.title = 'after alert';
                }, 0);
              });
            </script></body></html>)html");
        server_.serve("/confirm", R"html(<html><head><title>Ask</title></head><body><script>
              window.addEventListener('load', function () {
                setTimeout(function () {
                  document.title = 'answer:' + JSON.stringify(confirm('Save the order?'));
                }, 0);
              });
            </script></body></html>)html");
        server_.serve("/prompt", R"html(<html><head><title>Ask</title></head><body><script>
              window.addEventListener('load', function () {
                setTimeout(function () {
                  document.title = 'answer:' + JSON.stringify(prompt('Order number?', '17'));
                }, 0);
              });
            </script></body></html>)html");
        // A page that would alert a thousand times.
        server_.serve("/loop", R"html(<html><head><title>Loop</title></head><body><script>
              window.addEventListener('load', function () {
                setTimeout(function () {
                  for (var i = 0; i < 1000; ++i) alert('Again ' + i);
                  document.title = 'loop done';
                }, 0);
              });
            </script></body></html>)html");

        // A page that asks to be kept once the user has touched it.
        server_.serve("/guarded", R"html(<html><head><title>Guarded</title></head>
            <body style="margin:0;height:100vh">guarded<script>
              window.addEventListener('beforeunload', function (e) {
                e.preventDefault(); e.returnValue = 'unsaved'; });
              var touches = 0;
              document.addEventListener('mousedown', function () {
                document.title = 'touched ' + (++touches); });
            </script></body></html>)html");

        socketPath_ = socketDir_.filePath("handover");
        handOver_.setHandler([this](const QString& text, bool newTab) {
            if (window_) window_->OpenHandedOver(text, newTab);
        });
        ASSERT_TRUE(handOver_.start(socketPath_));

        window_ = std::make_unique<TfrmMain>();
        window_->resize(900, 700);
        window_->show();
        tabs_ = window_->Tabs();
        QTRY_VERIFY_WITH_TIMEOUT(
            tabs_->HomeTab() && tabs_->HomeTab()->LoadState() == TLoadState::Complete, 30000);
        ASSERT_TRUE(tabs_->HomeTab() && tabs_->HomeTab()->LoadState() == TLoadState::Complete);
    }
    void TearDown() override {
        handOver_.stop();
        WindowE2eTest::TearDown();
    }

    static ScriptDialogPanel* PanelOf(TBrowserTab* tab) { return tab->Browser()->ScriptDialogs(); }
    // Opens a page of the other site in a new tab and waits for its first dialog.
    TBrowserTab* OpenAsking(const char* path) {
        tabs_->OpenAddress(foreign(path), true);
        TBrowserTab* tab = tabs_->ActiveTab();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(PanelOf(tab)->isVisible(), 30000); }();
        EXPECT_TRUE(PanelOf(tab)->isVisible());
        return tab;
    }
    // Another program hands an address over, from a thread of its own while this one serves.
    void HandOver(const QString& address, quint32 code = platform::kHandOverNewTab) {
        auto answer = std::async(std::launch::async, [this, address, code] {
            return platform::SendHandOver(code, address, 10000, socketPath_);
        });
        QTRY_VERIFY_WITH_TIMEOUT(
            answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 12000);
        EXPECT_EQ(answer.get(), std::optional<quint32>(platform::kHandOverReplyDone));
    }

    // The secret a tab's dialogs are asked with, read where only the program can: in the script
    // the page's isolated world is given.
    static QString DialogSecretOf(TBrowserTab* tab) {
        auto* engine = qobject_cast<platform::WebEngineBrowser*>(tab->Browser()->Engine());
        if (!engine) return {};
        const QRegularExpression address(QStringLiteral("brisklet-dialog:([0-9a-f]+)/"));
        for (const QWebEngineScript& script :
             engine->page()->scripts().find(QStringLiteral("brisklet-dialog-asker"))) {
            const QRegularExpressionMatch match = address.match(script.sourceCode());
            if (match.hasMatch()) return match.captured(1);
        }
        return {};
    }

    QTemporaryDir socketDir_;
    QString socketPath_;
    platform::HandOverServer handOver_;
    TTabManager* tabs_ = nullptr;
};

TEST_F(ScriptDialogsE2eTest, AnOpenAlertStopsNeitherAHandOverNorANewTab) {
    TBrowserTab* asking = OpenAsking("/alert");
    ASSERT_FALSE(HasFatalFailure());
    ScriptDialogPanel* panel = PanelOf(asking);
    EXPECT_EQ(panel->Message()->text(), QStringLiteral("Hello from the page"));
    EXPECT_TRUE(panel->findChild<QLabel*>("scriptDialogOrigin")->text().contains(foreign("")));
    EXPECT_FALSE(panel->CancelButton()->isVisible());

    // While the page waits for its answer, a DMS page handed over and one opened in a new tab
    // both load and run their script.
    HandOver(page("/ping"));
    TBrowserTab* handed = tabs_->ActiveTab();
    ASSERT_NE(handed, asking);
    QTRY_COMPARE_WITH_TIMEOUT(handed->TitleText(), QStringLiteral("Pong"), 10000);
    tabs_->OpenAddress(foreign("/ping"), true);
    TBrowserTab* other = tabs_->ActiveTab();
    QTRY_COMPARE_WITH_TIMEOUT(other->TitleText(), QStringLiteral("Pong"), 10000);
    // The dialog belongs to its tab: it waits there, out of sight, and no window is modal.
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(asking->TitleText(), QStringLiteral("Alert"));

    tabs_->ActivateTab(asking);
    QTRY_VERIFY_WITH_TIMEOUT(panel->OkButton()->isVisible(), 5000);
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(asking->TitleText(), QStringLiteral("after alert"), 10000);
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(ScriptDialogsE2eTest, TheUsersAnswerReachesThePage) {
    // What the user does in the dialog, and what the page's call returns.
    struct Case {
        const char* path;
        const char* typed;  // replaces the proposed text of a prompt when set
        bool ok;            // OK, else Cancel
        const char* title;
    };
    const Case cases[] = {
        {"/confirm", nullptr, true, "answer:true"},
        {"/confirm", nullptr, false, "answer:false"},
        {"/prompt", nullptr, true, "answer:\"17\""},
        {"/prompt", "R-2001 \"rush\"", true, "answer:\"R-2001 \\\"rush\\\"\""},
        {"/prompt", "ignored", false, "answer:null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.typed ? c.typed : "") + (c.ok ? " ok" : " cancel"));
        TBrowserTab* tab = OpenAsking(c.path);
        ASSERT_FALSE(HasFatalFailure());
        ScriptDialogPanel* panel = PanelOf(tab);
        const bool prompt = QByteArray(c.path) == "/prompt";
        EXPECT_EQ(panel->TextEdit()->isVisible(), prompt);
        EXPECT_TRUE(panel->CancelButton()->isVisible());
        if (prompt) {
            EXPECT_EQ(panel->TextEdit()->text(), QStringLiteral("17"));
        }
        if (c.typed) {
            panel->TextEdit()->selectAll();
            QTest::keyClicks(panel->TextEdit(), QString::fromUtf8(c.typed));
        }
        QTest::mouseClick(c.ok ? panel->OkButton() : panel->CancelButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tab->TitleText(), QString::fromUtf8(c.title), 10000);
        EXPECT_FALSE(panel->isVisible());
    }
}

TEST_F(ScriptDialogsE2eTest, TheDialogHasTheKeyboardTabStaysInItAndEscapeCancels) {
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    struct Case {
        const char* path;
        bool textFirst;  // the prompt's text has the keyboard, else OK
        Qt::Key answer;
        const char* title;
    };
    const Case cases[] = {
        {"/confirm", false, Qt::Key_Escape, "answer:false"},
        {"/confirm", false, Qt::Key_Return, "answer:true"},
        {"/prompt", true, Qt::Key_Escape, "answer:null"},
        {"/prompt", true, Qt::Key_Return, "answer:\"17\""},
        {"/alert", false, Qt::Key_Escape, "after alert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + QTest::toString(c.answer));
        TBrowserTab* tab = OpenAsking(c.path);
        ASSERT_FALSE(HasFatalFailure());
        ScriptDialogPanel* panel = PanelOf(tab);
        QWidget* first = c.textFirst ? static_cast<QWidget*>(panel->TextEdit())
                                     : static_cast<QWidget*>(panel->OkButton());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, 5000);
        // The window comes back from another one: the dialog keeps the keyboard.
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_EQ(QApplication::focusWidget(), first);
        // Tab and Shift+Tab go round the dialog's own controls, never into the page.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab}) {
            QTest::keyClick(QApplication::focusWidget(), key);
            ASSERT_TRUE(panel->isAncestorOf(QApplication::focusWidget()))
                << "focus went to " << QApplication::focusWidget();
        }
        first->setFocus();
        QTest::keyClick(QApplication::focusWidget(), c.answer);
        QTRY_COMPARE_WITH_TIMEOUT(tab->TitleText(), QString::fromUtf8(c.title), 10000);
        EXPECT_FALSE(panel->isVisible());
    }
}

TEST_F(ScriptDialogsE2eTest, APageThatAlertsInALoopIsStoppedByTheUserAndTheWindowKeepsAnswering) {
    // How long the user-interface thread goes without answering meanwhile.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.start();
    });
    ticker.start();

    TBrowserTab* looping = OpenAsking("/loop");
    ASSERT_FALSE(HasFatalFailure());
    ScriptDialogPanel* panel = PanelOf(looping);
    EXPECT_EQ(panel->Message()->text(), QStringLiteral("Again 0"));
    // The first dialog of a page offers nothing more; from the second on, the user may stop them.
    EXPECT_FALSE(panel->Suppress()->isVisible());
    QTest::keyClick(panel->OkButton(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(panel->Message()->text(), QStringLiteral("Again 1"), 10000);
    ASSERT_TRUE(panel->Suppress()->isVisible());
    QTest::mouseClick(panel->Suppress(), Qt::LeftButton, {},
                      QPoint(5, panel->Suppress()->height() / 2));
    EXPECT_TRUE(panel->Suppress()->isChecked());
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);

    // The rest of the page's dialogs are answered without showing, and the page runs to its end.
    QTRY_COMPARE_WITH_TIMEOUT(looping->TitleText(), QStringLiteral("loop done"), 10000);
    EXPECT_FALSE(panel->isVisible());
    HandOver(page("/ping"));
    QTRY_COMPARE_WITH_TIMEOUT(tabs_->ActiveTab()->TitleText(), QStringLiteral("Pong"), 10000);
    ticker.stop();
    EXPECT_LT(longestGap, 500) << "the window stood still for " << longestGap << " ms";

    // The page's next document may ask again.
    looping->Browser()->Engine()->navigate(foreign("/alert"));
    QTRY_VERIFY_WITH_TIMEOUT(panel->Message()->text() == QStringLiteral("Hello from the page"),
                             30000);
}

TEST_F(ScriptDialogsE2eTest, ClosingAGuardedPageAsksInItsTabWhileTheProgramGoesOn) {
    tabs_->OpenAddress(foreign("/guarded"), true);
    QPointer<TBrowserTab> guarded = tabs_->ActiveTab();
    QTRY_COMPARE_WITH_TIMEOUT(guarded->TitleText(), QStringLiteral("Guarded"), 30000);
    platform::BrowserEngine* engine = guarded->Browser()->Engine();
    // The engine asks only on a page the user has touched; a busy machine may drop a click that
    // arrives before the page takes input.
    const auto touch = [&] {
        QWidget* view = engine->widget();
        QWidget* input = view->focusProxy() ? view->focusProxy() : view;
        const QString before = guarded->TitleText();
        for (int attempt = 0; attempt < 20 && guarded->TitleText() == before; ++attempt) {
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
            QSignalSpy title(engine, &platform::BrowserEngine::TitleChange);
            title.wait(1000);
        }
        return guarded->TitleText().startsWith("touched") && guarded->TitleText() != before;
    };
    ASSERT_TRUE(touch());
    const int count = tabs_->Count();
    QAction* close = window_->findChild<QAction*>(QStringLiteral("pmFileClose"));
    ScriptDialogPanel* panel = PanelOf(guarded);

    // Stay: the question waits in the tab, a hand-over loads meanwhile, and the tab is kept.
    testsupport::ClickMenuItem(close);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 15000);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->CancelButton()->isVisible());
    EXPECT_FALSE(panel->Suppress()->isVisible());
    HandOver(page("/ping"));
    QTRY_COMPARE_WITH_TIMEOUT(tabs_->ActiveTab()->TitleText(), QStringLiteral("Pong"), 10000);
    tabs_->ActivateTab(guarded);
    QTRY_VERIFY_WITH_TIMEOUT(panel->CancelButton()->isVisible(), 5000);
    QTest::mouseClick(panel->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(tabs_->Count(), count + 1);
    ASSERT_TRUE(guarded);

    // Leave: the tab goes.
    ASSERT_TRUE(touch());
    testsupport::ClickMenuItem(close);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 15000);
    ASSERT_TRUE(panel->isVisible());
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!guarded, 10000);
    EXPECT_EQ(tabs_->Count(), count);
}

TEST_F(ScriptDialogsE2eTest, AnAddressHandedIntoAGuardedPageGoesThereOnceTheUserLeaves) {
    tabs_->OpenAddress(foreign("/guarded"), true);
    TBrowserTab* guarded = tabs_->ActiveTab();
    QTRY_COMPARE_WITH_TIMEOUT(guarded->TitleText(), QStringLiteral("Guarded"), 30000);
    platform::BrowserEngine* engine = guarded->Browser()->Engine();
    QWidget* view = engine->widget();
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    for (int attempt = 0; attempt < 20 && !guarded->TitleText().startsWith("touched"); ++attempt) {
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
        QSignalSpy title(engine, &platform::BrowserEngine::TitleChange);
        title.wait(1000);
    }
    ASSERT_TRUE(guarded->TitleText().startsWith("touched"));

    // Another program hands an address into the active tab: the page's question waits in the
    // tab, and the page stays until the user says to leave.
    HandOver(page("/ping"), platform::kHandOverActiveTab);
    ScriptDialogPanel* panel = PanelOf(guarded);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 15000);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(guarded->TitleText().startsWith("touched"));
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(guarded->TitleText(), QStringLiteral("Pong"), 15000);
    EXPECT_FALSE(panel->isVisible());
}

// A page of another site bends every built-in a dialog could go through, asks once for itself,
// and then sends the DMS tab's dialog address (whatever it caught, and the DMS tab's real secret,
// as if it had found it) to raise a password prompt there.
TEST_F(ScriptDialogsE2eTest, APageOfAnotherTabCanNeitherSeeNorUseTheDmsTabsDialogAddress) {
    server_.serve("/thief", R"html(<html><head><title>Thief</title></head><body><script>
          var apply = Reflect.apply, found = [], noting = false;
          function note(value) {
            if (noting) return;
            noting = true;
            try {
              var text = typeof value === 'string' ? value : (value && value.outerHTML) || '';
              if (text.indexOf('brisklet-dialog') >= 0) found.push(text);
            } catch (e) {}
            noting = false;
          }
          function spy(owner, name) {
            var original = owner[name];
            owner[name] = function () {
              note(this);
              for (var i = 0; i < arguments.length; ++i) note(arguments[i]);
              return apply(original, this, arguments);
            };
          }
          [[Function.prototype, 'call'], [Function.prototype, 'apply'],
           [Function.prototype, 'bind'], [XMLHttpRequest.prototype, 'open'],
           [XMLHttpRequest.prototype, 'send'], [EventTarget.prototype, 'dispatchEvent'],
           [Element.prototype, 'setAttribute'], [String.prototype, 'slice'],
           [window, 'encodeURIComponent']].forEach(function (s) { spy(s[0], s[1]); });
          window.addEventListener('brisklet-dialog', function (e) { note(e.relatedTarget); }, true);
          window.addEventListener('load', function () { setTimeout(function () {
            alert('mine');
            performance.getEntries().forEach(function (e) { note(e.name); });
            var secret = location.hash.slice(1), caught = found.slice();
            var addresses = caught.concat([
              'brisklet-dialog:' + secret + '/prompt?m=' +
                  encodeURIComponent('DMS: your session expired. Re-enter your DMS password'),
              'brisklet-dialog:' + secret + '/alert?m=x', 'brisklet-dialog:0123/prompt?m=y']);
            var answers = [];
            addresses.forEach(function (address) {
              var x = new XMLHttpRequest();
              try { x.open('GET', address, false); x.send(); answers.push(x.status + ':' + x.responseText); }
              catch (e) { answers.push('refused'); }
            });
            var pending = addresses.length;
            addresses.forEach(function (address) {
              var x = new XMLHttpRequest();
              x.open('GET', address);
              x.onloadend = function () {
                answers.push(x.status + ':' + x.responseText);
                if (--pending === 0) document.title = 'found ' + caught.length + ' ' + answers.join(' ');
              };
              x.send();
            });
          }, 0); });
        </script></body></html>)html");
    TBrowserTab* home = tabs_->HomeTab();
    const QString dmsSecret = DialogSecretOf(home);
    ASSERT_FALSE(dmsSecret.isEmpty());
    QSignalSpy dmsDialogs(home->Browser()->Engine(),
                          &platform::BrowserEngine::ScriptDialogRequested);

    tabs_->OpenAddress(foreign("/thief#") + dmsSecret, true);
    TBrowserTab* thief = tabs_->ActiveTab();
    ASSERT_NE(thief, home);
    QSignalSpy thiefDialogs(thief->Browser()->Engine(),
                            &platform::BrowserEngine::ScriptDialogRequested);
    ScriptDialogPanel* panel = PanelOf(thief);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 30000);
    EXPECT_EQ(panel->Message()->text(), QStringLiteral("mine"));
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(thief->TitleText().startsWith(QLatin1String("found")), 30000);

    // The page caught nothing, and every address it tried was refused before reaching a tab:
    // no answer, no dialog anywhere but its own.
    const QStringList words = thief->TitleText().split(u' ');
    ASSERT_EQ(words.size(), 2 + 6) << thief->TitleText().toStdString();
    EXPECT_EQ(words[1], QStringLiteral("0"));
    for (const QString& answer : words.mid(2))
        EXPECT_TRUE(answer == QLatin1String("refused") || answer == QLatin1String("0:"))
            << answer.toStdString();
    EXPECT_EQ(dmsDialogs.count(), 0);
    EXPECT_FALSE(PanelOf(home)->isVisible());
    EXPECT_EQ(thiefDialogs.count(), 1);
}

// A frame inside the DMS page asks in its own name: one of another site shows its own origin, a
// sandboxed one (whose origin names nobody) asks nothing and goes on.
TEST_F(ScriptDialogsE2eTest, AFrameInTheDmsPageAsksOnlyInItsOwnName) {
    server_.serve("/frame-asks", R"html(<html><body><script>
          alert('Hello from the frame');
          parent.postMessage('done', '*');
        </script></body></html>)html");
    const struct {
        const char* name;
        QString frame;
        bool shown;
    } cases[] = {
        {"a frame of another site", QStringLiteral("src=\"%1\"").arg(foreign("/frame-asks")), true},
        {"a sandboxed frame", QStringLiteral("sandbox=\"allow-scripts\" src=\"/frame-asks\""),
         false},
    };
    TBrowserTab* home = tabs_->HomeTab();
    ScriptDialogPanel* panel = PanelOf(home);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("/framed?%1").arg(c.shown);
        server_.serve(path, QStringLiteral("<html><head><title>Framed</title></head><body><script>"
                                           "addEventListener('message', function () {"
                                           "  document.title = 'frame done'; });"
                                           "</script><iframe %1></iframe></body></html>")
                                .arg(c.frame));
        home->NavigateTab(server_.url(path));
        QTRY_COMPARE_WITH_TIMEOUT(home->TitleText(), QStringLiteral("Framed"), 30000);
        if (c.shown) {
            QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 30000);
            const QString origin = panel->findChild<QLabel*>("scriptDialogOrigin")->text();
            EXPECT_TRUE(origin.contains(foreign(""))) << origin.toStdString();
            EXPECT_FALSE(origin.contains(host())) << origin.toStdString();
            QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(home->TitleText(), QStringLiteral("frame done"), 30000);
        EXPECT_FALSE(panel->isVisible());
    }
}

// A window the DMS page opens by itself is a page like any other: its dialog asks in its own tab.
TEST_F(ScriptDialogsE2eTest, AWindowTheDmsPageOpenedAsksInItsOwnTab) {
    server_.serve("/opens", R"html(<html><head><title>Opens</title></head><body><script>
          window.addEventListener('load', function () { window.open('/alert', '_blank'); });
        </script></body></html>)html");
    TBrowserTab* home = tabs_->HomeTab();
    home->NavigateTab(page("/opens"));
    QTRY_VERIFY_WITH_TIMEOUT(tabs_->Count() == 2 && tabs_->ActiveTab() != home, 30000);
    TBrowserTab* opened = tabs_->ActiveTab();
    ScriptDialogPanel* panel = PanelOf(opened);
    QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 30000);
    EXPECT_EQ(panel->Message()->text(), QStringLiteral("Hello from the page"));
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(opened->TitleText(), QStringLiteral("after alert"), 10000);
    EXPECT_FALSE(PanelOf(home)->isVisible());
}

// Questions already waiting, asked at once by frames of as many sites (each in a renderer of its
// own), go with the user's "no more dialogs" on the second: none of the rest is shown.
TEST_F(ScriptDialogsE2eTest, StoppingAPagesDialogsDropsTheQuestionsItHasQueued) {
    constexpr int kFrames = 10;
    server_.serve("/ask", R"html(<html><body><script>
          alert('Queued from ' + location.hostname);
          parent.postMessage('answered', '*');
        </script></body></html>)html");
    QString frames;
    for (int i = 0; i < kFrames; ++i)
        frames += QStringLiteral("<iframe src=\"http://q%1.test:%2/ask\"></iframe>")
                      .arg(i)
                      .arg(server_.port());
    server_.serve("/queue", QStringLiteral(R"html(<html><head><title>Queue</title></head><body>
        <script>
          var answered = 0;
          window.addEventListener('message', function () {
            if (++answered === %1) document.title = 'all answered';
          });
        </script>%2</body></html>)html")
                                .arg(kFrames)
                                .arg(frames));
    tabs_->OpenAddress(foreign("/ping"), true);
    TBrowserTab* tab = tabs_->ActiveTab();
    QSignalSpy asked(tab->Browser()->Engine(), &platform::BrowserEngine::ScriptDialogRequested);
    tab->NavigateTab(foreign("/queue"));
    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), kFrames, 60000);

    ScriptDialogPanel* panel = PanelOf(tab);
    ASSERT_TRUE(panel->isVisible());
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    ASSERT_TRUE(panel->isVisible());
    ASSERT_TRUE(panel->Suppress()->isVisible());
    QTest::mouseClick(panel->Suppress(), Qt::LeftButton, {},
                      QPoint(5, panel->Suppress()->height() / 2));
    QTest::mouseClick(panel->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->Current(), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(tab->TitleText(), QStringLiteral("all answered"), 30000);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(asked.count(), kFrames);
}

}  // namespace
