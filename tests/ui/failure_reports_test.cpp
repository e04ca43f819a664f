// Failures that would lose the user's settings or lists reach the user in a box, and the files
// concerned are left as they were.

#include "app/entry.h"
#include "blocking/block_list_dialog.h"
#include "blocking/popup_policy.h"
#include "core/folders.h"
#include "support/failure_checks.h"
#include "support/modal_dialogs.h"
#include "ui/main_window_fixture.h"

#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mainwindowtest;
using testsupport::WhenModal;

using testsupport::FileLook;
using testsupport::LookAt;

namespace {

class FailureReportsTest : public MainWindowFixture {
protected:
    QString DataFile(const QString& name) { return GetDataFolder(&Options()) + name; }

    // Right-clicks the tab of `tab` in the strip, as a person opens its menu.
    void RightClickTab(TBrowserTab* tab) {
        TCVPageControl* strip = window_->pcPage();
        const QRect rect = strip->TabRect(strip->TabIndexOfPage(Tabs()->IndexOf(tab)));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(strip, Qt::RightButton, Qt::NoModifier, rect.center());
        ASSERT_TRUE(Tabs()->TabMenu()->isVisible());
    }
    // The menu closes as its item "Add to PopupKeeper" is chosen.
    void ChooseAddToPopupKeeper() {
        QMenu* menu = Tabs()->TabMenu();
        QAction* item = menu->findChild<QAction*>("pmAddToPopupKeeper");
        ASSERT_NE(item, nullptr);
        menu->close();
        item->trigger();
    }
};

TEST_F(FailureReportsTest, AnUnreadablePopupListIsShownAsAFailureAndLeftAsItIs) {
    SetHost("dms.example");
    Open();
    FailureReports reports(window_.get());
    const QString path = DataFile("popup.dat");
    const QByteArray mine = "mine.example\r\n";

    // A folder in the file's place stops everyone; a file without permissions all but root.
    for (const bool folder : {true, false}) {
        if (!folder && ::geteuid() == 0) continue;
        SCOPED_TRACE(folder ? "a folder" : "no permission");
        QDir(path).removeRecursively();
        QFile::remove(path);
        if (folder) {
            ASSERT_TRUE(QDir().mkpath(path + "/inside"));
        } else {
            ASSERT_TRUE(WriteFile(path, mine));
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
        }
        const FileLook before = LookAt(path);

        // The list dialog opens; the box telling why its list is empty comes over it, and the
        // list cannot be edited into a copy that would replace the file.
        QString told;
        bool listEditable = true;
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            told = box->text();
            box->button(QMessageBox::Ok)->click();
            WhenModal<TfrmBlockList>([&](TfrmBlockList* dialog) {
                listEditable = dialog->lstUrl->isEnabled() || dialog->btnInsertUrl->isEnabled();
                // OK loads the list again for the window: the same failure, told again.
                WhenModal<QMessageBox>(
                    [&](QMessageBox* again) { again->button(QMessageBox::Ok)->click(); });
                dialog->cmdOK->click();
            });
        });
        window_->findChild<QAction*>("mnuToolsPopupKeeper")->trigger();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_VERIFY(reports.pending().isEmpty());

        EXPECT_TRUE(told.contains("could not be read")) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(path))) << told.toStdString();
        EXPECT_FALSE(listEditable);
        EXPECT_TRUE(window_->Popups()->IsPopupListLoaded());

        // Closing the window writes the lists it holds, but not over this one.
        window_.reset();
        EXPECT_EQ(LookAt(path), before);
        if (!folder) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            EXPECT_EQ(testsupport::ReadFile(path), mine);
        }
        Open();
        reports.setWindow(window_.get());
    }
}

TEST_F(FailureReportsTest, AddToPopupKeeperSaysWhenTheListCannotBeSavedAndKeepsTheTab) {
    SetHost("dms.example");
    Open();
    FailureReports reports(window_.get());
    const QString path = DataFile("popup.dat");
    const QByteArray old = "old.example\r\n";

    struct Case {
        const char* what;
        bool writable;
    };
    for (const Case c : {Case{"a full disk", false}, Case{"room to write", true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(path, old));
        TBrowserTab* tab = OpenTab("http://pop.example/page?x=1");
        QPointer<TBrowserTab> guard(tab);
        ASSERT_NO_FATAL_FAILURE(RightClickTab(tab));

        // As on a full disk: once the address is confirmed no file may grow past a few bytes.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        QString proposed;
        QString told;
        WhenModal<QInputDialog>([&](QInputDialog* box) {
            proposed = box->textValue();
            if (!c.writable) {
                const rlimit tight{16, saved.rlim_max};
                setrlimit(RLIMIT_FSIZE, &tight);
                WhenModal<QMessageBox>([&](QMessageBox* warning) {
                    setrlimit(RLIMIT_FSIZE, &saved);
                    told = warning->text();
                    warning->button(QMessageBox::Ok)->click();
                });
            }
            box->accept();
        });
        ASSERT_NO_FATAL_FAILURE(ChooseAddToPopupKeeper());
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        EXPECT_EQ(proposed, "http://pop.example/page");
        if (c.writable) {
            EXPECT_TRUE(told.isEmpty());
            EXPECT_EQ(testsupport::ReadFile(path), old + "http://pop.example/page\r\n");
            QTRY_VERIFY(guard.isNull() || !Tabs()->AllTabs().contains(guard.data()));
        } else {
            EXPECT_TRUE(told.contains("could not be saved")) << told.toStdString();
            EXPECT_TRUE(told.contains(QDir::toNativeSeparators(path))) << told.toStdString();
            EXPECT_EQ(testsupport::ReadFile(path), old);
            EXPECT_EQ(QDir(GetDataFolder(&Options())).entryList({"popup.dat*"}, QDir::Files),
                      QStringList{"popup.dat"});
            QTest::qWait(50);
            ASSERT_FALSE(guard.isNull());
            EXPECT_TRUE(Tabs()->AllTabs().contains(tab));
            tab->CloseTab();
        }
    }
}

TEST_F(FailureReportsTest, ASettingThatCannotBeSavedIsShownToTheUser) {
    SetHost("dms.example");
    Open();
    FailureReports reports(window_.get());
    // A folder where the settings file goes: no one can replace it with a file.
    const QString hive =
        platform::RegistryStore::instance().hiveFilePath(platform::Hive::CurrentUser);
    ASSERT_TRUE(QFile::rename(hive, hive + ".kept"));
    ASSERT_TRUE(QDir().mkpath(hive + "/inside"));

    // The Blocking menu's list switch stores itself at once.
    QStringList told;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        told << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QAction* item = window_->findChild<QAction*>("pmBlockingPopupKeeperList");
    ASSERT_NE(item, nullptr);
    item->trigger();
    QTRY_COMPARE(told.size(), 1);
    EXPECT_TRUE(told[0].contains("could not be saved")) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QDir::toNativeSeparators(hive))) << told[0].toStdString();
    // Shown once, not again for each of the settings that failed with it.
    QTest::qWait(50);
    EXPECT_EQ(told.size(), 1);

    QDir(hive).removeRecursively();
    ASSERT_TRUE(QFile::rename(hive + ".kept", hive));
}

}  // namespace
