// The Clean Up window reached from its Tools menu item, what each of its kinds removes, the ticks
// it remembers, and the clean-up that runs when the window closes.

#include "app/window_features.h"
#include "main_window_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>

#include <map>

#include "app/entry.h"
#include "core/url_cache.h"
#include "platform/engine/stored_data.h"
#include "privacy/cleanup.h"
#include "privacy/cleanup_dialog.h"
#include "support/hidden_menu_items.h"
#include "ui/closed_tabs.h"

using namespace mainwindowtest;

namespace {

// Runs the event loop for up to five seconds until the condition holds. ASSERT_TRUE returns from
// the enclosing function, so this fits only void functions, and in a helper it ends the helper
// alone. That is why the tests ask HasFatalFailure() after PutData().
#define WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << #cond

const QString kIconUrl = QStringLiteral("http://icons.example/favicon.ico");
const QString kSettingsKey = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

// The engine's data as a test sees it, and the moment the settings file held the settings the
// window writes when it closes, if the cookies were removed.
class WatchedStoredData : public platform::ScriptedStoredData {
public:
    // Removes the cookies first, then reads the hive from disk rather than through the store, so a
    // setting that has not reached the file yet does not count. Returns true whatever the base
    // class reports.
    bool ClearCookies() override {
        ScriptedStoredData::ClearCookies();
        const QString hive =
            platform::RegistryStore::instance().hiveFilePath(platform::Hive::CurrentUser);
        settingsWrittenBefore = testsupport::ReadFile(hive).contains("FullScreen");
        return true;
    }
    // Stays false when ClearCookies() is never called, and keeps its value between calls, so a
    // test that opens several windows must reset it before each close.
    bool settingsWrittenBefore = false;
};

// Adds to the main window fixture the steps the tests share: PutData() fills every kind, Tick()
// and CleanUp() drive the window, and Held() reads back what is left.
class CleanUpTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetHost("dms.example");
    }

    TfrmMain* OpenWindow() {
        TfrmMain* window = Open();
        // Waits for the home page of the host set in SetUp(). A timeout is a non-fatal failure, so
        // the window is returned even then.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return Home()->CurrentURL() == "http://dms.example"; }, 5000));
        return window;
    }

    // Tools > Clean Up, clicked as a person reaches it while the Tools button is hidden.
    TfrmCleanUp* OpenCleanUpFromMenu() {
        testsupport::ClickHiddenMenuItem(window_.get(), "mnuToolsCleanUp");
        // The pointer alone is not enough: the window must also be visible, as mouse clicks are
        // sent to it next. On a timeout the result is null, which callers must check before using
        // it.
        if (!QTest::qWaitFor(
                [&] {
                    return AppFeatures(*window_).CleanUpWindow() &&
                           AppFeatures(*window_).CleanUpWindow()->isVisible();
                },
                5000)) {
            ADD_FAILURE() << "Clean Up opened no window";
            return nullptr;
        }
        return AppFeatures(*window_).CleanUpWindow();
    }

    // Clicks a check box on its box, as a person does.
    static void Click(QCheckBox* box) {
        QStyleOptionButton option;
        option.initFrom(box);
        // The style says where the indicator lies. A check box can be wider than its box and
        // label, so the centre of the widget might not be a place that toggles it.
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
    }
    // Clicks the check boxes whose state differs from the wanted ticks.
    static void Tick(TfrmCleanUp* window, const QList<TCleanUpItem>& wanted) {
        // Goes over every kind, so the wanted list is the complete state and an empty list clears
        // all ticks. With everything but the cookies ticked, asking for {Cookies} clicks each box
        // once.
        for (TCleanUpItem item : kCleanUpItems) {
            QCheckBox* box = window->CheckBoxOf(item);
            if (box->isChecked() != wanted.contains(item)) Click(box);
            EXPECT_EQ(box->isChecked(), wanted.contains(item));
        }
    }
    // Clicks "Clean Up" and waits for the tasks to be done.
    static QList<TCleanUpItem> CleanUp(TfrmCleanUp* window) {
        // wait() returns true only for a signal that arrives while it waits, so this relies on
        // cleanUpDone coming after the click has been handled, not during it.
        QSignalSpy done(window, &TfrmCleanUp::cleanUpDone);
        QTest::mouseClick(window->btnCleanUp, Qt::LeftButton);
        // The empty list returned on a timeout looks the same as the one callers expect from a
        // good run. Only the failure added here tells the two apart.
        if (!done.wait(5000)) {
            ADD_FAILURE() << "the clean-up did not end";
            return {};
        }
        return done.first().first().value<QList<TCleanUpItem>>();
    }

    // Something of every kind: engine data, a typed address, a closed tab, a site icon kept on
    // disk and in the window.
    void PutData() {
        // The counts differ from each other and are set anew on each call. The test of closing the
        // window compares the cache and link counts with 3 and 4, so change them together.
        engineData_.cacheEntries = 3;
        engineData_.cookies = 2;
        engineData_.visitedLinks = 4;
        ASSERT_TRUE(platform::RegistryStore::instance().setString(
            platform::Hive::CurrentUser, kTypedUrlsKey, "url1", "http://typed.example/"));

        TBrowserTab* tab = OpenTab("http://closed.example/");
        EngineOf(tab)->scriptTitleChange("Closed");
        // The tab may outlive the call that closes it. The guarded pointer turns null once the tab
        // is destroyed, and only then is the list of closed tabs checked.
        QPointer<TBrowserTab> guarded(tab);
        Tabs()->CloseActiveTab();
        WAIT_FOR(!guarded);
        // Exactly one entry also means the list was empty before, so PutData() can be called once
        // per main window.
        ASSERT_EQ(window_->ClosedTabs()->Entries().size(), 1);

        QNetworkCacheMetaData meta;
        meta.setUrl(QUrl(kIconUrl));
        // prepare() gives a null device for metadata not marked for saving. The entry can be found
        // in the cache only after insert() has been given the device back.
        meta.setSaveToDisk(true);
        QNetworkDiskCache* disk = core::UrlCache::DiskCache();
        QIODevice* entry = disk->prepare(meta);
        ASSERT_NE(entry, nullptr);
        entry->write("icon bytes");
        disk->insert(entry);
        ASSERT_FALSE(core::GetCachedFileName(kIconUrl).isEmpty());
        window_->IconCache().Add(kIconUrl, 7);
    }

    // Which kinds still have data.
    std::map<TCleanUpItem, bool> Held() {
        // The Cache kind covers three stores: the icon on disk, the icon in the window and the
        // engine's cache. They must be filled or emptied together, so the checks below compare
        // them and one flag then stands for all three.
        const bool iconOnDisk = !core::GetCachedFileName(kIconUrl).isEmpty();
        const bool iconInWindow = window_->IconCache().Contains(kIconUrl);
        EXPECT_EQ(iconOnDisk, iconInWindow);
        EXPECT_EQ(iconOnDisk, engineData_.cacheEntries > 0);
        // The program's own page icon is no site's: it stays.
        EXPECT_TRUE(window_->IconCache().Contains(PageIconCache::kDefaultEntry));
        // Typed addresses are judged by the values under their key, not by the key, which still
        // exists after a clean-up.
        platform::RegistryStore& store = platform::RegistryStore::instance();
        return {
            {TCleanUpItem::Cache, iconOnDisk},
            {TCleanUpItem::History, engineData_.visitedLinks > 0},
            {TCleanUpItem::Cookies, engineData_.cookies > 0},
            {TCleanUpItem::TypedUrls,
             !store.valueNames(platform::Hive::CurrentUser, kTypedUrlsKey).isEmpty()},
            {TCleanUpItem::LastOpenSites, !window_->ClosedTabs()->Entries().isEmpty()},
        };
    }

    // Declared before installed_, which holds its address: members are destroyed in reverse order,
    // so the data outlives its installation.
    WatchedStoredData engineData_;
    platform::ScopedStoredData installed_{&engineData_};
};

