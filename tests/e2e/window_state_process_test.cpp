// The whole program on an X server of its own under a real window manager: a window closed
// maximised comes back maximised.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

#include "platform/ipc/handover.h"
#include "platform/registry/registry_store.h"
#include "support/test_env.h"
#include "support/virtual_display.h"

namespace {

// The test seeds Maximized under this key before the start and reads it back from the same key
// after the exit.
const QString kSettingsKey = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

// Blocks for up to 10 seconds. A tool that cannot start or does not finish in time gives an empty
// string, the same as one that printed nothing; its exit code is not looked at.
QString Run(const QString& program, const QStringList& args, const QString& display) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(10000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The window states (_NET_WM_STATE) of the program's visible windows.
QStringList WindowStates(const QString& display) {
    QStringList states;
    // xdotool prints one window id per line. With no match the output is empty, and skipping empty
    // parts then leaves the list empty, so callers can simply poll again.
    const QString ids = Run("xdotool", {"search", "--onlyvisible", "--name", "Brisklet"}, display);
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts))
        states << Run("xprop", {"-id", id.trimmed(), "_NET_WM_STATE"}, display).trimmed();
    return states;
}

// Both directions must be set on the same window: one window with only VERT and another with only
// HORZ give false, as does an empty list.
bool AnyMaximised(const QStringList& states) {
    for (const QString& state : states) {
        if (state.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
            state.contains("_NET_WM_STATE_MAXIMIZED_HORZ"))
            return true;
    }
    return false;
}

// An ASSERT that fails returns early. The locals then go in reverse order, so the QProcess
// destructors kill the program and the window manager before the display and the home folder go.
TEST(WindowStateProcess, AMaximisedWindowComesBackMaximisedUnderAWindowManager) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xprop"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    testsupport::ScopedTestHome home;
    testsupport::VirtualDisplay display;
    ASSERT_TRUE(display.start());
    QProcess windowManager;
    QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
    // The window manager must run on the same display as the program, since it is what keeps
    // _NET_WM_STATE on the windows there.
    wmEnv.insert("DISPLAY", display.display());
    windowManager.setProcessEnvironment(wmEnv);
    windowManager.start("openbox", {"--sm-disable"});
    ASSERT_TRUE(windowManager.waitForStarted(10000));

    const QString registry = home.configHome() + "/brisklet/registry";
    {
        // The inner scope ends this store before the program starts on the same registry folder.
        platform::RegistryStore store(registry);
        ASSERT_TRUE(store.setString(platform::Hive::CurrentUser, kSettingsKey, "Maximized", "1"));
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display.display());
    // Makes Qt use its X11 plugin, whatever the calling environment selects, so that xdotool and
    // xprop can see the window.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QProcess brisklet;
    brisklet.setProcessEnvironment(env);
    brisklet.setProcessChannelMode(QProcess::ForwardedChannels);
    brisklet.start(testsupport::programDir() + "/brisklet", {});
    ASSERT_TRUE(brisklet.waitForStarted(10000));

    // Up and maximised, and it stays so.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return AnyMaximised(WindowStates(display.display())); }, 30000))
        << WindowStates(display.display()).join(" | ").toStdString();
    // The state is checked again once the hand-over socket exists, which catches a window that was
    // maximised at first and lost it during the start.
    const QString socket = home.runtimeDir() + "/" + QString::fromLatin1(platform::kHandOverName);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo::exists(socket); }, 30000));
    EXPECT_TRUE(AnyMaximised(WindowStates(display.display())));

    // Closed as the session closes it: the state is written back.
    ::kill(pid_t(brisklet.processId()), SIGTERM);
    ASSERT_TRUE(brisklet.waitForFinished(30000));
    EXPECT_EQ(brisklet.exitCode(), 0);
    // A store opened only after the exit reads what the program left behind.
    platform::RegistryStore store(registry);
    EXPECT_EQ(store.stringValue(platform::Hive::CurrentUser, kSettingsKey, "Maximized"),
              std::optional<QString>("1"));

    windowManager.terminate();
    windowManager.waitForFinished(10000);
}

}  // namespace
