/*
 * Runs a real TfrmMain on the scripted engine and checks it from outside, from the first-run host
 * question through log-on, closing, downloads, stored settings, blocking and menus. A test stores
 * the host and the options it depends on before Open(), then scripts page events on EngineOf(tab)
 * and reads the result from tabs, bars, options and signals. Code that raises a modal box may not
 * return until the box is closed, so the object that answers it has to be alive before that call.
 * The settings store belongs to the fixture and outlives the window, so what is written at exit
 * can be read after window_.reset(). URL blocking is held outside the window, in free functions,
 * and a test that turns it on turns it off again.
 */
#include "ui/main_window_fixture.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include "blocking/block_list_dialog.h"
#include "blocking/popup_policy.h"
#include "blocking/url_blocker.h"
#include "core/ini_document.h"
#include "platform/engine/downloads.h"
#include "platform/engine/engine_version.h"
#include "ui/bars/bars.h"
#include "ui/bars/cool_bar.h"
#include "ui/bars/top_panel.h"
#include "ui/dms_host.h"
#include "ui/downloads.h"
#include "widgets/image_lists.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>

#include <functional>

using namespace mainwindowtest;

namespace {

// Adds access to the host question. That dialog does not block: Open() returns while it is still
// up, so it is looked up among the window's children instead of being answered by a timer.
class MainWindowTest : public MainWindowFixture {
protected:
    // Gives null when the window has no dialog of that name, so callers check the result before
    // using it.
    QInputDialog* HostDialog() const {
        return window_->findChild<QInputDialog*>(QString::fromLatin1(TfrmMain::kHostDialogName));
    }
    // The ASSERT leaves this helper and not the test that called it; after a failure here the
    // caller runs on with the question unanswered.
    void AnswerHost(const QString& answer) {
        QInputDialog* dialog = HostDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->setTextValue(answer);
        dialog->accept();
    }
};

TEST_F(MainWindowTest, FirstRunAsksForTheHostOnceWritesItAndOpensIt) {
    struct Case {
        QString answer;
        QString url;
    };
    const Case cases[] = {
        {"10.1.2.3", "http://10.1.2.3"},
        {"  dms.example:8080 ", "http://dms.example:8080"},
        {"https://secure.example", "https://secure.example"},
    };
    for (const Case& c : cases) {
        // The case before has written its answer to this file; with a host stored there the next
        // window would not ask.
        QFile::remove(programFolder_.filePath("brisk.ini"));
        Open();
        ASSERT_NE(HostDialog(), nullptr) << c.answer.toStdString();
        // Counts input dialogs of whatever name, so a second question under another name would
        // show up too.
        EXPECT_EQ(window_->findChildren<QInputDialog*>().size(), 1);
        EXPECT_EQ(HostDialog()->windowTitle(), "Brisklet");
        EXPECT_EQ(HostDialog()->labelText(), "DMS server name or IP address:");
        // The home tab stays blank while the question is open.
        ASSERT_EQ(Tabs()->Count(), 1);
        EXPECT_TRUE(Home()->IsHomeTab());
        EXPECT_EQ(Home()->CurrentURL(), "about:blank");

        AnswerHost(c.answer);
        EXPECT_EQ(
            core::IniDocument::fromFile(programFolder_.filePath("brisk.ini")).value("MAIN", "Host"),
            c.answer.trimmed());
        QTRY_COMPARE(Home()->CurrentURL(), c.url);
        EXPECT_EQ(window_->DmsHost(), c.answer.trimmed());
        window_.reset();
    }
}

TEST_F(MainWindowTest, AnEmptyOrCancelledAnswerLeavesTheHomeTabBlankAndWritesNothing) {
    // Neither pass writes the file, which is why the second window counts as a first run again
    // without any clean-up.
    for (const bool cancel : {false, true}) {
        Open();
        ASSERT_NE(HostDialog(), nullptr);
        if (cancel) {
            HostDialog()->reject();
        } else {
            AnswerHost("   ");
        }
        // Gives a navigation that was queued by the answer time to run; checked at once, a blank
        // address would prove nothing.
        QTest::qWait(20);
        EXPECT_EQ(Home()->CurrentURL(), "about:blank");
        EXPECT_FALSE(QFile::exists(programFolder_.filePath("brisk.ini")));
        window_.reset();
    }
}

TEST_F(MainWindowTest, AProgramFolderThatCannotBeWrittenKeepsTheHostInTheUserFile) {
    // This folder does not exist below the temporary one, so the ini file cannot be created in it.
    // TearDown resets the program folder.
    platform::SetProgramFolderForTesting(programFolder_.filePath("missing/bin"));
    EXPECT_EQ(dmshost::ReadHost(), "");
    EXPECT_EQ(dmshost::WritableFilePath(), dmshost::UserFilePath());
    // Success is reported although the program folder was of no use, because the user file took
    // the value. The outer spaces are dropped on the way: " new.example " reads back as
    // "new.example".
    EXPECT_TRUE(dmshost::WriteHost(" new.example "));
    EXPECT_EQ(dmshost::ReadHost(), "new.example");
    EXPECT_EQ(core::IniDocument::fromFile(dmshost::UserFilePath()).value("MAIN", "Host"),
              "new.example");
}

TEST_F(MainWindowTest, ChangingTheHostWithThreeTabsLeavesOnlyTheHomeTabOnTheNewHost) {
    SetHost("old.example");
    Open();
    QTRY_COMPARE(Home()->CurrentURL(), "http://old.example");
    OpenTab("http://other.example/a");
    OpenTab("http://other.example/b");
    ASSERT_EQ(Tabs()->Count(), 3);

    // The trigger returns with the question still open, which lets the next line answer it.
    window_->findChild<QAction*>("pmChangeDMS")->trigger();
    AnswerHost("new.example");
    // Closing the two other tabs and loading the new host may both need the event loop, so each is
    // waited for.
    QTRY_COMPARE(Tabs()->Count(), 1);
    QTRY_COMPARE(Home()->CurrentURL(), "http://new.example");
    EXPECT_EQ(Tabs()->ActiveTab(), Home());
    EXPECT_EQ(dmshost::ReadHost(), "new.example");
}

TEST_F(MainWindowTest, TheDmsPageLogsOnAndItsLogOffClosesEveryOtherTab) {
    SetHost("dms.example");
    Open();
    QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example");
    EXPECT_FALSE(window_->LoggedOn());

    // Another site cannot claim the log-on.
    TBrowserTab* stranger = OpenTab("http://evil.example/");
    // The call name is the one the home tab uses with success below, apart from its case, so the
    // refusal comes from the page's site and not from an unknown name.
    EngineOf(stranger)->scriptExternalCall("userloggedon");
    EXPECT_FALSE(window_->LoggedOn());

    // Names are matched without regard to case: the mixed spelling here and the lower-case
    // "userloggedoff" below both work.
    EngineOf(Home())->scriptExternalCall("UserLoggedOn");
    EXPECT_TRUE(window_->LoggedOn());
    EXPECT_TRUE(window_->CheckLoggedOn());
    OpenTab("http://dms.example/stock");
    ASSERT_EQ(Tabs()->Count(), 3);

    EngineOf(Home())->scriptExternalCall("userloggedoff");
    EXPECT_FALSE(window_->LoggedOn());
    QTRY_COMPARE(Tabs()->Count(), 1);
    EXPECT_EQ(Tabs()->AllTabs().first(), Home());

    // Logged off: a view or favorite only gets the notice.
    ConfirmAnswerer answer(true, false);
    // The notice is modal and this call returns after it has been answered, so the counter can be
    // compared without waiting.
    EXPECT_FALSE(window_->CheckLoggedOn());
    EXPECT_EQ(answer.answered, 1);
    EXPECT_EQ(answer.caption, "Brisklet");
    EXPECT_EQ(answer.text,
              "You may not open Views or Favorites until you have logged on to the DMS server.");
}

TEST_F(MainWindowTest, TheShutdownQuestionAndItsCheckBox) {
    SetHost("dms.example");
    // The fixture's SetUp switches this question off, so it is turned on again before the window
    // opens.
    Options().SetBool(TCVBoolOption::ConfirmShutdown, true);
    Open();
    OpenTab("http://dms.example/a");
    OpenTab("http://dms.example/b");
    QSignalSpy closed(window_.get(), &TfrmMain::closed);

    {
        // "No" with "Don't ask me again" ticked: everything stays, the question is switched off.
        ConfirmAnswerer answer(false, true);
        window_->close();
        QTRY_COMPARE(answer.answered, 1);
        EXPECT_EQ(answer.caption, "Close Brisklet");
        EXPECT_EQ(answer.title, "Close Brisklet?");
        EXPECT_TRUE(answer.checkShown);
        // The answer alone does not mean the attempt is over; the window's state is compared once
        // the closing run has ended.
        QTRY_VERIFY(!window_->IsClosingRunning());
        EXPECT_TRUE(window_->isVisible());
        EXPECT_EQ(Tabs()->Count(), 3);
        EXPECT_TRUE(closed.isEmpty());
        // The tick is stored even though the answer was "No": the check box and the button work
        // independently.
        EXPECT_FALSE(Options().GetBool(TCVBoolOption::ConfirmShutdown));
    }
    {
        // Not asked again: the tabs close and the window goes.
        ConfirmAnswerer answer(true, false);
        window_->close();
        QTRY_COMPARE(closed.size(), 1);
        EXPECT_EQ(answer.answered, 0);
        EXPECT_FALSE(window_->isVisible());
        // A closed window is hidden but still exists with its home tab; the object itself goes
        // when window_ is reset.
        EXPECT_EQ(Tabs()->Count(), 1);
    }
}

TEST_F(MainWindowTest, APageThatRefusesToUnloadKeepsTheWindowOpen) {
    SetHost("dms.example");
    Open();
    TBrowserTab* page = OpenTab("http://dms.example/form");
    // The scripted page now answers "stay" when it is asked to unload.
    EngineOf(page)->setUnloadAnswer(false);
    QSignalSpy closed(window_.get(), &TfrmMain::closed);

    window_->close();
    QTRY_VERIFY(!window_->IsClosingRunning());
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(window_->isVisible());
    // A refused close has to take back the shutting-down state as well, or the window would stay
    // open while still counting as on its way out.
    EXPECT_FALSE(window_->IsShuttingDown());
    EXPECT_EQ(Tabs()->Count(), 2);

    // The home tab's page may refuse too; the other page stays with it although it agreed.
    EngineOf(page)->setUnloadAnswer(true);
    EngineOf(Home())->setUnloadAnswer(false);
    window_->close();
    QTRY_VERIFY(!window_->IsClosingRunning());
    EXPECT_TRUE(closed.isEmpty());
    // Both tabs are still there, so a page's consent does not close its tab while another page can
    // still refuse.
    EXPECT_EQ(Tabs()->Count(), 2);

    EngineOf(Home())->setUnloadAnswer(true);
    window_->close();
    QTRY_COMPARE(closed.size(), 1);
}

// File > Exit asks every page, a tab hidden from Close All too, before any tab closes: one page
// that stays keeps every tab and the window; when all agree the window goes and no page is
// asked twice.
TEST_F(MainWindowTest, ExitAsksEveryPageBeforeAnyTabCloses) {
    SetHost("dms.example");
    Open();
    // Guarded pointers, since these tabs may be deleted when the window finally closes.
    QPointer<TBrowserTab> first = OpenTab("http://dms.example/first");
    QPointer<TBrowserTab> second = OpenTab("http://dms.example/second");
    QPointer<TBrowserTab> kept = OpenTab("http://dms.example/kept");
    // Being left out of Close All must not exempt this tab from the question asked at exit.
    kept->SetHideFromCloseAll(true);
    const QList<TBrowserTab*> all = {Home(), first, second, kept};
    EngineOf(second)->setUnloadAnswer(false);
    QSignalSpy closed(window_.get(), &TfrmMain::closed);
    QAction* exit = window_->Bars()->action("mnuExit");

    ClickMenuItem(exit);
    // Waits for the run to start and then for it to end. The second wait alone would pass at once
    // if the click had not yet started anything.
    QTRY_VERIFY(window_->IsClosingRunning());
    QTRY_VERIFY(!window_->IsClosingRunning());
    QTest::qWait(20);
    EXPECT_TRUE(closed.isEmpty());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(Tabs()->AllTabs(), all);
    // The tab whose page refused is brought to the front, so the user sees what held up the exit.
    EXPECT_EQ(Tabs()->ActiveTab(), second.data());
    // From the last tab to the first, up to the page that stayed.
    QList<int> asked;
    for (TBrowserTab* tab : all) asked << EngineOf(tab)->closeRequestCount();
    // In the order home, first, second, kept: kept is asked and agrees, second refuses, and first
    // and home are not reached, which gives 0, 0, 1, 1.
    EXPECT_EQ(asked, (QList<int>{0, 0, 1, 1}));

    // The pages' answers, counted while the tabs live.
    QList<int> answers(all.size(), 0);
    for (int i = 0; i < all.size(); ++i)
        QObject::connect(all[i], &TBrowserTab::LeaveAnswered, window_.get(),
                         [&answers, i] { ++answers[i]; });
    EngineOf(second)->setUnloadAnswer(true);
    ClickMenuItem(exit);
    QTRY_COMPARE(closed.size(), 1);
    EXPECT_FALSE(window_->isVisible());
    // The counters were connected after the failed attempt, so they hold the second run alone: one
    // answer from each of the four pages, including those asked before.
    EXPECT_EQ(answers, (QList<int>{1, 1, 1, 1}));
}

TEST_F(MainWindowTest, ARunningDownloadIsAskedAboutBeforeClosing) {
    SetHost("dms.example");
    Options().SetBool(TCVBoolOption::ConfirmShutdown, true);
    Open();
    QTemporaryDir dir;
    auto* download = new platform::ScriptedDownload("http://dms.example/report.pdf", "report.pdf",
                                                    dir.filePath("partial"));
    // The manager works on this object from here on and may delete it; the guard turns null
    // instead of dangling.
    QPointer<platform::ScriptedDownload> guard(download);
    window_->Downloads()->Add(download);
    EXPECT_EQ(window_->Downloads()->activeCount(), 1);
    QSignalSpy closed(window_.get(), &TfrmMain::closed);

    {
        // Presses Cancel, so the download goes on and the window stays for the second half of the
        // test.
        ConfirmAnswerer answer(false, false);
        window_->close();
        QTRY_COMPARE(answer.answered, 1);
        // The download question replaces the shutdown question.
        EXPECT_EQ(answer.caption, "Downloads in Progress");
        // There is no "don't ask again" here, unlike the shutdown question, so this warning cannot
        // be switched off from its own box.
        EXPECT_FALSE(answer.checkShown);
        QTRY_VERIFY(!window_->IsClosingRunning());
        EXPECT_TRUE(closed.isEmpty());
    }

    // Saved where the user says once it is complete.
    auto* dialog = window_->findChild<QFileDialog*>(DownloadManager::kSaveDialogName);
    ASSERT_NE(dialog, nullptr);
    const QString target = dir.filePath("saved.pdf");
    QSignalSpy finished(window_->Downloads(), &DownloadManager::downloadFinished);
    dialog->selectFile(target);
    // QFileDialog declares accept() protected while QDialog has it public. The cast gets past the
    // access check, and the virtual call still runs QFileDialog's version.
    static_cast<QDialog*>(dialog)->accept();
    // Here the place is chosen first and the data completes afterwards, the reverse of the order
    // in the next test. The save is done within this call, so the signal is compared without
    // waiting.
    guard->scriptComplete("%PDF-1.4 test");
    ASSERT_EQ(finished.size(), 1);
    // The signal carries the final path and then whether the save succeeded.
    EXPECT_EQ(finished.at(0).at(0).toString(), target);
    EXPECT_TRUE(finished.at(0).at(1).toBool());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "%PDF-1.4 test");
    // The content has moved to the chosen place; no partial copy stays behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("partial")));
    EXPECT_EQ(window_->Downloads()->activeCount(), 0);
}