TEST_F(CleanUpTest, EachKindRemovesItsOwnDataAndNothingElse) {
    for (TCleanUpItem item : kCleanUpItems) {
        SCOPED_TRACE(CleanUpItemKey(item).toStdString());
        // Each kind gets a new main window and new data, so what an earlier round removed cannot
        // hide a wrong removal in this one.
        OpenWindow();
        PutData();
        if (HasFatalFailure()) return;
        for (const auto& [kind, held] : Held()) EXPECT_TRUE(held);

        TfrmCleanUp* cleanUp = OpenCleanUpFromMenu();
        ASSERT_NE(cleanUp, nullptr);
        Tick(cleanUp, {item});
        EXPECT_TRUE(CleanUp(cleanUp).isEmpty());
        // For Cookies, for example, only the Cookies entry may be false and the other four must
        // still be true.
        for (const auto& [kind, held] : Held())
            EXPECT_EQ(held, kind != item) << CleanUpItemKey(kind).toStdString();
        EXPECT_EQ(cleanUp->lblStatus->text().toStdString(), "1 tasks completed successfully");
        // The typed-address key is made again, empty.
        EXPECT_TRUE(platform::RegistryStore::instance().keyExists(platform::Hive::CurrentUser,
                                                                  kTypedUrlsKey));
        QTest::mouseClick(cleanUp->btnClose, Qt::LeftButton);
        WAIT_FOR(!AppFeatures(*window_).CleanUpWindow());
        window_.reset();
    }
}

