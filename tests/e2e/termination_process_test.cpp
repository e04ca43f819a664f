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
    EXPECT_FALSE(testsupport::ReadFile(hive).contains("MonitorNum"))
        << "written only when the window closes";

    ::kill(pid_t(brisklet.processId()), SIGTERM);
    ASSERT_TRUE(brisklet.waitForFinished(30000));
    EXPECT_EQ(brisklet.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(brisklet.exitCode(), 0);
    EXPECT_TRUE(testsupport::ReadFile(hive).contains("MonitorNum"))
        << "the closing window wrote its settings";
}

}  // namespace