// A download is asked about until it has its place: while it arrives, and once complete while
// its save dialog still waits; when it is saved the window closes without the question.
TEST_F(MainWindowTest, ADownloadIsAskedAboutUntilItIsSaved) {
    SetHost("dms.example");
    // With the shutdown question off, a box that appears can be put down to the download.
    Options().SetBool(TCVBoolOption::ConfirmShutdown, false);
    Open();
    QTemporaryDir dir;
    auto* download = new platform::ScriptedDownload("http://dms.example/list.csv", "list.csv",
                                                    dir.filePath("partial"));
    QPointer<platform::ScriptedDownload> guard(download);
    window_->Downloads()->Add(download);
    QPointer<QFileDialog> dialog =
        window_->findChild<QFileDialog*>(DownloadManager::kSaveDialogName);
    ASSERT_NE(dialog, nullptr);
    QSignalSpy closed(window_.get(), &TfrmMain::closed);

    struct Stage {
        const char* what;
        std::function<void()> reach;
        bool asked;
    };
    // The stages build on one another with the same download and window, so their order matters:
    // the data arrives, then a place is chosen, and after that the window really closes.
    const Stage stages[] = {
        {"arriving", [] {}, true},
        {"complete, its place not chosen yet", [&] { guard->scriptComplete("a;b"); }, true},
        {"saved",
         [&] {
             dialog->selectFile(dir.filePath("list.csv"));
             static_cast<QDialog*>(dialog.data())->accept();
         },
         false},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        stage.reach();
        EXPECT_EQ(window_->FindDownloadDialog(), stage.asked);
        // Answers Cancel where a question is due, which keeps the window for the next stage. If
        // the saved stage asked by mistake, the window would stay open and the wait for closed
        // would fail.
        ConfirmAnswerer answer(false, false);
        window_->close();
        if (stage.asked) {
            QTRY_COMPARE(answer.answered, 1);
            EXPECT_EQ(answer.caption, "Downloads in Progress");
            QTRY_VERIFY(!window_->IsClosingRunning());
            EXPECT_TRUE(closed.isEmpty());
            EXPECT_TRUE(window_->isVisible());
        } else {
            QTRY_COMPARE(closed.size(), 1);
            EXPECT_EQ(answer.answered, 0);
        }
    }
    EXPECT_EQ(testsupport::ReadFile(dir.filePath("list.csv")), QByteArray("a;b"));
}

