/*
 * Drives the commands that save open tabs as view files, add to them, open, mail and organise
 * them, and the menu that lists them, all against scripted browser engines. A test arranges the
 * answers to the coming dialogs first and triggers the command afterwards, because a modal dialog
 * holds the trigger until it is answered. A view is a file whose [KeeperGroup] section has
 * name=address lines, with an asterisk before the address of a locked tab. Tabs of a view arrive
 * over several turns of the event loop, so tests wait for viewOpened or for the tab count before
 * they look at them. The last test covers the command that opens a typed address or a shortcut
 * file.
 */
#include "app/window_features.h"
#include "ui/main_window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTreeWidget>

#include <csignal>
#include <memory>

#include <sys/resource.h>

#include "core/folders.h"
#include "core/ini_document.h"
#include "platform/shell/recursive_watcher.h"
#include "support/failure_checks.h"
#include "support/modal_dialogs.h"
#include "support/test_env.h"
#include "tabs/tab_list_dialogs.h"
#include "views/keeper_group.h"
#include "views/organize_views_dialog.h"
#include "views/view_commands.h"
#include "widgets/commands.h"

using namespace mainwindowtest;

namespace {

using testsupport::WhenModal;

// What a file dialog showed before it was answered.
struct FileDialogSeen {
    // Counts the dialogs answered, so that a dialog which never came can be told from one that
    // showed empty fields.
    int shown = 0;
    QString objectName;
    QString title;
    QString directory;
    QStringList filters;
    // Starts at a value other than ExistingFile, so a check for that mode fails if no dialog was
    // seen.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
};

// Answers the next file dialog: types `typed` (relative to its folder, or a full path) and
// confirms, or cancels when `typed` is empty.
void AnswerFileDialog(const QString& typed, FileDialogSeen* seen = nullptr) {
    // The answer runs after this function has returned, so the text is copied into the lambda.
    // `seen` is kept as a plain pointer, and the caller's object has to live until the dialog has
    // been answered.
    WhenModal<QFileDialog>([typed, seen](QFileDialog* files) {
        if (seen) {
            ++seen->shown;
            seen->objectName = files->objectName();
            seen->title = files->windowTitle();
            seen->directory = files->directory().absolutePath();
            seen->filters = files->nameFilters();
            seen->mode = files->fileMode();
        }
        // Comes after the recording, so a cancelled dialog is noted in `seen` as well.
        if (typed.isEmpty()) {
            files->reject();
            return;
        }
        // This is the object name of the line edit inside Qt's own file dialog. A native dialog of
        // the platform would not have it.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(typed);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        // It goes through the same checks as the dialog's button, among them the overwrite
        // question.
        QMetaObject::invokeMethod(files, "accept");
    });
}

// Answers the tab selection list: records its lines, unticks the lines named in `untick`, then
// confirms (or cancels).
struct SelectionSeen {
    int shown = 0;
    QString caption;
    QStringList lines;
};
// `seen` has to outlive the dialog here too; the other arguments are copied.
void AnswerSelection(bool accept, const QStringList& untick = {}, SelectionSeen* seen = nullptr) {
    WhenModal<TFlagTabForm>([=](TFlagTabForm* form) {
        if (seen) {
            ++seen->shown;
            seen->caption = form->windowTitle();
            for (int i = 0; i < form->LineCount(); ++i) seen->lines << form->LineText(i);
        }
        // Lines are matched by their text, so two tabs with the same caption would both be
        // unticked. Lines not named keep the tick they came with. The recording above is done by
        // now and shows the list as the user first saw it.
        for (int i = 0; i < form->LineCount(); ++i) {
            if (untick.contains(form->LineText(i))) form->SetTicked(i, false);
        }
        (accept ? form->cmdOK : form->cmdCancel)->click();
    });
}

// Reads the file through the program's own view class and gives its entries as name=address lines
// in order. Tests that care about the exact bytes read the file themselves.
QStringList SectionLines(const QString& path) {
    const TKeeperGroup group(path);
    return group.Lines();
}

class ViewCommandsTest : public MainWindowFixture {
protected:
    // A window on the DMS whose user may be logged on.
    void OpenOnDms(bool logOn) {
        // The host is set before the window opens, as the home tab loads its address. The wait
        // lets that first page arrive before a test goes on.
        SetHost("dms.example");
        Open();
        QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example");
        // Logging on is signalled by the page itself, through a call from the home tab's engine.
        if (logOn) EngineOf(Home())->scriptExternalCall("UserLoggedOn");
        // Also confirms the logged-off case. A failure ends only this helper, and the calling test
        // carries on.
        ASSERT_EQ(window_->LoggedOn(), logOn);
    }
    TViewCommands* Views() const { return AppFeatures(*window_).Views(); }
    QString ViewsFolder() const { return GetViewsFolder(); }
    // The name is relative to the views folder, may contain a subfolder and has to bring its own
    // extension.
    QString ViewPath(const QString& name) const { return QDir(ViewsFolder()).filePath(name); }
    TBrowserTab* OpenTitled(const QString& url, const QString& title) {
        TBrowserTab* tab = OpenTab(url);
        // A null title leaves the tab's title alone, while an empty one is reported as a real
        // change to no title. The round trip test relies on that difference.
        if (tab && !title.isNull()) EngineOf(tab)->scriptTitleChange(title);
        return tab;
    }
    QAction* Action(const char* name) const {
        return window_->findChild<QAction*>(QString::fromLatin1(name));
    }
    // The Views menu as it shows: the items after the fixed ones.
    QList<QAction*> ViewItems() {
        QMenu* menu = Views()->ViewsMenu();
        // Emitting the signal lets the menu bring itself up to date as it would on opening,
        // without putting it on screen.
        emit menu->aboutToShow();
        return menu->actions().mid(TViewCommands::kFixedItems);
    }
    static QStringList Captions(const QList<QAction*>& items) {
        QStringList captions;
        for (const QAction* item : items) captions << item->text();
        return captions;
    }
    QStringList StickyNames() const {
        QStringList names;
        // Names come in the order of the strip, with an empty string for a tab that has none.
        for (TBrowserTab* tab : Tabs()->AllTabs()) names << tab->StickyName();
        return names;
    }
    bool WriteView(const QString& name, const QByteArray& body) {
        // An empty body gives a view that has its section but no entries.
        return WriteFile(ViewPath(name), "[KeeperGroup]\r\n" + body);
    }
};

// --- Choosing tabs -----------------------------------------------------------------------------

TEST_F(ViewCommandsTest, TheSelectionListLeavesOutTheHomeTabAndOnlyTickedTabsAreSaved) {
    // Not logged on here: saving a view does not need it, unlike opening one from the menu.
    OpenOnDms(false);
    OpenTitled("http://dms.example/a", "Stock");
    OpenTitled("http://dms.example/b", "Orders");
    TBrowserTab* named = OpenTitled("http://dms.example/c", "Parts");
    // The name given by the user wins over the page title, so this tab is listed and saved as "My
    // parts", not as "Parts".
    named->SetStickyName("My parts");

    SelectionSeen seen;
    // Both answers are set up before the trigger, in the order in which the dialogs appear: first
    // the list of tabs, then the file name.
    AnswerSelection(true, {"Orders"}, &seen);
    FileDialogSeen saveDialog;
    AnswerFileDialog("Chosen", &saveDialog);
    Action("pmAmbixGroupSaveAs2")->trigger();

    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.caption, "Select View Tabs");
    EXPECT_EQ(seen.lines, (QStringList{"Stock", "Orders", "My parts"}));
    EXPECT_EQ(saveDialog.shown, 1);
    EXPECT_EQ(saveDialog.objectName, "dlgSaveView");
    EXPECT_EQ(saveDialog.title, "Save as View");
    EXPECT_EQ(saveDialog.directory, QDir(ViewsFolder()).absolutePath());
    ASSERT_EQ(saveDialog.filters.size(), 1);
    EXPECT_TRUE(saveDialog.filters.first().startsWith("View Files (*.kgp)"));
    // "Chosen" was typed without an extension and got .kgp. The entry for "Orders" is missing
    // because its line was unticked.
    EXPECT_EQ(SectionLines(ViewPath("Chosen.kgp")),
              (QStringList{"Stock=http://dms.example/a", "My parts=http://dms.example/c"}));
    // Saving only marks the menu as outdated; it is brought up to date the next time it opens.
    EXPECT_TRUE(Views()->ViewsMenuStale());
}

