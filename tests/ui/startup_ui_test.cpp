/*
 * Checks how the program starts, takes over addresses from another process and ends again. Some
 * tests call RunBrisklet in this process, where it blocks, and let a Driver act as the user from
 * timer ticks; others build the main window directly or start the real executable. The registry
 * store and the program folder are global to the process, so the fixture resets them around each
 * test. What a Driver step sees is copied into local variables and checked after the run, when the
 * windows are gone.
 */
#include "app/entry.h"
#include "core/options.h"
#include "core/startup.h"
#include "core/string_loader.h"
#include "platform/engine/scripted_browser.h"
#include "platform/ipc/handover.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "platform/system/default_browser.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"

#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using platform::Hive;

namespace {

using testsupport::WaitUntil;
using testsupport::WriteFile;

// Hidden windows are top-level widgets too, so an empty list means that no main window exists, not
// merely that none is showing.
QList<TfrmMain*> MainWindows() {
    QList<TfrmMain*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<TfrmMain*>(widget)) found << main;
    }
    return found;
}

// Calls `step` every few milliseconds while a run of the program is in its own event loop, until
// the step says it is done; a watchdog ends a run that hangs.
class Driver : public QObject {
public:
    // Both timers start here but fire only once an event loop runs, so a Driver is made just
    // before the blocking call. The step usually captures locals by reference, and these must
    // outlive the Driver.
    explicit Driver(std::function<bool()> step) : step_(std::move(step)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            // The step is not called again once it has returned true.
            if (!done && step_()) done = true;
            if (done) timer_.stop();
        });
        timer_.start(10);
        watchdog_.setSingleShot(true);
        // The watchdog keeps running after the last step, so it also catches a run that hangs
        // while shutting down. That is why the tests check timedOut as well as done.
        connect(&watchdog_, &QTimer::timeout, this, [this] {
            timedOut = true;
            for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
            QCoreApplication::quit();
        });
        watchdog_.start(30000);
    }
    bool done = false;
    bool timedOut = false;

private:
    std::function<bool()> step_;
    QTimer timer_;
    QTimer watchdog_;
};

// The addresses of a window's tabs, in strip order.
QStringList TabUrls(const TfrmMain& main) {
    QStringList urls;
    for (const TBrowserTab* tab : main.Tabs()->AllTabs()) urls << tab->CurrentURL();
    return urls;
}

// Gives each test a home, a program folder and a store of its own. TearDown undoes the global
// settings while the temporary folders still exist, since members are destroyed after it.
class StartupUiTest : public ::testing::Test {
protected:
    testsupport::ScopedTestHome home;
    QTemporaryDir programFolder;
    // Pages run on the stand-in engine; the DMS server is known, so no host question comes up.
    platform::ScopedEngineCreator engines{
        [](QObject* parent) { return new platform::ScriptedBrowser(parent); }};
    void SetUp() override {
        platform::RegistryStore::resetInstance();
        platform::SetProgramFolderForTesting(programFolder.path());
        WriteFile(programFolder.filePath("brisk.ini"), "[MAIN]\nHost=dms.example\n");
    }
    void TearDown() override {
        platform::SetProgramFolderForTesting(QString());
        platform::RegistryStore::resetInstance();
    }
};

