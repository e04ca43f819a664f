// "brisklet -boing" as a user meets it: a real process on a real (virtual) X display, whose
// message box is answered with the keyboard.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "support/test_env.h"
#include "support/virtual_display.h"

namespace {

using testsupport::VirtualDisplay;

TEST(BoingProcess, ShowsOneBoxAndExitsWithZeroOnceItIsClosed) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/deps.sh installs them)";
    testsupport::ScopedTestHome home;
    VirtualDisplay x;
    ASSERT_TRUE(x.start(QStringLiteral("1024x768x24")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    QProcess brisklet;
    brisklet.setProcessEnvironment(env);
    brisklet.start(testsupport::programDir() + "/brisklet", {"-boing"});
    ASSERT_TRUE(brisklet.waitForStarted(10000));

    // The box appears, titled "Brisklet".
    QProcess search;
    search.setProcessEnvironment(env);
    search.start("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Brisklet$"});
    ASSERT_TRUE(search.waitForFinished(30000));
    const QList<QByteArray> windows = search.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(windows.size(), 1) << "only the box is shown, no browser window";
    EXPECT_EQ(brisklet.state(), QProcess::Running) << "the process waits for the box";

    // Enter presses the box's only button; the program then ends by itself with code 0.
    QProcess press;
    press.setProcessEnvironment(env);
    press.start("xdotool",
                {"windowfocus", "--sync", QString::fromLatin1(windows.first()), "key", "Return"});
    ASSERT_TRUE(press.waitForFinished(10000));
    ASSERT_TRUE(brisklet.waitForFinished(20000));
    EXPECT_EQ(brisklet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(brisklet.exitCode(), 0);
}

}  // namespace
