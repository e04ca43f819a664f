/*
 * Drives menu commands of the main window with real mouse clicks and checks their effect on the
 * home address, the stored options and the desktop. A test stores a host or options, opens the
 * window, clicks through ClickMenuItem and then looks at the tabs, the settings or the desktop's
 * records. Resetting window_ stands for leaving the program: what is written at exit can be read
 * only after that, and the next Open is a new run on the same settings.
 */
#include "ui/main_window_fixture.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include "core/folders.h"
#include "core/ini_document.h"
#include "platform/system/default_browser.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "unit/desktop_sandbox.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QUrl>

using namespace mainwindowtest;

namespace {

// The main window on a desktop of the test's own: what it would start or open is recorded.
class MainWindowCommandsTest : public MainWindowFixture {
protected:
    QAction* Item(const char* name) const { return window_->findChild<QAction*>(name); }
    QMenu* Menu(const char* name) const { return window_->Bars()->menu(name); }

    // Shows `menu` as its button would and clicks its item `name` with the mouse.
    void ClickMenuItem(QMenu* menu, const char* name) {
        // The checks make sure that the click can land: the item exists, is in this very menu, is
        // enabled and has a place on screen. The name is printed with most failures because the
        // callers click several items.
        ASSERT_NE(menu, nullptr);
        QAction* item = Item(name);
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(menu->actions().contains(item)) << name;
        // A menu from RightClickMenuBar is already open and must not be opened again.
        if (!menu->isVisible()) menu->popup(window_->mapToGlobal(QPoint(20, 20)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        const QRect where = menu->actionGeometry(item);
        ASSERT_TRUE(where.isValid() && item->isVisible() && item->isEnabled()) << name;
        QTest::mouseClick(menu, Qt::LeftButton, {}, where.center());
        // Waits for the menu to close, so that the next click does not meet a popup that is still
        // open.
        QTRY_VERIFY(!menu->isVisible());
    }
    // A right click on the menu bar: its customise menu comes up.
    QMenu* RightClickMenuBar() {
        QMenu* customize = Menu("pmCustomize");
        TButtonRow* menuBar = window_->Bars()->MenuBar();
        const QPoint spot(menuBar->width() - 3, menuBar->height() / 2);
        QTest::mouseClick(menuBar, Qt::RightButton, {}, spot);
        if (!customize->isVisible()) {
            // Platforms that raise the context menu on release only: the event itself.
            QContextMenuEvent event(QContextMenuEvent::Mouse, spot, menuBar->mapToGlobal(spot));
            QApplication::sendEvent(menuBar, &event);
        }
        // ASSERT returns from its function without a value, so it cannot be used in one that
        // returns a menu; EXPECT records the failure and goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(customize));
        return customize;
    }

    // As a member it is constructed before SetUp runs, so the test's desktop is in place before
    // any window opens.
    desktoptest::DesktopSandbox desktop_;
};

TEST_F(MainWindowCommandsTest, AHostWrittenWithItsSchemeIsUsedAsWritten) {
    struct Case {
        QString stored;
        QString opened;
    };
    const Case cases[] = {
        {"http://dms.example:8080", "http://dms.example:8080"},
        {"HTTP://dms.example/app", "HTTP://dms.example/app"},
        {"https://secure.example", "https://secure.example"},
        {"dms.example", "http://dms.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        SetHost(c.stored);
        Open();
        QTRY_COMPARE(Home()->CurrentURL(), c.opened);
        // The window is closed so that the next Open starts with the host stored for the next
        // case.
        window_.reset();
    }
    // Typed at the host question the same way.
    SetHost("old.example");
    Open();
    ClickMenuItem(Menu("pmFile"), "pmChangeDMS");
    // The question does not block: the click returns while the box is open, and the box is then
    // found in the window by its name.
    auto* box = window_->findChild<QInputDialog*>(TfrmMain::kHostDialogName);
    ASSERT_NE(box, nullptr);
    box->setTextValue("http://new.example:81");
    box->accept();
    QTRY_COMPARE(Home()->CurrentURL(), "http://new.example:81");
}

TEST_F(MainWindowCommandsTest, ChangeDmsServerOffersTheServerInUse) {
    SetHost("dms.example:8080");
    Open();
    QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example:8080");
    ClickMenuItem(Menu("pmFile"), "pmChangeDMS");
    auto* box = window_->findChild<QInputDialog*>(TfrmMain::kHostDialogName);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->textValue(), "dms.example:8080");
    // Kept as it is, the answer changes nothing of the server.
    box->accept();
    QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example:8080");
    EXPECT_EQ(
        core::IniDocument::fromFile(programFolder_.filePath("brisk.ini")).value("MAIN", "Host"),
        "dms.example:8080");
}

TEST_F(MainWindowCommandsTest, AServerTheAdministratorLockedIsNotAskedForAgain) {
    SetHost("own.example");
    // The user's own file is kept byte for byte, to show at the end that the locked host was not
    // written into it.
    const QByteArray own = testsupport::ReadFile(programFolder_.filePath("brisk.ini"));
    // The system folder of the desktop the test runs on.
    ASSERT_TRUE(testsupport::WriteFile(
        qEnvironmentVariable("XDG_CONFIG_DIRS") + "/Marrowby/brisk/brisk.ini",
        "[MAIN]\nHost=dms.dealer.example\n[Locked]\nHost=1\n"));
    // Returns a bool instead of asserting, so that each use can add the address actually reached
    // to its failure message.
    const auto homeUrlBecomes = [this](const QString& url) {
        return QTest::qWaitFor([&] { return Home()->CurrentURL() == url; }, 5000);
    };
    Open();
    ASSERT_TRUE(homeUrlBecomes("http://dms.dealer.example")) << Home()->CurrentURL().toStdString();
    // The home tab is first led elsewhere; otherwise its being on the administrator's server
    // afterwards would not show that the command did anything.
    Home()->NavigateTab("http://elsewhere.example/");
    ASSERT_TRUE(homeUrlBecomes("http://elsewhere.example/")) << Home()->CurrentURL().toStdString();

    // The command takes the home tab back to the administrator's server, without a question.
    ClickMenuItem(Menu("pmFile"), "pmChangeDMS");
    // A missing box alone could mean that the command did nothing, so the address is checked as
    // well.
    EXPECT_EQ(window_->findChild<QInputDialog*>(TfrmMain::kHostDialogName), nullptr);
    EXPECT_TRUE(homeUrlBecomes("http://dms.dealer.example")) << Home()->CurrentURL().toStdString();
    EXPECT_EQ(window_->DmsHost(), "dms.dealer.example");
    EXPECT_EQ(testsupport::ReadFile(programFolder_.filePath("brisk.ini")), own);
}

TEST_F(MainWindowCommandsTest, BarMarksChangedWhileRunningAreWrittenAtExit) {
    SetHost("dms.example");
    // The three options start as on, off, off. One click on each turns them into off, on, on, so
    // switching is tried in both directions.
    Options().SetBool(TCVBoolOption::ViewToolbar, true);
    Options().SetBool(TCVBoolOption::ViewAddressBar, false);
    Options().SetBool(TCVBoolOption::ViewLinksBar, false);
    Open();
    // Every bar toggle of the customise menu, clicked once.
    for (const char* item : {"pmCustomizeToolbar", "pmCustomizeAddressBar", "pmCustomizeLinksBar"})
        ClickMenuItem(RightClickMenuBar(), item);
    // The clicks were on the pmCustomize items, while the marks are read from the pmView ones:
    // both sets have to show the same state.
    EXPECT_FALSE(Item("pmViewToolbar")->isChecked());
    EXPECT_TRUE(Item("pmViewAddressBar")->isChecked());
    EXPECT_TRUE(Item("pmViewLinksBar")->isChecked());
    window_.reset();
    EXPECT_FALSE(Options().GetBool(TCVBoolOption::ViewToolbar));
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::ViewAddressBar));
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::ViewLinksBar));
    // The status bar was not clicked, so its option has to come through the exit unchanged.
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::ViewStatusBar));

    // The next run starts with them, and what changes then is written again.
    Open();
    EXPECT_FALSE(Item("pmViewToolbar")->isChecked());
    EXPECT_TRUE(Item("pmViewAddressBar")->isChecked());
    EXPECT_TRUE(Item("pmViewLinksBar")->isChecked());
    // Just the tool bar is switched back in the second run. The other two have to be written again
    // as they were loaded.
    ClickMenuItem(RightClickMenuBar(), "pmCustomizeToolbar");
    window_.reset();
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::ViewToolbar));
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::ViewAddressBar));
    EXPECT_TRUE(Options().GetBool(TCVBoolOption::ViewLinksBar));
}