TEST_F(StartupUiTest, BoingGivesTheAssociationsBackShowsTheBoxAndOpensNoWindow) {
    // Stands for a system where the program has taken over http; the run has to turn this value
    // back into "open".
    platform::RegistryStore::instance().setString(Hive::ClassesRoot, "http\\shell", "", "Brisklet");

    // The title, the count and both flags start with values that the checks below reject, so a box
    // that never came cannot pass for a good one.
    QString title = "none";
    QString text;
    QMessageBox::StandardButtons buttons;
    int buttonCount = -1;
    bool mainWindowDuringBox = true;
    bool associationsGoneBeforeBox = false;
    Driver driver([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Until the box is visible the step asks for another tick. Everything is read before the
        // click, because the box is gone once its loop ends.
        if (!box || !box->isVisible()) return false;
        title = box->windowTitle();
        text = box->text();
        buttons = box->standardButtons();
        buttonCount = int(box->buttons().size());
        mainWindowDuringBox = !MainWindows().isEmpty();
        // Read while the box is still open, which proves the order: the associations are given
        // back first, then the box is shown.
        associationsGoneBeforeBox = platform::RegistryStore::instance().stringValue(
                                        Hive::ClassesRoot, "http\\shell", "") == "open";
        box->button(QMessageBox::Ok)->click();
        return true;
    });

    EXPECT_EQ(RunBrisklet({"-boing"}), 0);
    EXPECT_TRUE(driver.done);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(title, "Brisklet");
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_EQ(buttonCount, 1);
    EXPECT_FALSE(mainWindowDuringBox);
    EXPECT_TRUE(associationsGoneBeforeBox);
    EXPECT_TRUE(MainWindows().isEmpty());
    // Torn down again.
    EXPECT_EQ(AppOptions(), nullptr);
    EXPECT_EQ(StringLoader(), nullptr);

    // Through the command-line function alone: not to go on.
    bool clicked = false;
    // The first driver's step timer has stopped by now, so only this one answers the second box.
    Driver again([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return false;
        box->button(QMessageBox::Ok)->click();
        // Assigns and returns true in one go, which also marks the driver as done.
        return clicked = true;
    });
    SystemStartupTasks tasks;
    // Two dashes here and one in the run above: both spellings are accepted. False tells the
    // caller not to go on starting.
    EXPECT_FALSE(ParseCommandLine({"--boing"}, tasks));
    EXPECT_TRUE(clicked);
}

TEST_F(StartupUiTest, ARunShowsTheMainWindowAndOpensWhatIsHandedOver) {
    const QString socket = platform::HandOverSocketPath();
    // The sender is a process of its own, as this thread is busy inside RunBrisklet and has to
    // answer it from there.
    QProcess sender;
    sender.setProgram(testsupport::programDir() + "/handover_send");
    sender.setArguments({"1", "https://dms.example/stock", "10000"});
    // Connected before the start, so the end of the sender cannot be missed.
    QSignalSpy senderFinished(&sender, &QProcess::finished);

    // One stage per wait. Each tick looks once and returns, which leaves the event loop free to
    // show the window and serve the sender.
    enum class Stage { WaitWindow, WaitHandOver, Closed } stage = Stage::WaitWindow;
    bool servicesDuringRun = false;
    QString windowTitle;
    QString displayName;
    QStringList requested;
    Driver driver([&] {
        const auto windows = MainWindows();
        if (stage == Stage::WaitWindow) {
            if (windows.size() != 1 || !windows[0]->isVisible()) return false;
            TfrmMain* main = windows[0];
            servicesDuringRun = AppOptions() && StringLoader();
            windowTitle = main->windowTitle();
            displayName = QGuiApplication::applicationDisplayName();
            // Started only when the window is visible, so the address is handed to a program that
            // is already up.
            sender.start();
            stage = Stage::WaitHandOver;
            return false;
        }
        if (stage == Stage::WaitHandOver) {
            // The sender ends after its exchange with the program, so the tabs are read only then,
            // and before the window is closed.
            if (senderFinished.isEmpty()) return false;
            requested = TabUrls(*windows.value(0));
            windows.value(0)->close();
            stage = Stage::Closed;
            return true;
        }
        return true;
    });

    // Closing asks nothing in this run.
    TCVOptions(&platform::RegistryStore::instance()).SetBool(TCVBoolOption::ConfirmShutdown, false);
    // The address on this command line is not opened: the expected tabs are the home page and the
    // handed-over address alone.
    EXPECT_EQ(RunBrisklet({"--cleano", "https://ignored.example/"}), 0);
    EXPECT_TRUE(driver.done);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_TRUE(servicesDuringRun);
    EXPECT_TRUE(windowTitle.endsWith("Brisklet")) << windowTitle.toStdString();
    EXPECT_EQ(displayName, "Brisklet");
    // The home tab on the DMS, the handed-over address in a new tab after it.
    EXPECT_EQ(requested, QStringList({"http://dms.example", "https://dms.example/stock"}));
    EXPECT_EQ(QString::fromUtf8(sender.readAllStandardOutput()).trimmed(), "0");
    // Taken down in reverse order: nobody serves, the window is gone, the services too.
    EXPECT_FALSE(platform::HandOverServerRunning(socket));
    // A socket file can outlive its server, so its removal is checked separately from the server's
    // end.
    EXPECT_FALSE(QFile::exists(socket));
    EXPECT_TRUE(MainWindows().isEmpty());
    EXPECT_EQ(AppOptions(), nullptr);
    EXPECT_EQ(StringLoader(), nullptr);
}