TEST_F(MainWindowTest, ARefusedDownloadStopsAndLeavesNothing) {
    SetHost("dms.example");
    Open();
    QTemporaryDir dir;
    auto* download = new platform::ScriptedDownload("http://dms.example/a.zip", "a.zip",
                                                    dir.filePath("partial"));
    QPointer<platform::ScriptedDownload> guard(download);
    window_->Downloads()->Add(download);
    QSignalSpy finished(window_->Downloads(), &DownloadManager::downloadFinished);
    // Rejecting the save dialog refuses the download; the finished signal comes before reject()
    // returns.
    window_->findChild<QFileDialog*>(DownloadManager::kSaveDialogName)->reject();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(1).toBool());
    EXPECT_EQ(window_->Downloads()->count(), 0);
    // The download is off the manager's list, but its object still exists at this point, so its
    // cancel count can be read.
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->cancelCount(), 1);
}

TEST_F(MainWindowTest, SettingsAreWrittenAtExitMaximisedOrNot) {
    SetHost("dms.example");
    struct Case {
        bool maximised;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        // Set anew for each case, because the case before has written its own place and switches
        // at exit.
        Options().SetInt(TCVIntOption::Left, 11);
        Options().SetInt(TCVIntOption::Top, 12);
        Options().SetInt(TCVIntOption::Width, 700);
        Options().SetInt(TCVIntOption::Height, 500);
        // These three switches are set to the opposite of what is expected after the run, so the
        // checks at the end cannot pass on values that were simply left alone.
        Options().SetBool(TCVBoolOption::BoldActiveTab, false);
        Options().SetBool(TCVBoolOption::OpenNewAtEnd, true);
        Options().SetBool(TCVBoolOption::FullScreen, true);
        Open();
        EXPECT_EQ(window_->pos(), QPoint(11, 12));
        EXPECT_EQ(window_->size(), QSize(700, 500));
        if (c.maximised) {
            // The stored place must stay the normal one, 11, 12 at 700 by 500, and not become the
            // size of the filled screen; only the Maximized switch records the state.
            window_->showMaximized();
        } else {
            // A place left of the primary screen is a real place on another screen.
            window_->move(-300, 40);
            window_->resize(640, 480);
        }
        // Destroying the window is enough to write the settings; close() is not called here.
        window_.reset();

        EXPECT_EQ(Options().GetBool(TCVBoolOption::Maximized), c.maximised);
        if (c.maximised) {
            EXPECT_EQ(Options().GetInt(TCVIntOption::Left), 11);
            EXPECT_EQ(Options().GetInt(TCVIntOption::Top), 12);
            EXPECT_EQ(Options().GetInt(TCVIntOption::Width), 700);
            EXPECT_EQ(Options().GetInt(TCVIntOption::Height), 500);
        } else {
            EXPECT_EQ(Options().GetInt(TCVIntOption::Left), -300);
            EXPECT_EQ(Options().GetInt(TCVIntOption::Top), 40);
            EXPECT_EQ(Options().GetInt(TCVIntOption::Width), 640);
            EXPECT_EQ(Options().GetInt(TCVIntOption::Height), 480);
        }
        // The switches every run starts with are what is written back.
        EXPECT_TRUE(Options().GetBool(TCVBoolOption::BoldActiveTab));
        EXPECT_FALSE(Options().GetBool(TCVBoolOption::OpenNewAtEnd));
        EXPECT_TRUE(Options().GetBool(TCVBoolOption::OpenNewInForeground));
        EXPECT_FALSE(Options().GetBool(TCVBoolOption::FullScreen));
        EXPECT_FALSE(Options().GetBool(TCVBoolOption::UsePopupKeeper));
        EXPECT_TRUE(Options().GetBool(TCVBoolOption::ViewStatusBar));
        Options().SetBool(TCVBoolOption::Maximized, false);
    }
}

