// The program's command line as a shell user meets it: "--help" and "--version" print and exit
// without a display, and switches it does not know are named on standard error.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include "support/test_env.h"

namespace {

TEST(CommandLineProcess, InformationSwitchesPrintAndExitAndUnknownSwitchesAreNamed) {
    struct Case {
        QStringList args;
        bool withScreen;  // an (offscreen) screen to show windows on
        QStringList outContains;
        QStringList errContains;
        QStringList errLacks;
    };
    const Case cases[] = {
        // No display, no settings: still answered.
        {{"--version"}, false, {"Brisklet "}, {}, {"unknown"}},
        {{"--help"}, false, {"Usage: brisklet", "--boing", "--version"}, {}, {"unknown"}},
        {{"http://dms.example/", "-h"}, false, {"Usage: brisklet"}, {}, {"unknown"}},
        // Unknown switches are named, addresses and known switches are not; -UnregServer
        // ends the run before any window.
        {{"--frobnicate", "http://dms.example/", "/RegServer", "-x", "-UnregServer"},
         true,
         {},
         {"\"--frobnicate\"", "\"-x\""},
         {"dms.example", "RegServer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        testsupport::ScopedTestHome home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        if (c.withScreen)
            env.insert("QT_QPA_PLATFORM", "offscreen");
        else
            env.remove("QT_QPA_PLATFORM");
        QProcess brisklet;
        brisklet.setProcessEnvironment(env);
        brisklet.start(testsupport::programDir() + "/brisklet", c.args);
        ASSERT_TRUE(brisklet.waitForFinished(60000));
        EXPECT_EQ(brisklet.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(brisklet.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(brisklet.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(brisklet.readAllStandardError());
        for (const QString& text : c.outContains)
            EXPECT_TRUE(out.contains(text)) << text.toStdString() << " in " << out.toStdString();
        for (const QString& text : c.errContains)
            EXPECT_TRUE(err.contains(text)) << text.toStdString() << " in " << err.toStdString();
        for (const QString& text : c.errLacks)
            EXPECT_FALSE(err.contains(text)) << text.toStdString() << " in " << err.toStdString();
        if (!c.withScreen) {
            // Printing reads and writes no settings.
            EXPECT_FALSE(QFileInfo::exists(home.configHome() + "/brisklet"));
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        }
    }
}

}  // namespace
