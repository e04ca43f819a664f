// The whole program on an X server of its own, started as a person starts it (no engine switches
// in its environment): where OpenGL runs in software, as on a virtual display, the engine draws
// without the GPU; the settings can force either way.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

#include "platform/registry/registry_store.h"
#include "support/test_env.h"
#include "support/virtual_display.h"

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

// The engine's own account of how it started: its switches and the GL it uses.
QString EngineStartLog(const QString& display, const QString& drawingSetting) {
    testsupport::ScopedTestHome home;
    if (!drawingSetting.isNull()) {
        platform::RegistryStore store(home.configHome() + "/brisklet/registry");
        if (!store.setString(platform::Hive::CurrentUser, kSettingsKey, "DrawingPath",
                             drawingSetting))
            return QStringLiteral("(the setting could not be written)");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QTWEBENGINE_CHROMIUM_FLAGS");
    env.remove("QT_QUICK_BACKEND");
    env.remove("QSG_RHI_BACKEND");
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("QT_LOGGING_RULES", "qt.webenginecontext.debug=true");
    QProcess brisklet;
    brisklet.setProcessEnvironment(env);
    brisklet.setProcessChannelMode(QProcess::MergedChannels);
    brisklet.start(testsupport::programDir() + "/brisklet", {});
    if (!brisklet.waitForStarted(10000)) return QStringLiteral("(did not start)");
    QString log;
    testsupport::WaitUntil(
        [&] {
            log += QString::fromLocal8Bit(brisklet.readAll());
            return log.contains("Init Parameters:") && log.contains("use-gl");
        },
        60000);
    ::kill(pid_t(brisklet.processId()), SIGTERM);
    if (!brisklet.waitForFinished(30000)) brisklet.kill();
    brisklet.waitForFinished(5000);
    return log + QString::fromLocal8Bit(brisklet.readAll());
}

bool EngineSwitch(const QString& log, const QString& name) {
    // Each switch is listed on a line of its own: "  *  disable-gpu  ".
    for (const QString& line : log.split('\n'))
        if (line.trimmed().startsWith(QStringLiteral("*")) &&
            line.mid(line.indexOf('*') + 1).trimmed().section(' ', 0, 0) == name)
            return true;
    return false;
}

TEST(DrawingPathProcess, SoftwareOpenGLMeansSoftwareDrawingAndTheSettingForcesEitherWay) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    testsupport::VirtualDisplay display;
    ASSERT_TRUE(display.start());
    const struct {
        const char* name;
        QString setting;
        bool software;
    } cases[] = {
        // The virtual display's OpenGL is Mesa's software rasteriser (or none at all).
        {"chosen by the program", QString(), true},
        {"forced to the GPU", QStringLiteral("gpu"), false},
        {"forced to software", QStringLiteral("Software"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString log = EngineStartLog(display.display(), c.setting);
        ASSERT_TRUE(log.contains("Init Parameters:")) << log.toStdString();
        EXPECT_EQ(EngineSwitch(log, "disable-gpu"), c.software) << log.toStdString();
        EXPECT_EQ(log.contains("GL Type: disabled"), c.software) << log.toStdString();
    }
}

}  // namespace