TEST_F(MainWindowTest, BlockedCountsAreAddedToTheStoredOnesOnce) {
    SetHost("dms.example");
    Options().SetInt(TCVIntOption::PopupBlockCount, 5);
    Options().SetInt(TCVIntOption::BlockCount, 7);
    // With the notice off, no box comes up that the test would have to answer.
    Options().SetBool(TCVBoolOption::PopupKeeperNotify, false);
    Open();
    window_->Popups()->NotePopupBlocked("http://pop.example/a");
    window_->Popups()->NotePopupBlocked("http://pop.example/b");
    SetUrlBlockList({"blocked.example/"});
    SetUrlBlockingOn(true);
    // The counter belongs to the process and not to the window, so whatever it already holds is
    // allowed for in the sum.
    const qint32 before = GetUrlsBlockedThisRun();
    EXPECT_TRUE(BlockUrlRequest("http://blocked.example/ad.gif"));
    // The switch and the list are process-wide too and would otherwise act on later tests.
    SetUrlBlockingOn(false);
    SetUrlBlockList({});
    window_.reset();
    // Two popups on top of the stored five make 7.
    EXPECT_EQ(Options().GetInt(TCVIntOption::PopupBlockCount), 7);
    // One blocked request is added: with a counter that stood at 0 before, 7 becomes 8.
    EXPECT_EQ(Options().GetInt(TCVIntOption::BlockCount), 7 + before + 1);
    // Adding the count to the store also clears it, so the next window cannot add the same
    // requests again.
    EXPECT_EQ(GetUrlsBlockedThisRun(), 0);
}

