// The program as a system installs it: `cmake --install` into a temporary DESTDIR, and the
// Debian package built by CPack, unpacked with `dpkg -x`. Each tree is checked, validated and
// run on a virtual X display against a local DMS page.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

#include "core/folders.h"
#include "platform/shell/shell_folders.h"
#include "support/fixture_server.h"
#include "support/test_env.h"
#include "support/virtual_display.h"
#include "ui/bars/language_menu.h"

namespace {

// Runs the install and packaging tools as child processes, checks the trees they lay out, then
// starts the program from each tree and ends it with SIGTERM. RunTool blocks until a tool ends and
// hands back its exit code and text for the tests to judge. Both tests give their tree first to
// ExpectInstalledTree and last to RunsAgainstALocalPage, which overwrites the tree's block list.
// The trees and the package lie below the fixture's own home, so nothing is installed into the
// system.
struct ToolRun {
    // Stays -1 when a tool gave no exit code of its own, so a check for 0 fails then too.
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun RunTool(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                int timeoutMs = 60000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ToolRun run;
    // False when the time is up, and also when the program could not be started at all; both leave
    // exitCode at -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // kill() only sends the signal; this wait lets the child be gone before the QProcess is
        // destroyed.
        process.waitForFinished(5000);
        run.err = QStringLiteral("%1 did not finish").arg(program);
        return run;
    }
    // QProcess's exit code means nothing after a crash, so a crashed tool is reported as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QString BuildDir() {
    return QDir::cleanPath(testsupport::programDir() + "/..");
}

// What an installed tree (below `root`, the prefix /usr) must hold.
const char* const kInstalledFiles[] = {
    "usr/bin/brisklet",
    "usr/share/brisklet/Languages/cveng.ini",
    "usr/share/brisklet/DefData/search.dat",
    "usr/share/brisklet/DefData/block.dat",
    "usr/share/brisklet/Sounds/buzz.wav",
    "usr/share/applications/brisklet.desktop",
    "usr/share/icons/hicolor/scalable/apps/brisklet.svg",
    "usr/share/icons/hicolor/16x16/apps/brisklet.png",
    "usr/share/icons/hicolor/24x24/apps/brisklet.png",
    "usr/share/icons/hicolor/32x32/apps/brisklet.png",
    "usr/share/icons/hicolor/48x48/apps/brisklet.png",
    "usr/share/icons/hicolor/64x64/apps/brisklet.png",
    "usr/share/icons/hicolor/128x128/apps/brisklet.png",
    "usr/share/icons/hicolor/256x256/apps/brisklet.png",
    "usr/share/metainfo/com.marrowby.brisklet.metainfo.xml",
    "usr/share/man/man1/brisklet.1.gz",
};

class InstallTest : public ::testing::Test {
protected:
    // A skip here returns from SetUp and keeps the test body from running; TearDown still runs.
    void SetUp() override {
        for (const char* tool : {"Xvfb", "desktop-file-validate", "appstreamcli", "cmake"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
    }
    // Takes the program folder override back even when a failed ASSERT left the test before its
    // own reset.
    void TearDown() override { platform::SetProgramFolderForTesting({}); }

    // `root` is the folder that holds usr/. The checks are EXPECTs, so one run names all the
    // missing files and not just the first.
    void ExpectInstalledTree(const QString& root) {
        for (const char* file : kInstalledFiles)
            EXPECT_TRUE(QFileInfo(root + "/" + file).isFile()) << file;
        EXPECT_TRUE(QFileInfo(root + "/usr/bin/brisklet").isExecutable());
        // The program's resources are in share/, not beside it or in lib/.
        EXPECT_FALSE(QFileInfo::exists(root + "/usr/bin/Languages"));
        EXPECT_FALSE(QFileInfo::exists(root + "/usr/lib/brisklet"));
        // Each icon is the size its folder says.
        for (int size : {16, 24, 48, 256}) {
            // The second arg() fills both %2 markers: size 48 gives "48x48". A picture that cannot
            // be read has size 0x0 and fails the size check.
            const QImage icon(QStringLiteral("%1/usr/share/icons/hicolor/%2x%2/apps/brisklet.png")
                                  .arg(root)
                                  .arg(size));
            EXPECT_EQ(icon.size(), QSize(size, size));
            // The middle pixel, (24, 24) for size 48, must not be fully transparent, which a blank
            // picture would be.
            EXPECT_NE(icon.pixelColor(size / 2, size / 2).alpha(), 0) << size;
        }
    }

    // The installed program under `root` on a display of its own: its home page is the local
    // DMS page the administrator names, which it opens; the lists it starts with are those of
    // the tree.
    void RunsAgainstALocalPage(const QString& root) {
        // Declared before the server, the display and the process, so it is destroyed after them:
        // if an ASSERT returns early, the QProcess destructor first kills the program, and only
        // then do the others go.
        testsupport::ScopedTestHome runHome;
        // A block list of the tree's own, to know it when the user's copy is made from it.
        const QString treeList = root + "/usr/share/brisklet/DefData/block.dat";
        ASSERT_TRUE(testsupport::WriteFile(treeList, "ads.tree.example\r\n"));
        testsupport::FixtureServer server;
        // The script's request for /loaded shows that the page was run; a request for "/" would
        // show only that it was fetched.
        server.serve("/", QStringLiteral("<html><head><title>Installed DMS</title></head><body>"
                                         "<script>fetch('/loaded');</script></body></html>"));
        server.serve("/loaded", QStringLiteral("ok"));
        ASSERT_TRUE(testsupport::WriteFile(
            runHome.systemConfigDir() + "/Marrowby/brisk/brisk.ini",
            "[MAIN]\nHost=127.0.0.1:" + QByteArray::number(server.port()) + "\n"));

        testsupport::VirtualDisplay display;
        ASSERT_TRUE(display.start());
        // A copy for the child alone: the test's own process keeps its display and Qt platform.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        // Makes Qt WebEngine run without Chromium's sandbox, which cannot start as root or in some
        // containers.
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QProcess brisklet;
        brisklet.setProcessEnvironment(env);
        // The program's output goes straight to the test's own, so it is seen in the log and no
        // pipe has to be emptied.
        brisklet.setProcessChannelMode(QProcess::ForwardedChannels);
        brisklet.start(root + "/usr/bin/brisklet", {});
        ASSERT_TRUE(brisklet.waitForStarted(10000));

        // The engine shows the page and runs its script.
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return server.requests().contains("/loaded"); }, 60000))
            << server.requests().join(' ').toStdString();
        // The lists came from the tree's DefData (the block list is made at start).
        const QString data = runHome.dataHome() + "/Marrowby/brisk/";
        EXPECT_TRUE(
            testsupport::WaitUntil([&] { return QFileInfo::exists(data + "block.dat"); }, 30000));
        EXPECT_TRUE(testsupport::ReadFile(data + "block.dat").contains("ads.tree.example"));
        // Nothing is written into the installed tree.
        EXPECT_FALSE(QFileInfo::exists(root + "/usr/share/brisklet/brisk.ini"));
        EXPECT_FALSE(QFileInfo::exists(root + "/usr/bin/brisk.ini"));