TEST_F(ViewCommandsTest, WithOnlyTheHomeTabBothCommandsExplainAndSaveNothing) {
    OpenOnDms(true);
    for (const char* command : {"pmAmbixGroupSaveAs2", "pmAddToKeeperGroup"}) {
        SCOPED_TRACE(command);
        // Created anew for each command, so its count starts at zero and one means that this
        // command asked exactly once.
        ConfirmAnswerer answer(true, false);
        Action(command)->trigger();
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(answer.caption, "Brisklet");
        EXPECT_EQ(answer.text, loader_.GetText("MAIN", "NoTabsToAdd"));
        // After the message no further dialog may be open: neither the list of tabs nor a file
        // dialog follows.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(QDir(ViewsFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(ViewCommandsTest, CancellingAnyStepWritesNothing) {
    OpenOnDms(true);
    OpenTitled("http://dms.example/a", "Stock");
    // A view that already exists gives both adding and overwriting something to damage. Its bytes
    // are compared at the end.
    ASSERT_TRUE(WriteView("Old.kgp", "Kept=http://dms.example/kept\r\n"));
    const QByteArray before = testsupport::ReadFile(ViewPath("Old.kgp"));

    // The save command is cancelled at the list and then at the file name, and the add command
    // likewise. The overwrite question is the last step left.
    AnswerSelection(false);
    Action("pmAmbixGroupSaveAs2")->trigger();
    AnswerSelection(true);
    AnswerFileDialog(QString());
    Action("pmAmbixGroupSaveAs2")->trigger();
    AnswerSelection(false);
    Action("pmAddToKeeperGroup")->trigger();
    AnswerSelection(true);
    AnswerFileDialog(QString());
    Action("pmAddToKeeperGroup")->trigger();
    // The overwrite question answered No.
    AnswerSelection(true);
    WhenModal<QFileDialog>([this](QFileDialog* files) {
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("Old.kgp");
        // The answer has to be waiting before accept is called, because accept puts the question
        // and does not return until it has been answered.
        WhenModal<TfrmConfirm>([](TfrmConfirm* box) { box->cmdCancel->click(); });
        QMetaObject::invokeMethod(files, "accept");
    });
    Action("pmAmbixGroupSaveAs2")->trigger();

    // A single name in the folder also rules out a new file left by one of the cancelled saves.
    EXPECT_EQ(QDir(ViewsFolder()).entryList(QDir::Files), QStringList{"Old.kgp"});
    QFile after(ViewPath("Old.kgp"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

// --- The round trip ----------------------------------------------------------------------------

TEST_F(ViewCommandsTest, SavedTabsAddedTabsAndTheirNamesComeBackWhenTheViewIsReopened) {
    OpenOnDms(true);
    // The "=" separates name and address in the file, so it is dropped from the name. The blanks
    // on both sides stay, which gives "Price  10" with two spaces.
    OpenTitled("http://dms.example/price", "Price = 10");
    OpenTitled("http://dms.example/untitled", "");
    TBrowserTab* locked = OpenTitled("http://dms.example/locked", "Blank page");
    locked->SetLocked(true);
    OpenTitled("http://dms.example/s1", "Stock");
    // Names are compared without regard to case, so this one clashes with "Stock" and is written
    // as "STOCK (2)". Without the number two entries would share one key.
    OpenTitled("http://dms.example/s2", "STOCK");
    TBrowserTab* later = OpenTitled("http://dms.example/later", "Later");

    AnswerSelection(true, {"Later"});
    AnswerFileDialog("Round trip");
    Action("pmAmbixGroupSaveAs2")->trigger();
    const QString file = ViewPath("Round trip.kgp");
    EXPECT_EQ(
        SectionLines(file),
        (QStringList{"Price  10=http://dms.example/price", "blank2=http://dms.example/untitled",
                     "Blank page=*http://dms.example/locked", "Stock=http://dms.example/s1",
                     "STOCK (2)=http://dms.example/s2"}));

    // The tab menu's Add To appends the one tab under the menu.
    FileDialogSeen openDialog;
    AnswerFileDialog("Round trip.kgp", &openDialog);
    // Only a file dialog is prepared, because adding a single tab asks for no selection. The new
    // entry goes to the end, after the five saved ones.
    emit Tabs()->addToViewRequested(later);
    EXPECT_EQ(openDialog.objectName, TViewCommands::kOpenDialogName);
    EXPECT_EQ(openDialog.mode, QFileDialog::ExistingFile);
    EXPECT_EQ(openDialog.title, "Add to Views");
    EXPECT_EQ(openDialog.directory, QDir(ViewsFolder()).absolutePath());
    EXPECT_EQ(openDialog.filters, QStringList{"View Files (*.kgp)"});
    EXPECT_EQ(SectionLines(file).size(), 6);
    EXPECT_EQ(SectionLines(file).last(), "Later=http://dms.example/later");

    // Everything closed, then the view is chosen from the menu. Pages now load only when the
    // test says so, to see the lock arrive with the first page.
    window_->Tabs()->CloseAllTabs(false);
    // Only the home tab is left, so the tabs counted below can come from nowhere but the view.
    QTRY_COMPARE(Tabs()->Count(), 1);
    platform::ScopedEngineCreator slowPages([](QObject* parent) {
        auto* engine = new platform::ScriptedBrowser(parent);
        engine->setAutoLoad(false);
        return engine;
    });
    const QList<QAction*> items = ViewItems();
    ASSERT_EQ(Captions(items), QStringList{"Round trip"});
    items.first()->trigger();

    // The home tab and the six entries of the view.
    QTRY_COMPARE(Tabs()->Count(), 7);
    // The first empty name is the home tab's, the second belongs to the tab saved as "blank2".
    EXPECT_EQ(StickyNames(),
              (QStringList{"", "Price  10", "", "Blank page", "Stock", "STOCK (2)", "Later"}));
    TBrowserTab* reopened = Tabs()->TabAt(3);
    // The asterisk has been taken off the address before the engine gets it.
    EXPECT_EQ(EngineOf(reopened)->navigateCalls().value(0), "http://dms.example/locked");
    // The lock is only pending until the first page has arrived. The tab is not yet locked while
    // it loads, and the navigation reported below turns the pending lock into a real one.
    EXPECT_TRUE(reopened->LockOnLoad());
    EXPECT_FALSE(reopened->Locked());
    EngineOf(reopened)->scriptNavigate("http://dms.example/locked");
    EXPECT_TRUE(reopened->Locked());
    // Index 3 is the locked entry. No other tab may have picked up its pending lock.
    for (int i = 1; i < 7; ++i) {
        if (i != 3) {
            EXPECT_FALSE(Tabs()->TabAt(i)->LockOnLoad()) << i;
        }
    }
}

TEST_F(ViewCommandsTest, ViewsOpenAtTheEndOfTheStripAndTheSwitchIsPutBack) {
    OpenOnDms(true);
    TBrowserTab* a = OpenTitled("http://dms.example/a", "A");
    TBrowserTab* b = OpenTitled("http://dms.example/b", "B");
    Tabs()->ActivateTab(a);
    // With this switch off and a tab in the middle active, the new tabs can land behind B only
    // because opening a view asks for the end of the strip. The switch has to be off again
    // afterwards.
    Tabs()->Switches().OpenNewAtEnd = false;
    ASSERT_TRUE(WriteView("Two.kgp", "One=http://dms.example/1\r\nTwo=*http://dms.example/2\r\n"));
    QSignalSpy opened(Views(), &TViewCommands::viewOpened);

    Views()->OpenView(ViewPath("Two.kgp"), false);

    // The tabs come one per turn of the event loop.
    EXPECT_TRUE(Views()->IsOpeningView());
    // wait() counts only signals that arrive after it was called. That is enough here, since the
    // line above has shown that the opening is still under way.
    ASSERT_TRUE(opened.wait(5000));
    EXPECT_EQ(opened.count(), 1);
    ASSERT_EQ(Tabs()->Count(), 5);
    EXPECT_EQ(Tabs()->TabAt(1), a);
    EXPECT_EQ(Tabs()->TabAt(2), b);
    EXPECT_EQ(Urls().mid(3), (QStringList{"http://dms.example/1", "http://dms.example/2"}));
    EXPECT_TRUE(Tabs()->TabAt(4)->Locked());
    // All three states have to be back by the time viewOpened has been seen, otherwise tabs opened
    // later would be treated as part of the view.
    EXPECT_FALSE(Tabs()->Switches().OpenNewAtEnd);
    EXPECT_FALSE(Tabs()->OpeningView());
    EXPECT_FALSE(Views()->IsOpeningView());
}

TEST_F(ViewCommandsTest, AViewWithoutEntriesOrWithoutAFileOpensNothing) {
    OpenOnDms(true);
    OpenTitled("http://dms.example/a", "A");
    // Three ways to have no tabs: a file without the section, a section without entries, and no
    // file at all. Only the last gets a message of its own.
    ASSERT_TRUE(WriteFile(ViewPath("Other.kgp"), "[Other]\r\nx=http://dms.example/x\r\n"));
    ASSERT_TRUE(WriteView("Empty.kgp", ""));
    QSignalSpy opened(Views(), &TViewCommands::viewOpened);
    testsupport::ReportedFailures told;
    for (const char* name : {"Other.kgp", "Empty.kgp", "Missing.kgp"}) {
        // Tried with closing first as well, because the existing tabs may go only once the view is
        // known to have something to open.
        for (const bool closeFirst : {false, true}) {
            told.messages.clear();
            Views()->OpenView(ViewPath(QString::fromLatin1(name)), closeFirst);
            // The user is told why nothing opens.
            ASSERT_EQ(told.messages.size(), 1) << name;
            EXPECT_TRUE(told.messages.first().contains(
                QDir::toNativeSeparators(ViewPath(QString::fromLatin1(name)))));
            EXPECT_TRUE(told.messages.first().contains(loader_.GetText(
                "MAIN", QLatin1String(name) == QLatin1String("Missing.kgp") ? "FileMissing"
                                                                            : "ViewWithoutTabs")));
        }
    }
    // The home tab and A are still there after six attempts, three of which asked for the tabs to
    // be closed.
    EXPECT_EQ(Tabs()->Count(), 2);
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(ViewCommandsTest, CloseFirstClosesEveryOtherTabWithoutAskingAndReusesTheActiveTab) {
    OpenOnDms(true);
    // Switched on so that closing tabs in the usual way would ask. The count of answered questions
    // then shows that opening a view did not.
    Options().SetBool(TCVBoolOption::ConfirmCloseAll, true);
    // A QPointer turns null when its object is deleted, so the test can ask about tabs that are
    // gone without touching freed memory.
    QPointer<TBrowserTab> a = OpenTitled("http://dms.example/a", "A");
    QPointer<TBrowserTab> b = OpenTitled("http://dms.example/b", "B");
    ASSERT_TRUE(WriteView("Three.kgp",
                          "First=http://dms.example/1\r\nblank2=http://dms.example/2\r\n"
                          "Third=http://dms.example/3\r\n"));
    ConfirmAnswerer noQuestion(false, false);
    QSignalSpy opened(Views(), &TViewCommands::viewOpened);

    Views()->OpenView(ViewPath("Three.kgp"), true);

    // The signal may already have come during the call. wait() would then run out its time for
    // another one, so the count is looked at first.
    ASSERT_TRUE(opened.count() == 1 || opened.wait(5000));
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(noQuestion.answered, 0);
    // Three tabs for three entries, not four: the first entry went into the home tab, which was
    // kept, and only the other two needed new tabs.
    ASSERT_EQ(Tabs()->Count(), 3);
    EXPECT_EQ(Tabs()->TabAt(0), Home());
    EXPECT_EQ(Urls(), (QStringList{"http://dms.example/1", "http://dms.example/2",
                                   "http://dms.example/3"}));
    EXPECT_EQ(StickyNames(), (QStringList{"First", "", "Third"}));
}

// --- The logged-on gate ------------------------------------------------------------------------

TEST_F(ViewCommandsTest, TheMenuOpensViewsOnlyOnceLoggedOnWhileAHandedOverViewAlwaysOpens) {
    OpenOnDms(false);
    ASSERT_TRUE(WriteView("Daily.kgp", "Daily=http://dms.example/daily\r\n"));
    // Listing the views needs no logon. The gate is met only when an item is chosen.
    const QList<QAction*> items = ViewItems();
    ASSERT_EQ(Captions(items), QStringList{"Daily"});

    {
        // The braces end the answerer's life here, so it cannot answer a question raised by the
        // later steps.
        ConfirmAnswerer answer(true, false);
        items.first()->trigger();
        EXPECT_EQ(answer.answered, 1);
        EXPECT_EQ(answer.text, loader_.GetText("MAIN", "NotLoggedOn"));
        EXPECT_EQ(Tabs()->Count(), 1);
    }

    // Handed over by another program: no gate.
    QSignalSpy opened(Views(), &TViewCommands::viewOpened);
    window_->OpenHandedOver(ViewPath("Daily.kgp"), true);
    // The signal may have been sent before this line, so the count decides whether to wait at all.
    // It adds up over the test, hence 2 for the second opening below.
    ASSERT_TRUE(opened.count() == 1 || opened.wait(5000));
    ASSERT_EQ(Tabs()->Count(), 2);
    EXPECT_EQ(Tabs()->TabAt(1)->StickyName(), "Daily");

    EngineOf(Home())->scriptExternalCall("UserLoggedOn");
    ASSERT_TRUE(window_->LoggedOn());
    items.first()->trigger();
    ASSERT_TRUE(opened.count() == 2 || opened.wait(5000));
    // The same view opened twice gives two tabs. A tab already showing the address is not used
    // again.
    EXPECT_EQ(Tabs()->Count(), 3);
    EXPECT_EQ(Urls().last(), "http://dms.example/daily");
}

// --- The Views menu ----------------------------------------------------------------------------

TEST_F(ViewCommandsTest, TheViewsMenuListsFoldersThenViewsAndFillsFoldersWhenOpened) {
    // The names cover the order without regard to case, the "&" that a menu would take as a
    // shortcut mark, and an extension in capitals. Dot names and the text file have to stay out of
    // the menu.
    ASSERT_TRUE(WriteView("zeta.kgp", ""));
    ASSERT_TRUE(WriteView("b&b.kgp", ""));
    ASSERT_TRUE(WriteView("Alpha.KGP", ""));
    ASSERT_TRUE(WriteView(".hidden.kgp", ""));
    ASSERT_TRUE(WriteFile(ViewPath("notes.txt"), "x"));
    ASSERT_TRUE(WriteView("beta/inner.kgp", ""));
    ASSERT_TRUE(QDir().mkpath(ViewPath("Empty")));
    ASSERT_TRUE(QDir().mkpath(ViewPath(".secret")));
    ASSERT_TRUE(QDir().mkpath(ViewPath("R&D")));
    OpenOnDms(true);

    QMenu* menu = Views()->ViewsMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = ViewItems();
    QStringList fixed;
    for (QAction* item : menu->actions().mid(0, TViewCommands::kFixedItems))
        fixed << item->objectName();
    // The empty name at the end is the separator that parts the fixed items from the views.
    EXPECT_EQ(fixed,
              (QStringList{"pmAddToKeeperGroup", "pmAmbixGroupSaveAs2", "pmAmbixGroupsOrganize2",
                           "pmAmbixGroups", "pmMenuKeeperGroupsExpand", ""}));
    EXPECT_TRUE(menu->actions().at(TViewCommands::kFixedItems - 1)->isSeparator());
    // Folders come before views, each group sorted without regard to case. A doubled "&" makes the
    // menu show a single one.
    EXPECT_EQ(Captions(items), (QStringList{"beta", "Empty", "R&&D", "Alpha", "b&&b", "zeta"}));
    EXPECT_FALSE(Views()->ViewsMenuStale());

    // A view item's hint is its file.
    EXPECT_EQ(items.at(3)->statusTip(), QFileInfo(ViewPath("Alpha.KGP")).absoluteFilePath());
    EXPECT_EQ(items.at(3)->menu(), nullptr);

    // Folders carry one placeholder until they are opened.
    auto* beta = qobject_cast<TKeeperGroupMenuItem*>(items.at(0)->menu());
    auto* empty = qobject_cast<TKeeperGroupMenuItem*>(items.at(1)->menu());
    ASSERT_NE(beta, nullptr);
    ASSERT_NE(empty, nullptr);
    // The placeholder makes way for the real entries when the folder opens, so the size is still 1
    // afterwards although the entry is another.
    EXPECT_EQ(beta->actions().size(), 1);
    EXPECT_FALSE(beta->Loaded());
    emit beta->aboutToShow();
    emit empty->aboutToShow();
    EXPECT_EQ(Captions(beta->actions()), QStringList{"inner"});
    // An empty folder gets a disabled line instead of an empty popup, so there is nothing in it to
    // choose.
    EXPECT_EQ(Captions(empty->actions()), QStringList{"(Empty)"});
    EXPECT_FALSE(empty->actions().first()->isEnabled());
    // Opened again: nothing is added twice.
    emit beta->aboutToShow();
    EXPECT_EQ(beta->actions().size(), 1);

    // A view inside a folder opens from its item.
    beta->actions().first()->trigger();
    EXPECT_EQ(Tabs()->Count(), 1);  // the view has no entries
}

TEST_F(ViewCommandsTest, TheViewsMenuIsRebuiltOnlyAfterTheFolderChanged) {
    ASSERT_TRUE(WriteView("Daily.kgp", ""));
    OpenOnDms(true);
    const QList<QAction*> first = ViewItems();
    ASSERT_EQ(Captions(first), QStringList{"Daily"});
    // Not stale: the same items.
    EXPECT_EQ(ViewItems(), first);

    // Waiting for the watcher's signal makes sure that the change has been noticed. Asking for the
    // items straight after the write could still give the old menu.
    QSignalSpy changed(Views()->Watcher(), &platform::RecursiveWatcher::changed);
    ASSERT_TRUE(WriteView("Sub/Weekly.kgp", ""));
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(Views()->ViewsMenuStale());
    EXPECT_EQ(Captions(ViewItems()), (QStringList{"Sub", "Daily"}));

    // Deeper down counts too.
    changed.clear();
    ASSERT_TRUE(WriteView("Sub/Monthly.kgp", ""));
    // Clearing the spy does not matter to wait(), which looks for new signals only; this one has
    // to be about the file inside the subfolder.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(Views()->ViewsMenuStale());
    // The items are fetched anew, since a rebuild may have replaced those taken before, and the
    // submenu is filled only when it opens.
    const QList<QAction*> rebuilt = ViewItems();
    auto* sub = qobject_cast<TKeeperGroupMenuItem*>(rebuilt.first()->menu());
    ASSERT_NE(sub, nullptr);
    emit sub->aboutToShow();
    EXPECT_EQ(Captions(sub->actions()), (QStringList{"Monthly", "Weekly"}));
}

// --- Failures ----------------------------------------------------------------------------------

TEST_F(ViewCommandsTest, AViewThatCannotBeWrittenIsReportedAndTheOldFileKept) {
    OpenOnDms(true);
    // The address alone is longer than the 16 bytes allowed below, so no version of the file with
    // this entry can be written in full.
    TBrowserTab* tab =
        OpenTitled("http://dms.example/a-rather-long-address/to-exceed-the-limit", "Stock");
    const QByteArray old = "[KeeperGroup]\r\nKept=http://dms.example/kept\r\n";
    ASSERT_TRUE(WriteFile(ViewPath("Kept.kgp"), old));

    // As on a full disk: no file may grow past a few bytes while the view is saved.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    // Going over the limit normally ends the process with SIGXFSZ; with the signal ignored the
    // write just fails with an error. The limit holds for the whole process, so the old one is
    // kept here to be put back.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    QString text;
    // Set up before the file dialog's answer, though it is needed after it: the message comes
    // while the command is still running and would otherwise hold the test up.
    WhenModal<TfrmConfirm>([&text](TfrmConfirm* box) {
        text = box->Mmo->text();
        box->cmdOK->click();
    });
    WhenModal<QFileDialog>([&](QFileDialog* files) {
        // The dialog is up: from now on writes are cut short.
        const rlimit tight{16, saved.rlim_max};
        // Only the soft limit is lowered. The hard one stays as it was, because an ordinary
        // process could not raise it again.
        setrlimit(RLIMIT_FSIZE, &tight);
        files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText("Kept.kgp");
        QMetaObject::invokeMethod(files, "accept");
    });
    emit Tabs()->addToViewRequested(tab);
    // Both are put back before the first check, so that output of the test itself is not cut
    // short. The emit above returns only after both dialogs have been answered.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(text.contains("could not be saved")) << text.toStdString();
    EXPECT_TRUE(text.contains("Kept.kgp")) << text.toStdString();
    QFile file(ViewPath("Kept.kgp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Hidden files are listed too, so a half-written temporary file left beside the view would be
    // found.
    EXPECT_EQ(QDir(ViewsFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kept.kgp"});
}

// --- Mail and organise -------------------------------------------------------------------------

TEST_F(ViewCommandsTest, EachSendItemMailsTheChosenViewOnce) {
    OpenOnDms(true);
    ASSERT_TRUE(WriteView("Daily.kgp", "Daily=http://dms.example/daily\r\n"));
    QStringList mailed;
    // Takes the place of the real mailing and notes path and display name, so nothing leaves the
    // test.
    Views()->SetMailFile([&mailed](const QString& path, const QString& name) {
        mailed << QFileInfo(path).absoluteFilePath() + "|" + name;
    });
    // Wiring again (as after the tool bar was rebuilt) binds nothing twice.
    window_->Commands()->Rebind();

    for (const char* item : {"pmAmbixGroups", "mnuFileSendKeeperGroup", "pmMailSendKeeperGroup"}) {
        SCOPED_TRACE(item);
        mailed.clear();
        FileDialogSeen chooser;
        AnswerFileDialog("Daily.kgp", &chooser);
        Action(item)->trigger();
        // Titled after the command, unlike the dialog that saves a view.
        EXPECT_EQ(chooser.title, "Send View");
        // The list has to hold exactly one entry. An action bound twice by the second wiring would
        // mail twice or ask for a second file.
        EXPECT_EQ(mailed,
                  QStringList{QFileInfo(ViewPath("Daily.kgp")).absoluteFilePath() + "|Daily.kgp"});
        mailed.clear();
        // Cancelling the choice of a file has to end the command without a call to the mailer.
        AnswerFileDialog(QString());
        Action(item)->trigger();
        EXPECT_TRUE(mailed.isEmpty());
    }
}

TEST_F(ViewCommandsTest, OrganizeOpensTheDialogOnTheChosenView) {
    OpenOnDms(true);
    ASSERT_TRUE(
        WriteView("Daily.kgp", "News=http://dms.example/n\r\nblank2=*http://dms.example/b\r\n"));
    AnswerFileDialog("Daily.kgp");
    QStringList rows;
    QString fileName;
    // The lambda writes to the test's own variables. They are still alive then, because the
    // trigger below does not return until the dialog has been closed.
    WhenModal<TfrmKeeperGroup>([&](TfrmKeeperGroup* dialog) {
        fileName = dialog->FileName();
        for (int i = 0; i < dialog->lstSites->topLevelItemCount(); ++i)
            rows << dialog->lstSites->topLevelItem(i)->text(TfrmKeeperGroup::NameColumn);
        dialog->reject();
    });
    Action("pmAmbixGroupsOrganize2")->trigger();
    EXPECT_EQ(QFileInfo(fileName).absoluteFilePath(),
              QFileInfo(ViewPath("Daily.kgp")).absoluteFilePath());
    EXPECT_EQ(rows, (QStringList{"News", ""}));
}

// --- The Open dialog ---------------------------------------------------------------------------

TEST_F(ViewCommandsTest, TheOpenCommandOpensTheTypedAddressOrTheShortcutsAddress) {
    OpenOnDms(true);
    // The extension is in capitals, so a shortcut has to be recognised whatever its case.
    const QString shortcut = QDir(home_.path()).filePath("Parts.URL");
    ASSERT_TRUE(WriteFile(shortcut, "[InternetShortcut]\r\nURL=http://dms.example/parts\r\n"));
    struct Case {
        QString typed;
        bool newTab;
        QString expected;
    };
    // The second row types the path of the shortcut file and expects the address written in it.
    // The third loads into the active tab, so the number of tabs stays the same.
    const Case cases[] = {
        {"http://dms.example/typed", true, "http://dms.example/typed"},
        {shortcut, true, "http://dms.example/parts"},
        {"http://dms.example/here", false, "http://dms.example/here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const int before = Tabs()->Count();
        TBrowserTab* active = Tabs()->ActiveTab();
        // `c` is captured by reference, which holds because the dialog is answered before the
        // trigger below returns.
        WhenModal<TfrmOpen>([&c](TfrmOpen* dialog) {
            dialog->cboAddress->setEditText(c.typed);
            dialog->chkNewTab->setChecked(c.newTab);
            dialog->cmdOK->click();
        });
        Action("pmFileOpen")->trigger();
        EXPECT_EQ(Tabs()->Count(), before + (c.newTab ? 1 : 0));
        EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), c.expected);
        if (!c.newTab) {
            EXPECT_EQ(Tabs()->ActiveTab(), active);
        }
        // The choice in the dialog is stored as the new setting. Two rows store true and the last
        // one false, so the value has to follow the box.
        EXPECT_EQ(Options().GetBool(TCVBoolOption::OpenNewTab), c.newTab);
    }
}

}  // namespace