TEST_F(MainWindowTest, WindowsAPageWasRefusedAreCountedAsBlockedPopups) {
    SetHost("dms.example");
    Options().SetBool(TCVBoolOption::PopupKeeperNotify, false);
    Open();
    platform::ScriptedBrowser* engine = EngineOf(Home());
    // Refused by the program, one at a time, and by the engine itself, several at a time.
    engine->scriptNavigate("http://foreign.example/");
    // No engine comes back for the refused window, so the page gets nothing to load into.
    EXPECT_EQ(engine->scriptNewWindow("http://foreign.example/ad",
                                      platform::NewWindowRequest::Kind::Tab, false),
              nullptr);
    engine->scriptUnrequestedWindowsRefused(499);
    // One refusal by the program and 499 reported by the engine in a single call make 500.
    EXPECT_EQ(window_->Popups()->PopupsBlockedThisRun(), 500);
    // This refusal makes no tab at all, unlike a popup refused by the list, which leaves a hidden
    // tab for a short while.
    EXPECT_EQ(Tabs()->Count(), 1);
}

TEST_F(MainWindowTest, CaptionTrimAboutAndTheReducedCommandSet) {
    SetHost("dms.example");
    Open();
    EngineOf(Home())->scriptTitleChange("Dashboard");
    EXPECT_EQ(window_->windowTitle(), "Dashboard - Brisklet");

    EXPECT_TRUE(window_->TrimTimer()->isActive());
    // In milliseconds, so every five minutes.
    EXPECT_EQ(window_->TrimTimer()->interval(), 300000);

    for (const char* name : {"pmTabHome", "pmTabLocked", "pmHideFromCloseAll", "pmAddTo"}) {
        QAction* item = Tabs()->TabMenu()->findChild<QAction*>(name);
        // The items exist but are hidden; code that looks them up by name still finds them.
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->isVisible()) << name;
    }
    // Two active actions with the same key are ambiguous to Qt and neither is triggered, so the
    // key is left to the window's own menu.
    EXPECT_TRUE(Tabs()->TabMenu()->findChild<QAction*>("pmTabRefresh")->shortcut().isEmpty());
    EXPECT_TRUE(window_->findChild<QAction*>("pmChangeDMS")->isVisible());

    // Set on the class while the window is already open, so the About box has to read the version
    // when it is shown.
    TfrmMain::SetEngineVersion("102.0");
    ConfirmAnswerer answer(true, false);
    window_->ShowAbout();
    EXPECT_EQ(answer.caption, "Brisklet");
    EXPECT_TRUE(answer.text.contains("Browser engine version: 102.0 ["))
        << answer.text.toStdString();
}