        ::kill(pid_t(brisklet.processId()), SIGTERM);
        ASSERT_TRUE(brisklet.waitForFinished(30000));
        // A process that SIGTERM itself kills is reported as CrashExit, so a normal exit with code
        // 0 means the program handled the signal and shut down by itself.
        EXPECT_EQ(brisklet.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(brisklet.exitCode(), 0);
    }

    // GoogleTest makes a new fixture object for each test, so the two tests never share a tree.
    testsupport::ScopedTestHome home;
};

TEST_F(InstallTest, CmakeInstallLaysOutAValidTreeThatRunsFromAnyFolder) {
    const QString root = home.path() + "/destdir";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CMake puts DESTDIR before the prefix: the program lands in root + "/usr/bin", while the
    // install still takes /usr as its prefix.
    env.insert("DESTDIR", root);
    const ToolRun install =
        RunTool("cmake", {"--install", BuildDir(), "--prefix", "/usr"}, env, 120000);
    ASSERT_EQ(install.exitCode, 0) << install.out.toStdString() << install.err.toStdString();
    ExpectInstalledTree(root);

    const ToolRun desktop =
        RunTool("desktop-file-validate", {root + "/usr/share/applications/brisklet.desktop"});
    EXPECT_EQ(desktop.exitCode, 0) << desktop.out.toStdString() << desktop.err.toStdString();
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_TRUE(desktop.out.isEmpty()) << desktop.out.toStdString();
    const QString entry =
        QString::fromUtf8(testsupport::ReadFile(root + "/usr/share/applications/brisklet.desktop"));
    // The newlines on both sides make this match the whole line. The command has no folder, so it
    // is looked up in PATH.
    EXPECT_TRUE(entry.contains("\nExec=brisklet %U\n"));
    for (const char* mime : {"text/html", "application/xhtml+xml", "x-scheme-handler/http",
                             "x-scheme-handler/https", "application/x-mswinurl"})
        EXPECT_TRUE(entry.contains(QLatin1String(mime) + ';')) << mime;

    // --no-net keeps the result from depending on whether the addresses in the file can be
    // reached.
    const ToolRun metainfo = RunTool(
        "appstreamcli",
        {"validate", "--no-net", root + "/usr/share/metainfo/com.marrowby.brisklet.metainfo.xml"});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo.out.toStdString() << metainfo.err.toStdString();

    const ToolRun manual = RunTool("gzip", {"-dc", root + "/usr/share/man/man1/brisklet.1.gz"});
    EXPECT_EQ(manual.exitCode, 0);
    for (const char* switchName : {"boing", "undef", "RegServer", "help", "version"})
        EXPECT_TRUE(manual.out.contains(QLatin1String(switchName))) << switchName;
    // CMake templates mark their variables as @NAME@, so the page may hold no '@' at all, not even
    // in a mail address.
    EXPECT_FALSE(manual.out.contains('@')) << "a placeholder was left in the manual page";

    // The program finds its language files in the tree: the Language menu lists the one there.
    platform::SetProgramFolderForTesting(root + "/usr/bin");
    // canonicalPath() resolves links and "..", so two spellings of one folder compare equal. It is
    // empty for a missing folder, which is why the tree's files are checked before.
    EXPECT_EQ(QDir(GetLanguagesFolder()).canonicalPath(),
              QDir(root + "/usr/share/brisklet/Languages").canonicalPath());
    EXPECT_EQ(QDir(GetSoundsFolder()).canonicalPath(),
              QDir(root + "/usr/share/brisklet/Sounds").canonicalPath());
    QMenu menu;
    bars::TLanguageMenu languages(&menu, nullptr);
    int notices = 0;
    languages.SetNotice([&notices](QWidget*) { ++notices; });
    // popup() returns at once, unlike exec(), so the test can go on to click the entry.
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_EQ(menu.actions().size(), 1);
    QAction* english = menu.actions().first();
    EXPECT_EQ(english->text(), "English");
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(english).center());
    EXPECT_EQ(languages.Chosen(), "cveng.ini");
    EXPECT_EQ(notices, 1);
    platform::SetProgramFolderForTesting({});