TEST_F(CleanUpTest, TheWindowOffersTheKindsSaysFilesAreDeletedAndRemembersTheTicks) {
    OpenWindow();
    PutData();
    if (HasFatalFailure()) return;
    TfrmCleanUp* cleanUp = OpenCleanUpFromMenu();
    ASSERT_NE(cleanUp, nullptr);
    EXPECT_EQ(cleanUp->windowTitle(), "Clean Up");
    QStringList names;
    // The comparison covers the order of the boxes as well as their texts, and includes the box
    // for closing the window, which is no kind of data.
    for (QCheckBox* box : cleanUp->findChildren<QCheckBox*>()) names << box->text();
    EXPECT_EQ(names,
              (QStringList{"Temporary Internet Files", "History", "Cookies", "Typed Urls",
                           "Last Open Sites", "Close this dialog box when clean up completes"}));
    // No deletion methods are offered: the window says what it does.
    for (QWidget* w : cleanUp->findChildren<QWidget*>()) {
        // A widget without a text property yields an invalid value, which becomes an empty string
        // and passes.
        EXPECT_FALSE(w->property("text").toString().contains("Pass"))
            << w->objectName().toStdString();
    }
    EXPECT_TRUE(
        cleanUp->findChild<QLabel*>("lblDeleteNote")->text().startsWith("The items are deleted."));
    // Ticked at first: everything but the cookies.
    for (TCleanUpItem item : kCleanUpItems)
        EXPECT_EQ(cleanUp->CheckBoxOf(item)->isChecked(), item != TCleanUpItem::Cookies);
    EXPECT_FALSE(cleanUp->chkCloseOnDone->isChecked());

    // Nothing ticked: the user is asked to choose and nothing is removed or remembered.
    Tick(cleanUp, {});
    // Clicked directly, because CleanUp() would add a failure if no cleanUpDone signal followed.
    QTest::mouseClick(cleanUp->btnCleanUp, Qt::LeftButton);
    EXPECT_EQ(cleanUp->lblStatus->text().toStdString(),
              "Please select at least one item to be cleaned");
    // A report of several lines is shown whole: the window grows to it.
    const int heightBefore = cleanUp->height();
    cleanUp->lblStatus->setText(QStringLiteral("1 tasks completed successfully\n") +
                                QStringLiteral("Could not be cleaned up: Cookies, History, ") +
                                QStringLiteral("Temporary Internet Files, Typed Urls\n") +
                                QStringLiteral("The rest goes when the program closes."));
    // The layout is recalculated in the event loop, so the label's height is polled until it
    // reaches what its wrapped text needs at its present width.
    QTRY_VERIFY(cleanUp->lblStatus->height() >=
                cleanUp->lblStatus->heightForWidth(cleanUp->lblStatus->width()));
    EXPECT_GT(cleanUp->height(), heightBefore);
    EXPECT_TRUE(cleanUp->rect().contains(cleanUp->lblStatus->geometry()));
    for (const auto& [kind, held] : Held()) EXPECT_TRUE(held);
    // The same value is read with both defaults. A stored true would fail the first check and a
    // stored false the second, so passing both shows that nothing was stored.
    EXPECT_FALSE(Options().ReadBoolValue("CleanUpCache", false));
    EXPECT_TRUE(Options().ReadBoolValue("CleanUpCache", true));

    // Two kinds and "close when done": the window goes once they are removed.
    Tick(cleanUp, {TCleanUpItem::Cookies, TCleanUpItem::TypedUrls});
    Click(cleanUp->chkCloseOnDone);
    // The window destroys itself after this clean-up, so the plain pointer must not be used once
    // CleanUp() has returned.
    QPointer<TfrmCleanUp> guarded(cleanUp);
    EXPECT_TRUE(CleanUp(cleanUp).isEmpty());
    WAIT_FOR(!guarded);
    const std::map<TCleanUpItem, bool> held = Held();
    EXPECT_FALSE(held.at(TCleanUpItem::Cookies));
    EXPECT_FALSE(held.at(TCleanUpItem::TypedUrls));
    EXPECT_TRUE(held.at(TCleanUpItem::Cache));

    // The ticks come back, in this run and the next.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) {
            window_.reset();
            OpenWindow();
        }
        TfrmCleanUp* again = OpenCleanUpFromMenu();
        ASSERT_NE(again, nullptr);
        for (TCleanUpItem item : kCleanUpItems) {
            EXPECT_EQ(again->CheckBoxOf(item)->isChecked(),
                      item == TCleanUpItem::Cookies || item == TCleanUpItem::TypedUrls)
                << CleanUpItemKey(item).toStdString();
        }
        EXPECT_TRUE(again->chkCloseOnDone->isChecked());
        QTest::mouseClick(again->btnClose, Qt::LeftButton);
        // Without this wait the next run could find the window that is still closing and take it
        // for the new one.
        WAIT_FOR(!AppFeatures(*window_).CleanUpWindow());
    }
}