TEST_F(MainWindowTest, TheBarsAreTheWindowsMenusAndStatusBar) {
    SetHost("dms.example");
    Options().SetBool(TCVBoolOption::ViewToolbar, false);
    Open();
    TBars* bars = window_->Bars();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(window_->menuWidget(), bars->TopPanel());
    EXPECT_EQ(window_->statusBar(), bars->StatusBar());
    EXPECT_TRUE(bars->Locked());  // the first show locked the bars
    // Each command exists once, so wiring by name reaches the item the user sees.
    for (const char* name : {"pmFileClose", "pmViewStop", "pmChangeDMS", "pmHelpAbout", "tbBack"})
        EXPECT_EQ(window_->findChildren<QAction*>(name).size(), 1) << name;
    // The stored toolbar switch is the View menu's mark, and the band follows it.
    EXPECT_FALSE(bars->action("pmViewToolbar")->isChecked());
    EXPECT_TRUE(bars->FindBand("Tool")->isHidden());

    EngineOf(Home())->scriptStatusText("Loading the dashboard");
    EXPECT_EQ(bars->StatusBar()->StatusText(TStatusBar::TextPanel), "Loading the dashboard");
    // 30 of 60 is shown as 50%.
    EngineOf(Home())->scriptProgress(30, 60);
    EXPECT_EQ(bars->StatusBar()->StatusText(TStatusBar::ProgressPanel), "50%");

    // The logo takes the user back to the home tab.
    TBrowserTab* other = OpenTab("http://other.example/");
    ASSERT_EQ(Tabs()->ActiveTab(), other);
    emit bars->logoClicked();
    EXPECT_EQ(Tabs()->ActiveTab(), Home());

    // The close button closes the active tab, once.
    OpenTab("http://third.example/");
    ASSERT_EQ(Tabs()->Count(), 3);
    bars->FindToolButton("tbClose")->defaultAction()->trigger();
    QTRY_COMPARE(Tabs()->Count(), 2);
    // Lets a second close that might still be queued run, so that the list below proves one click
    // closed one tab.
    QCoreApplication::processEvents();
    EXPECT_EQ(Urls(), QStringList({"http://dms.example", "http://other.example/"}));

    window_.reset();
    EXPECT_FALSE(Options().GetBool(TCVBoolOption::ViewToolbar));
}