    RunsAgainstALocalPage(root);
}

TEST_F(InstallTest, TheDebianPackageHoldsTheTreeWithItsDependenciesAndRunsUnpacked) {
    // Checked here and not in SetUp, so a machine without the Debian tools still runs the other
    // test.
    for (const char* tool : {"cpack", "dpkg-deb", "dpkg", "dpkg-shlibdeps", "apt-get"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    const QString out = home.path() + "/package";
    const ToolRun cpack =
        RunTool("cpack", {"--config", BuildDir() + "/CPackConfig.cmake", "-G", "DEB", "-B", out},
                QProcessEnvironment::systemEnvironment(), 150000);
    ASSERT_EQ(cpack.exitCode, 0) << cpack.out.toStdString() << cpack.err.toStdString();
    const QStringList debs = QDir(out).entryList({"brisklet_*.deb"}, QDir::Files);
    // Must stop the test on any other count: first() needs a list that is not empty.
    ASSERT_EQ(debs.size(), 1) << cpack.out.toStdString();
    const QString deb = out + "/" + debs.first();

    const ToolRun info = RunTool("dpkg-deb", {"-I", deb});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("Package: brisklet\n"));
    EXPECT_TRUE(info.out.contains("Architecture: amd64\n") ||
                info.out.contains("Architecture: arm64\n"));
    // Dependencies computed from the binary: the C library and the engine among them.
    const qsizetype depends = info.out.indexOf("Depends: ");
    ASSERT_GE(depends, 0) << info.out.toStdString();
    // Cuts out the one line, so a library named elsewhere in the package's description does not
    // count.
    const QString dependsLine = info.out.mid(depends, info.out.indexOf('\n', depends) - depends);
    for (const char* library : {"libc6", "libqt6webenginecore6", "libqt6widgets6"})
        EXPECT_TRUE(dependsLine.contains(QLatin1String(library))) << dependsLine.toStdString();

    const ToolRun contents = RunTool("dpkg-deb", {"-c", deb});
    ASSERT_EQ(contents.exitCode, 0);
    // The leading "./" and the closing newline pin the full path at the end of a listing line; a
    // symbolic link, listed with " -> " and its target, would not match.
    for (const char* file : kInstalledFiles)
        EXPECT_TRUE(contents.out.contains(QStringLiteral("./%1\n").arg(QLatin1String(file))))
            << file;

    // apt can install it: every dependency is a package it knows (simulated, nothing changes).
    const ToolRun apt = RunTool("apt-get", {"install", "--simulate", deb});
    EXPECT_EQ(apt.exitCode, 0) << apt.out.toStdString() << apt.err.toStdString();
    EXPECT_TRUE(apt.out.contains("Inst brisklet ")) << apt.out.toStdString();

    const QString root = home.path() + "/unpacked";
    // -x only unpacks the files: no maintainer script runs and dpkg's database is not touched.
    const ToolRun unpack = RunTool("dpkg", {"-x", deb, root});
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err.toStdString();
    ExpectInstalledTree(root);
    // Starting the binary for its version shows that its shared libraries are found, before the
    // longer run with a display.
    const ToolRun version = RunTool(root + "/usr/bin/brisklet", {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("Brisklet ")) << version.out.toStdString();
    RunsAgainstALocalPage(root);
}

}  // namespace