TEST_F(StartupUiTest, OpenHandedOverRestoresTheWindowAndOpensByKind) {
    QTemporaryDir dir;
    // Three kinds of file: a view is passed on through a signal, a shortcut stands for the address
    // inside it, and a plain file is opened by its own path.
    const QString view = dir.filePath("Morning.KGP");
    const QString shortcut = dir.filePath("dealer.url");
    const QString page = dir.filePath("notes.txt");
    ASSERT_TRUE(WriteFile(view, "[Group]\n"));
    ASSERT_TRUE(WriteFile(shortcut, "[InternetShortcut]\nURL=https://dms.example/a\n"));
    ASSERT_TRUE(WriteFile(page, "x"));

    TfrmMain main;
    QStringList views;
    QObject::connect(&main, &TfrmMain::viewRequested, [&](const QString& path) { views << path; });

    // Hidden (as in the tray): shown; nothing to open.
    main.OpenHandedOver("", false);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(TabUrls(main), QStringList({"http://dms.example"}));

    // Minimised: restored, keeping its maximised state.
    main.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    ASSERT_TRUE(main.isMinimized());
    // Only the minimised flag may go; a plain showNormal would lose the maximised state as well.
    main.OpenHandedOver("", true);
    EXPECT_FALSE(main.isMinimized());
    EXPECT_TRUE(main.isMaximized());
    // An empty address opens nothing, even when a new tab is asked for.
    EXPECT_EQ(main.Tabs()->Count(), 1);

    // A view goes to the views; the rest opens in tabs (new ones after the active tab).
    main.OpenHandedOver(view, true);
    EXPECT_EQ(views, QStringList({view}));
    EXPECT_EQ(main.Tabs()->Count(), 1);

    // The ending alone does not make a view: this file does not exist, so its path opens in a tab
    // like an address and no view is requested.
    const QString missing = dir.filePath("missing.KGP");
    main.OpenHandedOver(missing, true);
    EXPECT_EQ(TabUrls(main), QStringList({"http://dms.example", missing}));
    // False reuses the active tab, here the one with the missing file, so the count stays at two.
    // The shortcut below then replaces this address in the same tab.
    main.OpenHandedOver("https://dms.example/", false);
    EXPECT_EQ(TabUrls(main), QStringList({"http://dms.example", "https://dms.example/"}));
    main.OpenHandedOver(shortcut, false);
    EXPECT_EQ(TabUrls(main), QStringList({"http://dms.example", "https://dms.example/a"}));
    // True adds a tab after the active one and makes it active, which gives three tabs with the
    // text file last.
    main.OpenHandedOver(page, true);
    EXPECT_EQ(TabUrls(main), QStringList({"http://dms.example", "https://dms.example/a", page}));
    EXPECT_EQ(main.Tabs()->ActiveTab()->CurrentURL(), page);
    EXPECT_EQ(views.size(), 1);
}