TEST_F(MainWindowTest, MenuKeysAreNotSharedWithTheTabMenu) {
    SetHost("dms.example");
    Open();
    window_->activateWindow();
    // Qt delivers shortcuts to the active window, so the key presses below would do nothing
    // without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    OpenTab("http://other.example/");
    ASSERT_EQ(Tabs()->Count(), 2);

    // The spy sits on the window's action. If the tab menu had the same key, Qt would report an
    // ambiguous shortcut and this count would stay 0.
    QSignalSpy stop(window_->findChild<QAction*>("pmViewStop"), &QAction::triggered);
    QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(stop.count(), 1);

    QSignalSpy close(window_->findChild<QAction*>("pmFileClose"), &QAction::triggered);
    QTest::keyClick(window_->windowHandle(), Qt::Key_W, Qt::ControlModifier);
    // Ctrl is let go, so later tests do not see it held (a held Ctrl lets popups through).
    QTest::keyRelease(window_->windowHandle(), Qt::Key_Control);
    ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    EXPECT_EQ(close.count(), 1);
    QTRY_COMPARE(Tabs()->Count(), 1);
    EXPECT_EQ(Tabs()->ActiveTab(), Home());
}

TEST_F(MainWindowTest, TheAboutBoxNamesTheEnginesVersion) {
    // The Chromium version inside the engine: four numbers.
    const QString version = platform::EngineVersion();
    // Anchored at both ends, so a version with a suffix or a fifth number fails.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(version).hasMatch())
        << version.toStdString();
    SetHost("dms.example");
    Open();
    TfrmMain::SetEngineVersion(version);
    ConfirmAnswerer answer(true, false);
    window_->ShowAbout();
    EXPECT_EQ(answer.answered, 1);
    EXPECT_TRUE(answer.text.contains("Browser engine version: " + version + " ["))
        << answer.text.toStdString();
}

TEST_F(MainWindowTest, AListedPopupIsRefusedCountedNoticedAndSwept) {
    SetHost("dms.example");
    Options().SetBool(TCVBoolOption::PopupKeeperNotify, true);
    Open();
    PopupPolicy* popups = window_->Popups();
    ASSERT_TRUE(popups->AddToPopupList("pop.example/"));
    popups->ReloadPopupList();
    popups->SetPopupListBlocking(true);
    const TStatusPanel* flag = window_->Bars()->StatusBar()->PanelAt(TStatusBar::PopupPanel);

    ConfirmAnswerer notice(true, true);  // ticks "don't show again"
    EngineOf(Home())->scriptNewWindow("http://POP.example/ad?x=1");
    EXPECT_EQ(popups->PopupsBlockedThisRun(), 1);
    EXPECT_EQ(flag->ImageIndex(), ZoneImage::PopupBlocked);
    // The refused tab is never shown.
    ASSERT_EQ(Tabs()->Count(), 2);
    // Takes whichever of the two tabs is not home, so the test does not depend on where the
    // refused one was inserted.
    TBrowserTab* refused = Tabs()->TabAt(1) == Home() ? Tabs()->TabAt(0) : Tabs()->TabAt(1);
    EXPECT_TRUE(refused->Discarded());
    EXPECT_FALSE(refused->TabVisible());

    // The notice comes later, from the event loop; the checks above therefore see the refused tab
    // before any box is up.
    QTRY_COMPARE_WITH_TIMEOUT(notice.answered, 1, 2000);
    EXPECT_EQ(notice.caption, "PopupKeeper");
    EXPECT_EQ(notice.title, "PopupKeeper closed the following URL:");
    EXPECT_TRUE(notice.text.contains("http://pop.example/ad?x=1")) << notice.text.toStdString();
    EXPECT_TRUE(notice.checkShown);
    // The tick switches off both the running policy and the stored option.
    EXPECT_FALSE(popups->PopupNotifyOn());
    EXPECT_FALSE(Options().GetBool(TCVBoolOption::PopupKeeperNotify));

    // The picture goes after a second, the tab about two seconds after the refusal.
    QTRY_COMPARE_WITH_TIMEOUT(flag->ImageIndex(), -1, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(Tabs()->Count(), 1, 5000);
    EXPECT_EQ(Tabs()->TabAt(0), Home());

    // An address not on the list opens as a visible tab.
    EngineOf(Home())->scriptNewWindow("http://fine.example/");
    ASSERT_EQ(Tabs()->Count(), 2);
    for (TBrowserTab* tab : Tabs()->AllTabs()) EXPECT_TRUE(tab->TabVisible());
    EXPECT_EQ(popups->PopupsBlockedThisRun(), 1);

    // Ctrl held while the page asks lets a listed popup open.
    QTest::keyPress(window_->windowHandle(), Qt::Key_Control, Qt::ControlModifier);
    EngineOf(Home())->scriptNewWindow("http://pop.example/again");
    QTest::keyRelease(window_->windowHandle(), Qt::Key_Control);
    // A Ctrl key still held would let later popups through, so the test stops here if the release
    // did not take.
    ASSERT_EQ(QGuiApplication::queryKeyboardModifiers(), Qt::NoModifier);
    ASSERT_EQ(Tabs()->Count(), 3);
    for (TBrowserTab* tab : Tabs()->AllTabs()) EXPECT_TRUE(tab->TabVisible());
    EXPECT_EQ(popups->PopupsBlockedThisRun(), 1);

    window_.reset();
    EXPECT_EQ(Options().GetInt(TCVIntOption::PopupBlockCount), 1);
    // The list blocking turned on during the run is what gets stored as this option; without that
    // the exit test above reads it back as false.
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::UsePopupKeeper));
}

