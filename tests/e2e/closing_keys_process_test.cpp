// Leaving, the end of the session and the keyboard as a person meets them in a working day: the
// whole program on an X display of its own under a window manager, keys typed with xdotool,
// signals sent as the session sends them. What happened is read from outside: the active tab
// through the automation object, the window's place through the X server, the settings from
// the instance's own files.

#include "e2e/desktop_process_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRect>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using programtest::kLoadMs;
using programtest::Page;

class ClosingKeysProcessTest : public programtest::DesktopProcessTest {
protected:
    void SetUp() override {
        for (const char* name : {"one", "two"})
            server_.serve(QStringLiteral("/") + name, Page(QStringLiteral("Page %1").arg(name)));
        // A page that asks to be kept once something was typed into it; what was typed is in
        // its title.
        server_.serve("/guarded", Page("Guarded", R"(<div style='position:fixed;inset:0'>form</div>
            <script>
            var typed = '';
            document.addEventListener('keydown', function (e) {
              if (e.key.length === 1) { typed += e.key; document.title = 'Guarded ' + typed; }
            });
            window.addEventListener('beforeunload', function (e) {
              if (typed) { e.preventDefault(); e.returnValue = 'unsaved'; }
            });</script>)"));
        DesktopProcessTest::SetUp();
    }

    // The DMS in the home tab, the guarded form with something typed into it in a second tab,
    // and a third tab in front of it.
    void TypeIntoAGuardedPageBehindAnother() {
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/guarded", "Guarded"));
        ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));
        ASSERT_NO_FATAL_FAILURE(Type({"o", "k"}));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return ActiveTitle() == "Guarded ok"; }, kLoadMs))
            << Active();
        ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/one", "Page one"));
    }

    // Waits for the program's box of this title and answers it with a key, typed into whatever
    // has the keyboard: the box has it at once.
    void AnswerBox(const char* title, const char* key) {
        const auto [found, box] = Xdotool({"search", "--sync", "--onlyvisible", "--name", title});
        ASSERT_EQ(found, 0);
        ASSERT_FALSE(box.trimmed().isEmpty());
        ASSERT_NO_FATAL_FAILURE(Type({key}));
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                return Xdotool({"search", "--onlyvisible", "--name", title}).second.trimmed() !=
                       box.trimmed();
            },
            kLoadMs))
            << title << " is still waiting";
    }

    bool WaitForExit(int timeoutMs) {
        return programtest::WaitForProcess(instance_->process(), timeoutMs);
    }
    QString SettingsFile() const { return instance_->home() + "/c/brisklet/registry/HKCU.json"; }

    // Runs an X tool on the test's display and returns what it printed.
    QString XTool(const char* tool, const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(QStandardPaths::findExecutable(QString::fromLatin1(tool)), args);
        if (!process.waitForStarted(10000) || !programtest::WaitForProcess(process, 20000))
            return {};
        return QString::fromUtf8(process.readAll());
    }

    // The window's frame on the screen, as the window manager placed it: the window itself
    // with the frame's extents around it.
    QRect FrameOf(const QString& window) {
        const QString info = XTool("xwininfo", {"-id", window});
        const auto value = [&info](const char* name) {
            const QRegularExpression re(QString::fromLatin1(name) + ":\\s*(-?\\d+)");
            return re.match(info).captured(1).toInt();
        };
        QRect frame(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                    value("Height"));
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        const QRegularExpression extents("= (\\d+), (\\d+), (\\d+), (\\d+)");
        const QRegularExpressionMatch m =
            extents.match(XTool("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}));
        if (!m.hasMatch()) return {};
        frame.adjust(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                     m.captured(4).toInt());
        return frame;
    }
};

TEST_F(ClosingKeysProcessTest, TheQuestionOfAPageBehindAnotherComesToTheFrontWithTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(TypeIntoAGuardedPageBehindAnother());

    // Close All from the keyboard: its own question takes Enter at once, then the form that
    // asks is brought to the front; Escape keeps every tab.
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+shift+w"}));
    ASSERT_NO_FATAL_FAILURE(AnswerBox("Close All", "Return"));
    ASSERT_TRUE(WaitForActive(Url("/guarded"))) << Active();
    ASSERT_NO_FATAL_FAILURE(Type({"Escape"}));
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+Tab"}));
    ASSERT_TRUE(WaitForActive(Url("/one"))) << Active() << " (the tabs stayed)";

    // Alt+F4: the window manager closes the window; the form's question comes to the front
    // again, and Enter leaves it: the program ends in order.
    ASSERT_NO_FATAL_FAILURE(Type({"alt+F4"}));
    ASSERT_NO_FATAL_FAILURE(AnswerBox("Close Brisklet", "Return"));
    ASSERT_TRUE(WaitForActive(Url("/guarded"))) << Active();
    ASSERT_NO_FATAL_FAILURE(Type({"Return"}));
    ASSERT_TRUE(WaitForExit(kLoadMs)) << instance_->output();
    EXPECT_EQ(instance_->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(instance_->process().exitCode(), 0);
}

TEST_F(ClosingKeysProcessTest, SigtermEndsTheRunWhileAPageQuestionWaitsAndTheSettingsAreWritten) {
    ASSERT_NO_FATAL_FAILURE(TypeIntoAGuardedPageBehindAnother());
    ASSERT_NO_FATAL_FAILURE(Type({"alt+F4"}));
    ASSERT_NO_FATAL_FAILURE(AnswerBox("Close Brisklet", "Return"));
    ASSERT_TRUE(WaitForActive(Url("/guarded"))) << Active();
    // A value the closing window always stores, and that nothing stores before.
    ASSERT_FALSE(testsupport::ReadFile(SettingsFile()).contains("FullScreen"));

    ::kill(pid_t(instance_->pid()), SIGTERM);
    ASSERT_TRUE(WaitForExit(5000)) << "the question held the end of the session up";
    EXPECT_EQ(instance_->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(instance_->process().exitCode(), 0);
    EXPECT_TRUE(testsupport::ReadFile(SettingsFile()).contains("FullScreen"))
        << "the settings were written";
}

TEST_F(ClosingKeysProcessTest, AltLeftAltRightAndTheBackAndForwardKeysMoveThroughTheTabsPages) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/one", "Page one"));
    const QDBusMessage reply = Call("Corvane.ICorvaneApp", "Open", {Url("/two"), false});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(WaitForActive(Url("/two"), "Page two")) << Active();
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));

    const std::pair<const char*, const char*> steps[] = {
        {"alt+Left", "/one"}, {"alt+Right", "/two"}, {"XF86Back", "/one"}, {"XF86Forward", "/two"}};
    for (const auto& [key, path] : steps) {
        SCOPED_TRACE(key);
        ASSERT_NO_FATAL_FAILURE(Type({key}));
        ASSERT_TRUE(WaitForActive(Url(path))) << Active();
    }
}