TEST_F(MainWindowCommandsTest, ExploreDataFolderOpensTheDataFolderOnTheDesktop) {
    SetHost("dms.example");
    Open();
    // The edition hides the item; shown again, it works.
    Item("mnuExploreDataFolder")->setVisible(true);
    ClickMenuItem(Menu("pmFile"), "mnuExploreDataFolder");
    ASSERT_EQ(desktop_.opened.size(), 1);
    // The folder goes to the desktop's opener as a file address. The empty list of started
    // programs shows that no file manager is run directly.
    EXPECT_EQ(desktop_.opened.first(), QUrl::fromLocalFile(GetDataFolder()));
    EXPECT_TRUE(QFileInfo(desktop_.opened.first().toLocalFile()).isDir());
    EXPECT_TRUE(desktop_.started.isEmpty());
}

// "nextnewexternal" followed by a new window: the page goes to another browser, never back to
// this program.
TEST_F(MainWindowCommandsTest, ExternalWindowsGoToAnotherBrowserOrTheUserIsTold) {
    using desktoptest::DesktopSandbox;
    using desktoptest::Started;
    // This program is registered as a browser as well, so a search for another browser comes
    // across it and has to pass it over.
    ASSERT_TRUE(DesktopSandbox::WriteApp(desktop_.userApplications(), "brisklet.desktop",
                                         "Brisklet", "brisklet %u",
                                         "x-scheme-handler/http;x-scheme-handler/https;"));
    ASSERT_TRUE(DesktopSandbox::WriteApp(desktop_.userApplications(), "oldbrowser.desktop", "Old",
                                         "oldbrowser --new-window %u",
                                         "x-scheme-handler/http;x-scheme-handler/https;"));
    const QString mimeApps = desktop_.userConfig() + "/mimeapps.list";
    // Sets one default for both http and https, so that the two schemes cannot disagree within a
    // case.
    const auto defaultsTo = [&](const QByteArray& id) {
        return DesktopSandbox::WriteText(mimeApps,
                                         "[Default Applications]\n"
                                         "x-scheme-handler/http=" +
                                             id + ";\nx-scheme-handler/https=" + id + ";\n");
    };
    auto& store = platform::RegistryStore::instance();
    // The query has an ampersand and an encoded space; the other browser has to get the address
    // with "%20" still encoded.
    const QString page = "https://dms.example/report?id=7&x=%20y";
    // Started lists programs run directly with their arguments, opened lists addresses left to the
    // desktop's default, and told says whether the user gets a message.
    struct Case {
        const char* name;
        QByteArray desktopDefault;
        QString previous;  // the browser recorded when the program took over
        bool otherInstalled;
        QString address;
        QList<Started> started;
        QList<QUrl> opened;
        bool told;
    };
    // While this program is the default, leaving the page to the desktop would bring it back here,
    // so the other browser is started directly, recorded or not. When another browser is the
    // default, the desktop gets the address. File and script addresses go nowhere, and without a
    // message.
    const Case cases[] = {
        {"the program is the default",
         "brisklet.desktop",
         "oldbrowser.desktop",
         true,
         page,
         {{"oldbrowser", {"--new-window", QUrl(page).toString(QUrl::FullyEncoded)}}},
         {},
         false},
        {"another browser is the default",
         "oldbrowser.desktop",
         "",
         true,
         page,
         {},
         {QUrl(page)},
         false},
        {"nothing recorded, another installed",
         "brisklet.desktop",
         "",
         true,
         page,
         {{"oldbrowser", {"--new-window", QUrl(page).toString(QUrl::FullyEncoded)}}},
         {},
         false},
        {"no other browser", "brisklet.desktop", "", false, page, {}, {}, true},
        {"a file address", "oldbrowser.desktop", "", true, "file:///etc/passwd", {}, {}, false},
        {"a script address", "oldbrowser.desktop", "", true, "javascript:alert(1)", {}, {}, false},
    };
    SetHost("https://dms.example");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(defaultsTo(c.desktopDefault));
        // An empty entry means that no browser is recorded. The value has to be deleted, because
        // the record made for the first case would otherwise still be there in the next ones.
        if (c.previous.isEmpty())
            store.deleteValue(platform::Hive::CurrentUser, platform::kPreviousDefaultsKey,
                              "x-scheme-handler/https");
        else
            platform::RecordPreviousDefault(store, "x-scheme-handler/https", c.previous);
        if (!c.otherInstalled) QFile::remove(desktop_.userApplications() + "/oldbrowser.desktop");
        // The records are emptied for each case, as the comparisons below take the whole lists.
        desktop_.started.clear();
        desktop_.opened.clear();

        Open();
        QTRY_COMPARE(Home()->CurrentURL(), "https://dms.example");
        ConfirmAnswerer answer(true, false);
        platform::ScriptedBrowser* engine = EngineOf(Home());
        // The call applies to the new window that follows, so it has to come first. The engine
        // then gets nullptr, since no window of this program takes the page.
        engine->scriptExternalCall("nextnewexternal");
        EXPECT_EQ(engine->scriptNewWindow(c.address, platform::NewWindowRequest::Kind::Window),
                  nullptr);
        if (c.told) QTRY_COMPARE(answer.answered, 1);
        // Lets pending events run, so that a program started late or an unexpected message still
        // counts in the cases that expect none.
        QTest::qWait(20);
        EXPECT_EQ(desktop_.started, c.started);
        EXPECT_EQ(desktop_.opened, c.opened);
        EXPECT_EQ(answer.answered, c.told ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(answer.caption, "Brisklet");
            // The address is escaped for HTML in the message: "id=7&x" is expected as
            // "id=7&amp;x".
            EXPECT_EQ(answer.text, "No other browser could be started to open " +
                                       c.address.toHtmlEscaped() + ".");
        }
        // Nothing came back to this program.
        EXPECT_EQ(Tabs()->Count(), 1);
        // Closed at the end of each case, so that the next one opens a window under its own
        // desktop default.
        window_.reset();
    }
}

}  // namespace