TEST_F(MainWindowTest, TheToolsMenuOpensBothBlockLists) {
    SetHost("dms.example");
    Options().SetBool(TCVBoolOption::PopupKeeperNotify, false);
    Open();
    PopupPolicy* popups = window_->Popups();
    // Gives the run a count of one, which must move to the stored total when the dialog opens.
    popups->NotePopupBlocked("http://pop.example/");
    ASSERT_FALSE(popups->IsPopupListLoaded());

    // Answers the next list dialog with OK after ticking its switch; records its mode.
    const auto answerList = [](int* mode) {
        // Allocated on the heap because this lambda returns before the dialog exists. The timer
        // removes itself after one dialog, with deleteLater() since it is then inside its own
        // timeout handler.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [timer, mode] {
            auto* dialog = qobject_cast<TfrmBlockList*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            *mode = dialog->mode();
            dialog->chkUse->setChecked(true);
            dialog->cmdOK->click();
            timer->deleteLater();
        });
        timer->start(5);
    };

    int mode = -1;
    answerList(&mode);
    // The dialog is modal, so this returns after the timer has pressed OK and mode is filled in;
    // it stays -1 if no list dialog was answered.
    window_->findChild<QAction*>("mnuToolsPopupKeeper")->trigger();
    EXPECT_EQ(mode, TfrmBlockList::PopupMode);
    // The run's count went to the stored total as the dialog opened; OK loaded the list.
    EXPECT_EQ(Options().GetInt(TCVIntOption::PopupBlockCount), 1);
    EXPECT_EQ(popups->PopupsBlockedThisRun(), 0);
    EXPECT_TRUE(popups->IsPopupListLoaded());
    EXPECT_TRUE(popups->PopupListBlocking());

    mode = -1;
    answerList(&mode);
    window_->findChild<QAction*>("mnuToolsUrlBlocking")->trigger();
    EXPECT_EQ(mode, TfrmBlockList::UrlMode);
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::UseUrlBlocking));
    EXPECT_TRUE(UrlBlockingOn());
    // The dialog has turned on the process-wide switch, which is put back for later tests.
    SetUrlBlockingOn(false);
}

TEST_F(MainWindowTest, AddToPopupKeeperStoresTheAddressLowerCasedAndClosesTheTab) {
    SetHost("dms.example");
    Open();
    TBrowserTab* tab = OpenTab("http://Pop.example/ad.asp?id=7");
    ASSERT_EQ(Tabs()->Count(), 2);

    struct Case {
        bool accept;
        int tabsAfter;
    };
    // The refusal goes first because it leaves the tab open for the second case; accepting closes
    // it.
    for (const Case c : {Case{false, 2}, Case{true, 1}}) {
        QString proposed;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // Checks the object name as well as the type, so another input dialog would not be
            // answered by mistake.
            if (!box || box->objectName() != TfrmMain::kPopupUrlDialogName) return;
            answer.stop();
            proposed = box->textValue();
            c.accept ? box->accept() : box->reject();
        });
        answer.start(5);
        // Returns once the question is answered, so the proposed text can be compared right after
        // it.
        emit Tabs()->addToPopupListRequested(tab);
        EXPECT_EQ(proposed.toLower(), "http://pop.example/ad.asp");
        // The list is loaded afterwards whatever the answer.
        EXPECT_TRUE(window_->Popups()->IsPopupListLoaded());
        QTRY_COMPARE(Tabs()->Count(), c.tabsAfter);
    }
    EXPECT_TRUE(window_->Popups()->PopupList().contains("http://pop.example/ad.asp"));
}

}  // namespace