TEST_F(CleanUpTest, ClosingTheWindowRunsTheRememberedCleanUpUnlessTheSessionEnds) {
    struct Case {
        const char* name;
        bool cleanOnClose;
        bool sessionEnds;
        bool cleaned;
    };
    const Case cases[] = {
        {"on", true, false, true},
        {"on, session ends", true, true, false},
        {"off", false, false, false},
    };
    TCleanUpChoice choice;
    choice.Items = {TCleanUpItem::Cookies, TCleanUpItem::TypedUrls};
    // The choice is stored once, without the Clean Up window, and holds for all three cases. Only
    // CleanOnClose and the ending session vary.
    ASSERT_TRUE(choice.Remember(Options()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Options().SetBool(TCVBoolOption::CleanOnClose, c.cleanOnClose);
        OpenWindow();
        PutData();
        if (HasFatalFailure()) return;
        engineData_.settingsWrittenBefore = false;
        window_->SetEndingSession(c.sessionEnds);
        QSignalSpy closed(window_.get(), &TfrmMain::closed);
        ClickMenuItem(window_->findChild<QAction*>("mnuExit"));
        ASSERT_TRUE(closed.wait(5000));
        // The results are read after the window is destroyed, so anything it does on its way out
        // is included.
        window_.reset();
        // Compared both ways: where no clean-up is due, the cookies must still be there.
        EXPECT_EQ(engineData_.cookies == 0, c.cleaned);
        EXPECT_EQ(platform::RegistryStore::instance()
                      .valueNames(platform::Hive::CurrentUser, kTypedUrlsKey)
                      .isEmpty(),
                  c.cleaned);
        // Only what was ticked.
        EXPECT_EQ(engineData_.cacheEntries, 3);
        EXPECT_EQ(engineData_.visitedLinks, 4);
        // After the settings the window writes as it goes.
        EXPECT_EQ(engineData_.settingsWrittenBefore, c.cleaned);
    }
}

// What the engine's data saw when the cookies went: whether a main window existed yet.
class StartupStoredData : public platform::ScriptedStoredData {
public:
    // Looks for a main window among the top-level widgets at each removal. Once set, the flag
    // stays set, so one removal that came too late is enough to fail the test.
    bool ClearCookies() override {
        ScriptedStoredData::ClearCookies();
        ++cookieRemovals;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TfrmMain*>(w)) windowBeforeRemoval = true;
        return true;
    }
    int cookieRemovals = 0;
    bool windowBeforeRemoval = false;
};