TEST_F(StartupUiTest, BringToFrontPrefersTheOpenModalDialog) {
    // Without a window there is nothing to raise, and the result says so.
    EXPECT_FALSE(BringToFront(nullptr));
    TfrmMain main;
    main.show();
    main.showMinimized();
    EXPECT_TRUE(BringToFront(&main));
    EXPECT_FALSE(main.isMinimized());
    // The window system activates windows in its own time, so the result is waited for.
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &main; }));

    // Declared after its parent and therefore destroyed first; otherwise the parent would delete
    // an object that lives on the stack.
    QDialog dialog(&main);
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    // Asks for the main window first, so that the dialog does not pass merely because it became
    // active when shown.
    main.activateWindow();
    EXPECT_TRUE(BringToFront(&main));
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &dialog; }));
    dialog.close();
}

TEST_F(StartupUiTest, UndefStartsThePreviousBrowserGivesBackAndEndsWithoutAWindow) {
    auto& store = platform::RegistryStore::instance();
    store.setString(Hive::ClassesRoot, "htmlfile\\shell", "", "Brisklet");
    // The space in the name makes the quotes in the Exec line necessary. The old browser is a
    // touch command, and the file it creates proves that it was started.
    const QString marker = home.path() + "/old browser started";
    ASSERT_TRUE(WriteFile(
        home.dataHome() + "/applications/old.desktop",
        "[Desktop Entry]\nType=Application\nExec=touch \"" + marker.toUtf8() + "\" %U\n"));
    // Sets up the state after a takeover: old.desktop is remembered as the previous handler while
    // mimeapps.list names brisklet.desktop.
    platform::RecordPreviousDefault(store, "x-scheme-handler/http", "old.desktop");
    ASSERT_TRUE(WriteFile(home.configHome() + "/mimeapps.list",
                          "[Default Applications]\nx-scheme-handler/http=brisklet.desktop;\n"));

    for (const QString arg : {"--undef", "-uninstall"}) {
        // Removed before each pass, so the second argument has to start the old browser again and
        // cannot pass on the first one's file.
        QFile::remove(marker);
        QProcess program;
        QSignalSpy finished(&program, &QProcess::finished);
        program.start(testsupport::programDir() + "/brisklet", {arg});
        // It ends by itself: no main window waits for the user.
        ASSERT_TRUE(finished.wait(30000)) << arg.toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        // The old browser is a separate process and may create its file only after the program has
        // ended.
        EXPECT_TRUE(WaitUntil([&] { return QFile::exists(marker); })) << arg.toStdString();
    }
    // Another process made this change; the store obtained before it ran has to show the new value
    // without a reset.
    EXPECT_EQ(store.stringValue(Hive::ClassesRoot, "htmlfile\\shell", ""), "open");
    QFile list(home.configHome() + "/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The whole file is compared, so the handler has to be exchanged without adding or losing a
    // line.
    EXPECT_EQ(list.readAll(), "[Default Applications]\nx-scheme-handler/http=old.desktop;\n");
}

TEST_F(StartupUiTest, ARunningProgramServesTheHandOver) {
    const QString socket = platform::HandOverSocketPath();
    QProcess program;
    QSignalSpy finished(&program, &QProcess::finished);
    program.start(testsupport::programDir() + "/brisklet", {"--cleano"});
    ASSERT_TRUE(program.waitForStarted(10000));
    // A started process is not yet a serving one, so the test polls until the hand-over server
    // answers.
    ASSERT_TRUE(WaitUntil([&] { return platform::HandOverServerRunning(socket, 200); }, 30000));
    EXPECT_EQ(platform::SendHandOver(platform::kHandOverNewTab, "https://dms.example/", 10000),
              platform::kHandOverReplyDone);
    // A kind the program does not act on still gets a reply, so the sender is not left waiting for
    // its time limit.
    EXPECT_EQ(platform::SendHandOver(3, "x", 10000), platform::kHandOverReplyIgnored);
    EXPECT_TRUE(finished.isEmpty());  // still running: it ends only when its window closes
    program.kill();
    // Waits for the killed process to be gone before its QProcess is destroyed.
    finished.wait(10000);
}

}  // namespace
