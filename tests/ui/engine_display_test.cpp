/*
 * Checks that the menu marks, the copies held by TEngineDisplay and the stored engine settings
 * agree, across tabs, windows and program instances. A command stores "yes" or "no" and
 * EngineSettings announces the change; windows that hear it read the settings again and refresh
 * their tabs. The tests watch this from outside through the registry values, the settingsChanged
 * signal and the refresh count of each tab's engine. The offline state, the settings dialog and
 * the clean-up of user agent tokens on closing are covered too.
 */
#include "ui/main_window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>
#include <optional>

#include <sys/stat.h>

#include "app/window_features.h"
#include "platform/engine/engine_settings.h"
#include "support/modal_dialogs.h"
#include "ui/engine_display.h"
#include "ui/engine_settings_dialog.h"

using namespace mainwindowtest;
using platform::Hive;
using platform::RegistryStore;

namespace {

const QString kMain = QStringLiteral("Software\\Microsoft\\Internet Explorer\\main");
const QString kPostPlatform = QStringLiteral(
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post Platform");

class EngineDisplayTest : public MainWindowFixture {
protected:
    void TearDown() override {
        // The offline state belongs to the process and not to the window, so without this it would
        // carry over into the next test.
        platform::SetWorkOffline(false);
        MainWindowFixture::TearDown();
    }
    RegistryStore& Store() { return RegistryStore::instance(); }
    // Writes to the store directly and announces nothing, so a window that is already open keeps
    // its old marks. A failed ASSERT in here leaves only this helper, not the test that called it.
    void Put(const char* name, const QString& text) {
        ASSERT_TRUE(Store().setString(Hive::CurrentUser, kMain, name, text));
    }
    // nullopt means the value does not exist, which the tests need to tell apart from an empty or
    // default text.
    std::optional<QString> Stored(const char* name) {
        return Store().stringValue(Hive::CurrentUser, kMain, QString::fromLatin1(name));
    }
    QAction* Item(TfrmMain* window, const char* name) {
        return window->findChild<QAction*>(QString::fromLatin1(name));
    }
    QAction* Item(const char* name) { return Item(window_.get(), name); }
    // Refreshes each tab of the window has had.
    QList<int> Refreshes(TfrmMain* window) {
        // One count for each tab, in tab order. The counts add up over the life of a tab, so a
        // second command raises them further.
        QList<int> counts;
        for (TBrowserTab* tab : window->Tabs()->AllTabs()) counts << EngineOf(tab)->refreshCount();
        return counts;
    }
    QList<int> Refreshes() { return Refreshes(window_.get()); }
    // The window with a second tab beside the home tab.
    TfrmMain* OpenWithTwoTabs() {
        // The host gives the window its home tab, so with the tab opened below the expected
        // refresh lists have two entries.
        SetHost("dms.example");
        Open();
        OpenTab("http://site.example/page");
        return window_.get();
    }
    // Used to detect writing: a store that replaces its file when saving gives it a new inode. The
    // result is 0 while there is no file.
    ino_t HiveInode() {
        struct stat st {};
        const QByteArray path = QFile::encodeName(Store().hiveFilePath(Hive::CurrentUser));
        return ::stat(path.constData(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(EngineDisplayTest, CheckMarksAndCopiesShowTheStoredSettingsAndWriteNothing) {
    Put("Display Inline Videos", "no");
    Put("Play_Background_Sounds", "Yes");  // not "yes": off
    Open();
    TEngineDisplay* display = AppFeatures(*window_).EngineDisplay();
    // No value is stored for images or animations, and a missing value counts as on. A stored one
    // is on only if it is exactly "yes", in lower case.
    EXPECT_TRUE(Item("pmOptionsLoadImages")->isChecked());
    EXPECT_FALSE(Item("pmOptionsLoadVideos")->isChecked());
    EXPECT_FALSE(Item("pmOptionsLoadSounds")->isChecked());
    EXPECT_TRUE(Item("pmOptionsLoadAnimations")->isChecked());
    EXPECT_TRUE(display->Images());
    EXPECT_FALSE(display->Videos());
    EXPECT_FALSE(display->Sounds());
    EXPECT_TRUE(display->Animations());
    // Read as they are: nothing rewritten, nothing added.
    EXPECT_EQ(Stored("Play_Background_Sounds"), "Yes");
    EXPECT_EQ(Stored("Display Inline Images"), std::nullopt);
    EXPECT_EQ(Stored("Play_Animations"), std::nullopt);
}

TEST_F(EngineDisplayTest, LoadImagesTicksItselfStoresAnnouncesOnceAndEveryWindowRefreshes) {
    Put("Display Inline Images", "Yes");  // counts as off
    OpenWithTwoTabs();
    // A second window in the same process. It has just one tab, hence the single entry in its
    // refresh list below.
    TfrmMain other;
    QAction* images = Item("pmOptionsLoadImages");
    ASSERT_FALSE(images->isChecked());
    ASSERT_FALSE(Item(&other, "pmOptionsLoadImages")->isChecked());
    QSignalSpy announced(&platform::EngineSettings::instance(),
                         &platform::EngineSettings::settingsChanged);

    images->trigger();
    EXPECT_EQ(Stored("Display Inline Images"), "yes");
    EXPECT_EQ(announced.size(), 1);
    EXPECT_TRUE(images->isChecked());
    EXPECT_TRUE(AppFeatures(*window_).EngineDisplay()->Images());
    // Both windows re-read the settings and refreshed every tab once.
    EXPECT_EQ(Refreshes(), (QList<int>{1, 1}));
    EXPECT_TRUE(Item(&other, "pmOptionsLoadImages")->isChecked());
    EXPECT_TRUE(AppFeatures(other).EngineDisplay()->Images());
    EXPECT_EQ(Refreshes(&other), QList<int>{1});

    images->trigger();
    EXPECT_EQ(Stored("Display Inline Images"), "no");
    EXPECT_EQ(announced.size(), 2);
    EXPECT_FALSE(Item(&other, "pmOptionsLoadImages")->isChecked());
}

TEST_F(EngineDisplayTest, ApplyingTheStoredValueWritesAndAnnouncesNothing) {
    Put("Display Inline Images", "yes");
    Put("Display Inline Videos", "no");
    OpenWithTwoTabs();
    QSignalSpy announced(&platform::EngineSettings::instance(),
                         &platform::EngineSettings::settingsChanged);
    // Taken after the window is open, so that anything written while opening does not count.
    const ino_t inode = HiveInode();
    AppFeatures(*window_).EngineDisplay()->ApplyImages(true);
    AppFeatures(*window_).EngineDisplay()->ApplyVideos(false);
    EXPECT_EQ(announced.size(), 0);
    EXPECT_EQ(HiveInode(), inode);
    EXPECT_EQ(Refreshes(), (QList<int>{0, 0}));
}

TEST_F(EngineDisplayTest, TheOtherMediaItemsApplyTheOppositeAndRefreshAllTabs) {
    struct Case {
        const char* item;
        const char* value;
        // A pointer to the getter of the copy that belongs to the item, called below with ->* on
        // the window's display object.
        bool (TEngineDisplay::*copy)() const;
    };
    const Case cases[] = {
        {"pmOptionsLoadVideos", "Display Inline Videos", &TEngineDisplay::Videos},
        {"pmOptionsLoadSounds", "Play_Background_Sounds", &TEngineDisplay::Sounds},
        {"pmOptionsLoadAnimations", "Play_Animations", &TEngineDisplay::Animations},
    };
    for (const Case& c : cases) {
        // Stored while no window is open, so the window opened next reads it. "Yes" is not "yes"
        // and shows as off, so the first trigger turns the item on.
        Put(c.value, "Yes");  // shown off
        OpenWithTwoTabs();
        QAction* item = Item(c.item);
        ASSERT_FALSE(item->isChecked()) << c.item;
        item->trigger();
        EXPECT_EQ(Stored(c.value), "yes") << c.item;
        EXPECT_TRUE(item->isChecked()) << c.item;
        EXPECT_TRUE((AppFeatures(*window_).EngineDisplay()->*c.copy)()) << c.item;
        // Once on the announced change, once by the command itself.
        EXPECT_EQ(Refreshes(), (QList<int>{2, 2})) << c.item;

        item->trigger();
        EXPECT_EQ(Stored(c.value), "no") << c.item;
        EXPECT_FALSE(item->isChecked()) << c.item;
        EXPECT_FALSE((AppFeatures(*window_).EngineDisplay()->*c.copy)()) << c.item;
        // Closes the window so that the next case opens one that reads its own value and whose
        // tabs count refreshes from 0.
        window_.reset();
    }
}

TEST_F(EngineDisplayTest, OnlyTheEnginesSectionTextMakesTheWindowReadAgain) {
    OpenWithTwoTabs();
    // Both values change behind the open window's back. The marks stay on until the right section
    // is announced, which shows whether an announcement was taken up.
    Put("Display Inline Videos", "no");
    Put("Display Inline Images", "no");
    platform::EngineSettings& settings = platform::EngineSettings::instance();
    // The same key in lower case, a key below it and an unrelated name. None may match: the
    // section text is compared exactly, including case.
    for (const char* section : {"software\\microsoft\\internet explorer",
                                "Software\\Microsoft\\Internet Explorer\\main", "Environment"}) {
        settings.Announce(QString::fromLatin1(section));
        EXPECT_TRUE(Item("pmOptionsLoadVideos")->isChecked()) << section;
        EXPECT_TRUE(Item("pmOptionsLoadImages")->isChecked()) << section;
        EXPECT_EQ(Refreshes(), (QList<int>{0, 0})) << section;
    }
    settings.Announce("Software\\Microsoft\\Internet Explorer");
    EXPECT_FALSE(Item("pmOptionsLoadVideos")->isChecked());
    EXPECT_FALSE(Item("pmOptionsLoadImages")->isChecked());
    EXPECT_FALSE(AppFeatures(*window_).EngineDisplay()->Images());
    EXPECT_EQ(Refreshes(), (QList<int>{1, 1}));
}

TEST_F(EngineDisplayTest, AChangeStoredByAnotherInstanceReachesTheWindow) {
    OpenWithTwoTabs();
    ASSERT_TRUE(Item("pmOptionsLoadSounds")->isChecked());
    // Another instance: its own store object on the same files.
    RegistryStore elsewhere(Store().folder());
    ASSERT_TRUE(elsewhere.setString(Hive::CurrentUser, kMain, "Play_Background_Sounds", "no"));
    // The change is noticed only some time later, so the check is repeated with events running,
    // for up to 10 seconds. The refreshes are waited for in the same way.
    QTRY_VERIFY_WITH_TIMEOUT(!Item("pmOptionsLoadSounds")->isChecked(), 10000);
    EXPECT_FALSE(AppFeatures(*window_).EngineDisplay()->Sounds());
    QTRY_COMPARE_WITH_TIMEOUT(Refreshes(), (QList<int>{1, 1}), 10000);
}

TEST_F(EngineDisplayTest, WorkOfflineTogglesAndItsMarkFollowsTheStateWhenTheFileMenuOpens) {
    Open();
    QAction* offline = Item("pmWorkOffline");
    ASSERT_FALSE(platform::WorkOffline());
    offline->trigger();
    EXPECT_TRUE(offline->isChecked());
    EXPECT_TRUE(platform::WorkOffline());
    offline->trigger();
    EXPECT_FALSE(platform::WorkOffline());

    // Changed elsewhere in the program: the mark shows it once the menu opens.
    QMenu* file = window_->findChild<QMenu*>("pmFile");
    ASSERT_NE(file, nullptr);
    // The state is off at this point, so true and then false changes it on both passes. Each time
    // the mark must first lag behind and then catch up.
    for (const bool state : {true, false}) {
        platform::SetWorkOffline(state);
        EXPECT_NE(offline->isChecked(), state);
        // Emitting the signal by hand stands in for opening the menu, which is when the mark is
        // brought up to date.
        emit file->aboutToShow();
        EXPECT_EQ(offline->isChecked(), state);
    }
}

// What the engine settings dialog showed when it came up.
struct EngineDialogSeen {
    TEngineSettingsValues values;
    QString title;
};

// Triggers `item` and answers the engine settings dialog it opens: records what it showed, lets
// `change` set the boxes and presses OK or Cancel.
EngineDialogSeen RunEngineDialog(QAction* item, std::function<void(EngineSettingsDialog*)> change,
                                 bool accept) {
    // Shared with the lambda, which is stored and called later. The values are read before
    // `change` runs, so they are what the dialog loaded and not what the test set.
    auto seen = std::make_shared<EngineDialogSeen>();
    testsupport::WhenModal<EngineSettingsDialog>([=](EngineSettingsDialog* dialog) {
        seen->values = dialog->Values();
        seen->title = dialog->windowTitle();
        change(dialog);
        (accept ? dialog->cmdOK : dialog->cmdCancel)->click();
    });
    // The handler has to be registered before this line, because the dialog opens inside
    // trigger(). `seen` is read right afterwards, so the dialog must be closed by then.
    item->trigger();
    return *seen;
}

TEST_F(EngineDisplayTest, InternetOptionsShowsTheSettingsAndOkAppliesThemWithOneAnnouncement) {
    Put("Play_Animations", "no");
    Put("Disable Script Debugger", "yes");
    OpenWithTwoTabs();
    QSignalSpy announced(&platform::EngineSettings::instance(),
                         &platform::EngineSettings::settingsChanged);
    const EngineDialogSeen seen = RunEngineDialog(
        Item("mnuToolsInternetOptions"),
        [](EngineSettingsDialog* d) {
            d->chkLoadImages->setChecked(false);
            d->chkLoadAnimations->setChecked(true);
            d->chkDisableScriptDebugger->setChecked(false);
            d->chkWorkOffline->setChecked(true);
        },
        true);

    // Default values describe an empty store, so only the two settings stored above have to be
    // changed.
    TEngineSettingsValues expectedShown;
    expectedShown.Animations = false;
    expectedShown.ScriptDebuggerDisabled = true;
    EXPECT_EQ(seen.values, expectedShown);
    EXPECT_EQ(seen.title, "Internet Options");

    EXPECT_EQ(Stored("Display Inline Images"), "no");
    EXPECT_EQ(Stored("Play_Animations"), "yes");
    EXPECT_EQ(Stored("Disable Script Debugger"), "no");
    // Untouched settings are not written.
    EXPECT_EQ(Stored("Display Inline Videos"), std::nullopt);
    // Three values were stored, but they are announced together, so each tab refreshes once and
    // not three times.
    EXPECT_EQ(announced.size(), 1);
    EXPECT_EQ(Refreshes(), (QList<int>{1, 1}));
    EXPECT_FALSE(Item("pmOptionsLoadImages")->isChecked());
    EXPECT_TRUE(Item("pmOptionsLoadAnimations")->isChecked());
    EXPECT_TRUE(platform::WorkOffline());
    EXPECT_TRUE(Item("pmWorkOffline")->isChecked());
}

TEST_F(EngineDisplayTest, InternetOptionsCancelledChangesNothing) {
    OpenWithTwoTabs();
    QSignalSpy announced(&platform::EngineSettings::instance(),
                         &platform::EngineSettings::settingsChanged);
    const EngineDialogSeen seen = RunEngineDialog(
        Item("mnuToolsInternetOptions"),
        [](EngineSettingsDialog* d) {
            d->chkLoadImages->setChecked(false);
            d->chkWorkOffline->setChecked(true);
        },
        false);
    // Nothing was stored, so the dialog shows the defaults. The boxes changed before Cancel must
    // reach neither the store nor the offline state.
    EXPECT_EQ(seen.values, TEngineSettingsValues());
    EXPECT_EQ(seen.title, "Internet Options");
    EXPECT_EQ(Stored("Display Inline Images"), std::nullopt);
    EXPECT_EQ(announced.size(), 0);
    EXPECT_FALSE(platform::WorkOffline());
    EXPECT_TRUE(Item("pmOptionsLoadImages")->isChecked());
}

TEST_F(EngineDisplayTest, ClosingTheWindowRemovesTheProgramsUserAgentTokens) {
    // The tokens are the names of the values, and their data is empty. Only "SV1" is not one of
    // the program's own.
    for (const char* name : {"SV1", "Brisklet 2.5", "AmbixBrowse"})
        ASSERT_TRUE(Store().setString(Hive::LocalMachine, kPostPlatform, name, ""));
    Open();
    // All three are still there while the window is open, so the removal checked below comes from
    // destroying it.
    EXPECT_EQ(Store().valueNames(Hive::LocalMachine, kPostPlatform).size(), 3);
    window_.reset();
    EXPECT_EQ(Store().valueNames(Hive::LocalMachine, kPostPlatform), QStringList{"SV1"});
}

}  // namespace
