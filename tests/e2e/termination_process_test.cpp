// Ending a running Brisklet the way the session or a service manager does: with SIGTERM.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include "platform/ipc/handover.h"
#include "support/test_env.h"

namespace {

TEST(TerminationProcess, SigtermClosesTheWindowInOrderAndWritesItsSettings) {
    testsupport::ScopedTestHome home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QProcess brisklet;
    brisklet.setProcessEnvironment(env);
    brisklet.setProcessChannelMode(QProcess::ForwardedChannels);
    brisklet.start(testsupport::programDir() + "/brisklet", {});
    ASSERT_TRUE(brisklet.waitForStarted(10000));

    // The hand-over socket appears once the program has started listening for SIGTERM. No DMS
    // server is configured, so the window waits with its server question open.
    const QString socket = home.runtimeDir() + "/" + QString::fromLatin1(platform::kHandOverName);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo::exists(socket); }, 30000));
    const QString hive = home.configHome() + "/brisklet/registry/HKCU.json";
    // A value the closing window always stores (it never leaves full screen on), and that
    // nothing stores before; unchanged values are not written back at all.
    EXPECT_FALSE(testsupport::ReadFile(hive).contains("FullScreen"))
        << "written only when the window closes";

    ::kill(pid_t(brisklet.processId()), SIGTERM);
    ASSERT_TRUE(brisklet.waitForFinished(30000));
    EXPECT_EQ(brisklet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(brisklet.exitCode(), 0);
    EXPECT_TRUE(testsupport::ReadFile(hive).contains("FullScreen"))
        << "the closing window wrote its settings";
}

}  // namespace
