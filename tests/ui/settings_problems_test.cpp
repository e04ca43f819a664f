// A run of the program whose settings file cannot be used, or whose settings cannot be saved,
// tells the user once, in a box, what was set aside or cannot be saved and where; it starts
// all the same.

#include "app/entry.h"
#include "core/options.h"
#include "platform/engine/scripted_browser.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "ui/main_window.h"
#include "widgets/confirm.h"

#include "support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::Hive;

// Each test gets its own home and program folder. The members are built before SetUp and destroyed
// after TearDown, so both folders exist for as long as the store and the program folder setting
// point to them.
class SettingsProblemsTest : public ::testing::Test {
protected:
    testsupport::ScopedTestHome home;
    QTemporaryDir programFolder;
    platform::ScopedEngineCreator engines{
        [](QObject* parent) { return new platform::ScriptedBrowser(parent); }};
    void SetUp() override {
        // Drops a store left by an earlier test, so that the next use starts afresh with this
        // home.
        platform::RegistryStore::resetInstance();
        platform::SetProgramFolderForTesting(programFolder.path());
        testsupport::WriteFile(programFolder.filePath("brisk.ini"), "[MAIN]\nHost=dms.example\n");
    }
    void TearDown() override {
        platform::SetProgramFolderForTesting(QString());
        platform::RegistryStore::resetInstance();
    }
};

TEST_F(SettingsProblemsTest, ARunTellsOnceInABoxWhatWasSetAsideOrCannotBeSaved) {
    const QString folder = home.configHome() + "/brisklet/registry";
    const QString hive = folder + "/HKCU.json";
    // make puts the obstacle in place and returns whether that worked; setAside selects which
    // message and which files are checked after the run.
    struct Case {
        const char* what;
        std::function<bool()> make;
        bool setAside;  // else: cannot be saved
    };
    const Case cases[] = {
        {"valid JSON nested 50,000 deep",
         [&] {
             // The brackets balance, 50,000 each way, so the syntax is valid and only the depth is
             // out of the ordinary.
             return testsupport::WriteFile(
                 hive, "{\"keys\": " + QByteArray(50000, '[') + QByteArray(50000, ']') + "}");
         },
         true},
        {"a pipe",
         [&] {
             // Opening a pipe for reading normally blocks until somebody writes, so a plain read
             // of the settings would hang the start.
             return QDir().mkpath(folder) &&
                    ::mkfifo(QFile::encodeName(hive).constData(), 0600) == 0;
         },
         true},
        {"a link to /dev/zero",
         [&] {
             // /dev/zero has no end: reading the file to its end would never finish.
             return QDir().mkpath(folder) &&
                    ::symlink("/dev/zero", QFile::encodeName(hive).constData()) == 0;
         },
         true},
        // A file where the settings folder should be made: no one, root included, can save.
        {"a settings folder that cannot be made",
         [&] { return testsupport::WriteFile(home.configHome() + "/brisklet", "x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the last case left, including a plain file in place of the folder and
        // earlier damaged copies, which would upset the count below. The store is reset before the
        // new obstacle is made, so the run meets it on a fresh load.
        QDir(home.configHome()).removeRecursively();
        QDir().mkpath(home.configHome());
        platform::RegistryStore::resetInstance();
        ASSERT_TRUE(c.make());

        QStringList boxes;
        bool windowSeen = false;
        QTimer driver;
        // RunBrisklet blocks until the program ends, so a timer plays the user from inside its
        // event loops, those of modal boxes included.
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                // The text is taken before the click, which ends the box.
                boxes << box->text();
                box->button(QMessageBox::Ok)->click();
                return;
            }
            // Closing the main window may ask for confirmation; OK lets the run end.
            if (auto* confirm = qobject_cast<TfrmConfirm*>(modal);
                confirm && confirm->isVisible()) {
                confirm->cmdOK->click();
                return;
            }
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* main = qobject_cast<TfrmMain*>(widget);
                if (!main || !main->isVisible() || modal) continue;
                windowSeen = true;
                // Time for a box that is still to come.
                if (!boxes.isEmpty()) QTimer::singleShot(200, main, [main] { main->close(); });
            }
        });
        driver.start(10);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A single-shot timer is inactive once it has fired, so the isActive check after the run
        // tells a normal end from a forced one.
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
            QCoreApplication::quit();
        });
        watchdog.start(30000);

        EXPECT_EQ(RunBrisklet({}), 0);
        driver.stop();
        EXPECT_TRUE(watchdog.isActive()) << "the run did not end";
        EXPECT_TRUE(windowSeen);

        ASSERT_EQ(boxes.size(), 1) << boxes.join("\n").toStdString();
        if (c.setAside) {
            // QDir::System is needed because a pipe, or a link to a device, counts as neither file
            // nor folder and would be left out of the list.
            const QStringList aside =
                QDir(folder).entryList({"HKCU.json.damaged-*"}, QDir::AllEntries | QDir::System);
            ASSERT_EQ(aside.size(), 1);
            EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(folder + "/" + aside[0])))
                << boxes[0].toStdString();
            // The settings file in its place works again.
            EXPECT_TRUE(QFileInfo(hive).isFile());
        } else {
            EXPECT_TRUE(boxes[0].contains("could not be saved")) << boxes[0].toStdString();
            // The box names the settings file itself, although here not even its folder could be
            // made.
            EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(hive)))
                << boxes[0].toStdString();
        }
    }
}

}  // namespace