TEST(CleanUpStartup, CleanOpensTheWindowAtStartAndCleanoCleansBeforeTheWindowExists) {
    struct Case {
        const char* arg;
        bool windowShown;
        bool cleaned;
    };
    // Both options work with one dash or two. "--cleanup" begins with "--clean" but must do
    // neither, so the argument has to match as a whole.
    const Case cases[] = {
        {"--clean", true, false}, {"-clean", true, false},     {"--cleano", false, true},
        {"-cleano", false, true}, {"--cleanup", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        testsupport::ScopedTestHome home;
        QTemporaryDir programFolder;
        platform::RegistryStore::resetInstance();
        platform::SetProgramFolderForTesting(programFolder.path());
        ASSERT_TRUE(WriteFile(programFolder.filePath("brisk.ini"), "[MAIN]\nHost=dms.example\n"));
        platform::ScopedEngineCreator engines(
            [](QObject* parent) { return new platform::ScriptedBrowser(parent); });
        StartupStoredData data;
        data.cookies = 2;
        platform::ScopedStoredData installed(&data);
        {
            TCVOptions options;
            // The driver closes the main window with nobody there to answer a question, so the
            // shutdown confirmation is turned off.
            options.SetBool(TCVBoolOption::ConfirmShutdown, false);
            TCleanUpChoice choice;
            choice.Items = {TCleanUpItem::Cookies};
            ASSERT_TRUE(choice.Remember(options));
        }

        bool cleanUpShown = false;
        bool ended = false;
        // RunBrisklet() returns only when the program ends, so a timer running in its event loop
        // has to inspect the main window and close it.
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* main = qobject_cast<TfrmMain*>(w);
                // Later ticks may still find the closing window. Skipping them once ended is set
                // keeps the first reading of cleanUpShown and avoids a second close.
                if (!main || !main->isVisible() || ended) continue;
                // The start-up window, if any, is opened as the main window comes up.
                cleanUpShown = AppFeatures(*main).CleanUpWindow() &&
                               AppFeatures(*main).CleanUpWindow()->isVisible();
                ended = true;
                main->close();
            }
        });
        driver.start(10);
        EXPECT_EQ(RunBrisklet({c.arg}), 0);
        driver.stop();
        // Shows that a main window did appear. Otherwise a false cleanUpShown would prove nothing.
        EXPECT_TRUE(ended);
        EXPECT_EQ(cleanUpShown, c.windowShown);
        EXPECT_EQ(data.cookieRemovals, c.cleaned ? 1 : 0);
        EXPECT_EQ(data.cookies, c.cleaned ? 0 : 2);
        EXPECT_FALSE(data.windowBeforeRemoval);
        // Undone in every round, since the program folder is a temporary directory that is deleted
        // at the end of the round.
        platform::SetProgramFolderForTesting(QString());
        platform::RegistryStore::resetInstance();
    }
}

}  // namespace