TEST_F(ClosingKeysProcessTest, LeftAndRightMoveBetweenTheMenuBarsMenus) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/one", "Page one"));
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/two", "Page two"));
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));
    // The Tabs menu lists the tabs in order: where Enter lands shows which menu Left and Right
    // led to. Each menu opens with its first item highlighted.
    struct Case {
        QStringList keys;
        const char* path;  // the tab chosen
    };
    const Case cases[] = {
        {{"alt+h", "Left", "Return"}, "/"},                                      // Help, Tabs
        {{"alt+m", "Right", "Down", "Return"}, "/one"},                          // Views, Tabs
        {{"alt+h", "Right", "Left", "Left", "Down", "Down", "Return"}, "/two"},  // round File
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.join(' ').toStdString());
        ASSERT_NO_FATAL_FAILURE(Type(c.keys));
        EXPECT_TRUE(WaitForActive(Url(c.path))) << Active();
    }
}

TEST_F(ClosingKeysProcessTest, TheFirstWindowFitsTheScreenAndASecondInstanceOpensOffset) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const QRect screen(0, 0, 1280, 1024);
    const QRect first = FrameOf(window_);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(screen.contains(first))
        << first.x() << "," << first.y() << " " << first.width() << "x" << first.height();

    // A second instance of the same user: the first one's hand-over socket is seen.
    programtest::Instance second;
    ASSERT_TRUE(
        second.start(program_->path() + "/brisklet", Environment(), instance_->runtimeDir()));
    QString ids;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            ids = Xdotool({"search", "--all", "--onlyvisible", "--pid",
                           QString::number(second.pid()), "--name", "Brisklet$"})
                      .second.trimmed();
            return !ids.isEmpty();
        },
        programtest::kStartMs))
        << second.output();
    const QString secondWindow = ids.section('\n', -1);
    QRect other;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            other = FrameOf(secondWindow);
            return !other.isEmpty() && other.x() > first.x() && other.y() > first.y();
        },
        kLoadMs))
        << other.x() << "," << other.y();
    EXPECT_TRUE(screen.contains(other))
        << other.x() << "," << other.y() << " " << other.width() << "x" << other.height();
}

}  // namespace
