// The Favorites menu on the stand-in engine: built from the favorites folder as a person opens
// it from the menu bar, kept current when the folder changes, and what choosing a favorite,
// Open All, Organize Favorites and the import and export of bookmark files do.

#include "app/window_features.h"
#include "ui/main_window_fixture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTreeView>

#include "browser/page_dialogs.h"
#include "core/folders.h"
#include "favorites/bookmark_html.h"
#include "favorites/favorite_items.h"
#include "favorites/favorites_menu.h"
#include "favorites/organize_favorites_dialog.h"
#include "platform/shell/recursive_watcher.h"
#include "support/menu_clicks.h"
#include "support/modal_dialogs.h"
#include "support/png_image.h"
#include "ui/bars/status_bar.h"
// After the status bar: its accessor needs the whole type.
#include "ui/bars/bars.h"

using namespace mainwindowtest;
using testsupport::WhenModal;
using testsupport::WhileMenuOpen;

namespace {

// Lists a menu as text: visible items by caption, separators as "-", hidden items left out. `from`
// is a position among all actions, hidden ones included, so passing kFixedItems drops the fixed
// part whether or not Open All is showing.
QStringList Captions(const QMenu* menu, qsizetype from = 0) {
    QStringList captions;
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = from; i < items.size(); ++i) {
        const QAction* item = items[i];
        if (!item->isVisible()) continue;
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return captions;
}

// Compares with the text as the action stores it, ampersands included, so "R&D" must be asked for
// as "R&&D" and Organize as "&Organize Favorites...". Hidden items are passed over; null means no
// visible item has the caption.
QAction* ItemCaptioned(const QMenu* menu, const QString& caption) {
    for (QAction* item : menu->actions())
        if (item->isVisible() && item->text() == caption) return item;
    return nullptr;
}

// Clicks through an open menu by captions: the folders on the way, then the item (or, when the
// last caption names a folder, leaves that folder open and returns it).
QMenu* ClickCaptions(QMenu* menu, const QStringList& captions) {
    // `menu` moves one level down with each folder clicked, so the next caption is looked up in
    // the submenu just opened: {"Team", "Daily"} clicks Team in the given menu and Daily in
    // Team's.
    for (const QString& caption : captions) {
        QAction* item = ItemCaptioned(menu, caption);
        EXPECT_NE(item, nullptr) << caption.toStdString() << " in "
                                 << Captions(menu).join('|').toStdString();
        // EXPECT_NE records the failure but carries on, so this return is what prevents a null
        // item from being used below. Callers that need the submenu check for null themselves.
        if (!item) return nullptr;
        // actionGeometry gives a rectangle in the menu's own coordinates, the same ones the mouse
        // calls below take.
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        // An item without a submenu leaves `menu` as it was, so after a plain item the menu that
        // held it is returned.
        if (QMenu* sub = item->menu()) {
            EXPECT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }, 3000));
            menu = sub;
        }
    }
    return menu;
}

// Opens the window on a dms.example home page and works the Favorites menu by clicks from its
// button on the menu bar. Files for the desktop to open are recorded in shellOpened_ instead of
// being started, so a test can compare exactly what was handed over.
class FavoritesMenuTest : public MainWindowFixture {
protected:
    void OpenOnDms(bool logOn) {
        SetHost("dms.example");
        Open();
        // The home page's address is awaited before the log-on call below, so the call comes from
        // a tab that already shows the host.
        QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example");
        // Log-on is reported as an external call from the home tab's engine. Without that call the
        // window must count the user as not logged on, which the next line checks in both
        // directions.
        if (logOn) EngineOf(Home())->scriptExternalCall("UserLoggedOn");
        ASSERT_EQ(window_->LoggedOn(), logOn);
        // Replaces the step that would hand a file to the desktop. Returning true reports the file
        // as opened, and the path is kept for the test to compare.
        Favorites()->SetShellOpen([this](const QString& path) {
            shellOpened_ << path;
            return true;
        });
    }
    TFavoritesMenu* Favorites() const { return AppFeatures(*window_).Favorites(); }
    // Needs no open window, so tests can fill the folder first and have the menu built from it as
    // the window opens.
    static QString Fav(const QString& relative) {
        return QDir(GetFavoritesFolder()).absoluteFilePath(relative);
    }
    // Writes a shortcut with nothing but its address. The address goes in unchecked, so a test can
    // store a script address or leading blanks; `relative` may lead through a subfolder, as
    // "Team/Daily.url" does.
    static bool WriteUrl(const QString& relative, const QString& url) {
        return WriteFile(Fav(relative), "[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n");
    }
    QToolButton* MenuButton() const {
        return window_->Bars()->FindToolButton(QStringLiteral("tbMenuFavorites"));
    }
    // The menu as it shows when opened from the menu bar; `inMenu` runs while it is open.
    void WithMenu(const std::function<void(QMenu*)>& inMenu) {
        WhileMenuOpen(MenuButton(), inMenu);
    }
    // Opens the menu anew on each call, so the result is what a user would see at that moment, not
    // what an earlier opening showed.
    QStringList RootCaptions() {
        QStringList captions;
        WithMenu([&](QMenu* menu) { captions = Captions(menu, TFavoritesMenu::kFixedItems); });
        return captions;
    }
    // Chooses the entry at the end of `captions` from the menu bar's Favorites menu.
    void Choose(const QStringList& captions) {
        WithMenu([&](QMenu* menu) { ClickCaptions(menu, captions); });
    }

    // Paths handed to the desktop, in order. They pile up until cleared, so a test with several
    // cases must clear them before each one.
    QStringList shellOpened_;
};

TEST_F(FavoritesMenuTest, FoldersThenFavoritesInCaptionOrderWithAmpersandsShownLiterally) {
    ASSERT_TRUE(WriteUrl("zeta.url", "http://z.example/"));
    ASSERT_TRUE(WriteUrl("b&b.url", "http://b.example/"));
    // The capital extension checks that a shortcut is recognised in either case: below it must
    // show as "Alpha" with its address as the hint, not its path.
    ASSERT_TRUE(WriteUrl("Alpha.URL", "http://a.example/"));
    // This file and the folder ".secret" begin with a dot and must be missing from the captions
    // expected below.
    ASSERT_TRUE(WriteUrl(".hidden.url", "http://h.example/"));
    ASSERT_TRUE(WriteFile(Fav("Report.html"), "<p>report</p>"));
    const QString longName(50, u'x');
    ASSERT_TRUE(QDir().mkpath(Fav("beta")));
    ASSERT_TRUE(QDir().mkpath(Fav("R&D")));
    ASSERT_TRUE(QDir().mkpath(Fav(".secret")));
    ASSERT_TRUE(QDir().mkpath(Fav("Apple")));
    // mid(1) drops one x and the L takes its place, giving a name of 50 characters. That is long
    // enough for its caption to be shortened in the middle, with both ends kept.
    ASSERT_TRUE(QDir().mkpath(Fav(QStringLiteral("L") + longName.mid(1))));
    OpenOnDms(true);

    WithMenu([&](QMenu* menu) {
        QStringList fixed;
        for (QAction* item : menu->actions().mid(0, TFavoritesMenu::kFixedItems))
            fixed << item->objectName();
        // The order matters beyond this check: tests reach Open All as action 2 and the separator
        // as action 3, the one without an object name.
        EXPECT_EQ(fixed, (QStringList{"mnuFavoritesAdd", "mnuFavoritesOrganize", "miOpenAll", ""}));
        // Open All shows only when the options ask for it.
        EXPECT_FALSE(menu->actions().at(2)->isVisible());
        EXPECT_TRUE(menu->actions().at(3)->isSeparator());
        // Folders come first, then files, both sorted without regard to case. A file's caption
        // loses its last four characters whatever its extension, so "Report.html" shows as
        // "Report.". An ampersand is doubled because Qt takes a single one as the mark of a
        // shortcut key.
        EXPECT_EQ(Captions(menu, TFavoritesMenu::kFixedItems),
                  (QStringList{"Apple", "beta", "Lxxxxxxxxxxxxxxxxxxxx...xxxxxxxxxxxxxxxxxxxxx",
                               "R&&D", "Alpha", "b&&b", "Report.", "zeta"}));
        // A favorite's hint is its address; another file's is its path.
        EXPECT_EQ(ItemCaptioned(menu, "Alpha")->statusTip(), "http://a.example/");
        EXPECT_EQ(ItemCaptioned(menu, "Report.")->statusTip(), Fav("Report.html"));
    });
    EXPECT_TRUE(Favorites()->UpToDate());
}

TEST_F(FavoritesMenuTest, AnEmptyFolderShowsADisabledEmptyItemBelowOpenAllWhenThatIsShown) {
    struct Case {
        bool openAll;
        QStringList shown;
    };
    // With Open All on, an empty folder still gets its Open All item and a separator above
    // "(Empty)", though it holds nothing to open.
    const Case cases[] = {
        {false, {"(Empty)"}},
        {true, {"Open All Favorites", "-", "(Empty)"}},
    };
    ASSERT_TRUE(QDir().mkpath(Fav("Empty")));
    OpenOnDms(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openAll);
        // Switched on the same window between the cases, so the second case also checks that the
        // option reaches a menu that has already been built and shown.
        Favorites()->SetOpenAll(c.openAll);
        WithMenu([&](QMenu* menu) {
            EXPECT_EQ(menu->actions().at(2)->isVisible(), c.openAll);
            QMenu* empty = ClickCaptions(menu, {"Empty"});
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(Captions(empty), c.shown);
            EXPECT_FALSE(ItemCaptioned(empty, "(Empty)")->isEnabled());
            // Opened again: the same items, nothing added twice.
            empty->close();
            ClickCaptions(menu, {"Empty"});
            EXPECT_EQ(Captions(empty), c.shown);
        });
    }
}

TEST_F(FavoritesMenuTest, AShortcutIsOnlyEverOpenedAsAnAddressAndOtherFilesAreNeverStarted) {
    struct Case {
        const char* file;
        QByteArray content;
        bool executable;
        QString openedUrl;  // the new tab's address; empty: no tab
        bool shell;         // handed to the desktop
    };
    // openedUrl holds the exact text expected in the tab, so "/bin/sh" must arrive unchanged. The
    // damaged shortcut is given with its length because its first byte is zero, where a plain C
    // string would end.
    const Case cases[] = {
        {"Daily.url", "[InternetShortcut]\r\nURL=http://dms.example/daily\r\n", false,
         "http://dms.example/daily", false},
        // A shortcut naming a local program: its name is an address, nothing is started.
        {"Shell.url", "[InternetShortcut]\nURL=/bin/sh\n", false, "/bin/sh", false},
        {"Calc.url", "[InternetShortcut]\r\nURL=file:///usr/bin/xterm\r\n", false,
         "file:///usr/bin/xterm", false},
        {"NoUrl.url", "[InternetShortcut]\r\nIconFile=x.ico\r\n", false, "", false},
        {"Damaged.url", QByteArray("\x00\xff[Intern\x01\xfe=\n\n\x00", 14), false, "", false},
        {"notes.txt", "plain notes", false, "", true},
        // A program kept among the favorites is shown, never started.
        {"run.sh", "#!/bin/sh\necho hi\n", true, "file://" + Fav("run.sh"), false},
        {"app.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n", false,
         "file://" + Fav("app.desktop"), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(Fav(c.file), c.content));
        // Adds the execute bit to the permissions the file already has, so it stays readable.
        // "app.desktop" goes without the bit and must still be kept from the desktop.
        if (c.executable)
            QFile::setPermissions(Fav(c.file), QFile::permissions(Fav(c.file)) | QFile::ExeOwner);
    }
    OpenOnDms(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        shellOpened_.clear();
        // Cuts four characters as the menu does, whatever the extension: "Daily.url" gives
        // "Daily", "run.sh" gives "ru" and "app.desktop" gives "app.des".
        const QString caption = QString::fromLatin1(c.file).chopped(4);
        Choose({caption});
        // Shortcuts without a usable address, and files handed to the desktop, must leave the home
        // tab alone.
        if (c.openedUrl.isEmpty()) {
            EXPECT_EQ(Tabs()->Count(), 1);
        } else {
            ASSERT_EQ(Tabs()->Count(), 2);
            EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), c.openedUrl);
        }
        // Compares the whole list, so a file handed over twice, or one handed over besides opening
        // a tab, fails too.
        EXPECT_EQ(shellOpened_, c.shell ? QStringList{Fav(c.file)} : QStringList());
        // Back to the home tab alone before the next case, since the counts of 1 and 2 above
        // depend on it.
        for (TBrowserTab* tab : Tabs()->AllTabs())
            if (!tab->IsHomeTab()) tab->CloseTabNow();
        ASSERT_EQ(Tabs()->Count(), 1);
    }
}

TEST_F(FavoritesMenuTest, AScriptAddressIsRefusedWithABoxAndNothingOpens) {
    // Leading blanks and mixed case: the address must be recognised as a script even though it
    // does not start with the plain text "javascript:".
    ASSERT_TRUE(WriteUrl("Trick.url", "  JavaScript:alert(document.cookie)"));
    OpenOnDms(true);
    QString told;
    // Set up before the click, because the box is modal and something must already be waiting to
    // press its button.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        told = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    Choose({"Trick"});
    QTRY_VERIFY(!told.isEmpty());
    // The box has to quote the refused address, so the user can see what the favorite held.
    EXPECT_TRUE(told.contains("alert")) << told.toStdString();
    EXPECT_EQ(Tabs()->Count(), 1);
    EXPECT_EQ(Home()->CurrentURL(), "http://dms.example");
}

TEST_F(FavoritesMenuTest, FavoritesOpenOnlyForALoggedOnUser) {
    ASSERT_TRUE(WriteUrl("Daily.url", "http://dms.example/daily"));
    OpenOnDms(false);
    // Created before the click so that it is in place when the question comes. The count below
    // then shows that the user was asked exactly once.
    ConfirmAnswerer answer(true, false);
    Choose({"Daily"});
    QTRY_COMPARE(answer.answered, 1);
    EXPECT_EQ(answer.text, loader_.GetText("MAIN", "NotLoggedOn"));
    EXPECT_EQ(Tabs()->Count(), 1);
}

TEST_F(FavoritesMenuTest, AChangeOnDiskRebuildsTheMenuAtIdleAlsoWhileAFolderIsOpen) {
    ASSERT_TRUE(WriteUrl("Team/Daily.url", "http://dms.example/daily"));
    OpenOnDms(true);
    // The first build must be finished before the spy is set up; otherwise its signal could be
    // mistaken for the answer to the change on disk.
    QTRY_VERIFY(Favorites()->UpToDate());
    EXPECT_EQ(RootCaptions(), (QStringList{"Team"}));

    // Added from outside the program.
    QSignalSpy rebuilt(Favorites(), &TFavoritesMenu::menuRebuilt);
    ASSERT_TRUE(WriteUrl("Weekly.url", "http://dms.example/weekly"));
    // No menu is opened between the write and this wait, so the rebuild has to come from the
    // change in the folder itself, not from someone opening the menu.
    ASSERT_TRUE(rebuilt.wait(5000));
    EXPECT_EQ(RootCaptions(), (QStringList{"Team", "Weekly"}));

    // The folder is renamed while its menu is open.
    rebuilt.clear();
    WithMenu([&](QMenu* menu) {
        QMenu* team = ClickCaptions(menu, {"Team"});
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(Captions(team), QStringList{"Daily"});
        ASSERT_TRUE(QDir().rename(Fav("Team"), Fav("Crew")));
        // Waits inside the callback, while Team's submenu is still showing, so the rebuild takes
        // place under an open menu.
        ASSERT_TRUE(rebuilt.wait(5000));
    });
    // The new name must lead to the same favorite, which shows that the items from before the
    // rename were replaced.
    Choose({"Crew", "Daily"});
    ASSERT_EQ(Tabs()->Count(), 2);
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://dms.example/daily");
}

TEST_F(FavoritesMenuTest, OpenAllLoadsTheFirstIntoTheBlankActiveTabAndTheRestIntoNewTabs) {
    ASSERT_TRUE(WriteUrl("Team/a.url", "http://dms.example/a"));
    ASSERT_TRUE(WriteUrl("Team/b.url", "http://dms.example/b"));
    ASSERT_TRUE(WriteUrl("Team/c.url", "http://dms.example/c"));
    // A folder among the favorites must add no tab of its own.
    ASSERT_TRUE(QDir().mkpath(Fav("Team/Inner")));
    OpenOnDms(true);
    Favorites()->SetOpenAll(true);
    Tabs()->NewBlank();
    ASSERT_EQ(Tabs()->Count(), 2);
    TBrowserTab* blank = Tabs()->ActiveTab();
    // The blank tab's own load is over before Open All starts, so the address checked later can
    // only come from the favorite.
    QTRY_VERIFY(!blank->IsLoading());
    Choose({"Team", "Open All Favorites"});
    // Home, the blank tab now reused, and two new ones: three favorites add only two tabs to the
    // two already there.
    ASSERT_EQ(Tabs()->Count(), 4);
    EXPECT_EQ(blank->CurrentURL(), "http://dms.example/a");
    // Skips the home tab and the reused one. The rest are sorted because this test does not fix
    // the order in which the new tabs appear.
    QStringList urls = Urls().mid(2);
    urls.sort();
    EXPECT_EQ(urls, (QStringList{"http://dms.example/b", "http://dms.example/c"}));
}

TEST_F(FavoritesMenuTest, OrganizeRenamesMakesFoldersAndDeletesAndTheMenuFollows) {
    ASSERT_TRUE(WriteUrl("Daily.url", "http://dms.example/daily"));
    ASSERT_TRUE(WriteUrl("Old.url", "http://dms.example/old"));
    OpenOnDms(true);
    // Set up before the menu item is clicked at the end of the test: the dialog is modal, so its
    // steps have to run from this callback.
    WhenModal<TOrganizeFavoritesDialog>(
        [&](TOrganizeFavoritesDialog* dialog) {
            QTreeView* tree = dialog->Tree();
            // Retried because the tree may not list the file yet when the dialog appears.
            QTRY_VERIFY(dialog->Select(Fav("Daily.url")));
            // Renamed in place: the rename button opens the editor, the new name is typed.
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnRename"), Qt::LeftButton);
            auto* editor = tree->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            QTRY_VERIFY(editor->isVisible());
            // The old name is selected whole so that typing replaces it. The extension is typed as
            // well, since the editor holds the file's full name.
            editor->selectAll();
            QTest::keyClicks(editor, "Morning.url");
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(QFileInfo::exists(Fav("Morning.url")));
            // Deleted to the trash.
            QTRY_VERIFY(dialog->Select(Fav("Old.url")));
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnDelete"), Qt::LeftButton);
            QTRY_VERIFY(!QFileInfo::exists(Fav("Old.url")));
            // A new folder at the top.
            tree->setCurrentIndex({});
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnCreateFolder"), Qt::LeftButton);
            QTRY_VERIFY(QFileInfo(Fav("New Folder")).isDir());
            // Closing ends the modal dialog; without it the wait for no modal widget below would
            // fail.
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        },
        {5000, 2000});
    WithMenu([](QMenu* menu) { ClickCaptions(menu, {"&Organize Favorites..."}); });
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The new folder stands above the favorite because folders come first, and neither "Daily" nor
    // "Old" is left.
    EXPECT_EQ(RootCaptions(), (QStringList{"New Folder", "Morning"}));
}

TEST_F(FavoritesMenuTest, AddIsOfferedAwayFromTheHomeTabAndCtrlDStillWorksAfterTheMenuClosed) {
    OpenOnDms(true);
    // Key shortcuts work only in an active window, and Ctrl+D is typed later.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // On the home tab the open menu does not offer it.
    WithMenu([](QMenu* menu) {
        EXPECT_FALSE(testsupport::MenuItemNamed(menu, "mnuFavoritesAdd")->isEnabled());
    });
    OpenTab("http://dms.example/parts");
    EngineOf(Tabs()->ActiveTab())->scriptTitleChange("Parts");
    WithMenu([](QMenu* menu) {
        EXPECT_TRUE(testsupport::MenuItemNamed(menu, "mnuFavoritesAdd")->isEnabled());
    });
    // Back on the home tab the menu was opened last; the key works on the tab active now.
    Tabs()->ActivateHomeTab();
    // Opened on the home tab just to leave the menu in the state where Add was not offered. If
    // that state lasted after closing, the key would do nothing on the next tab.
    WithMenu([](QMenu*) {});
    Tabs()->ActivateTab(Tabs()->TabAt(1));
    // The offscreen window system may leave the activation with the closed menu, where a desktop's
    // window manager gives it back to the window: the test hands it back before typing.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QApplication::activeWindow() == window_.get() && !QApplication::activePopupWidget();
    }));
    // Keys go to the widget with the focus, as in real use, or to the window itself when nothing
    // has it.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window_.get();
    QTest::keyClick(target, Qt::Key_D, Qt::ControlModifier);
    AddFavoriteDialog* dialog = nullptr;
    // The dialog is looked up as a child of the window and may appear some time after the key, so
    // both finding it and its being visible are retried.
    QTRY_VERIFY((dialog = window_->findChild<AddFavoriteDialog*>()) && dialog->isVisible());
    EXPECT_EQ(dialog->Name(), "Parts");
    dialog->reject();
}

TEST_F(FavoritesMenuTest, AddToFavoritesMakesAVisibleFileInsideTheFolderWhateverTheTitle) {
    OpenOnDms(true);
    OpenTab("http://dms.example/parts");
    // A page names itself so that its favorite would land two folders up, hidden.
    EngineOf(Tabs()->ActiveTab())->scriptTitleChange("../../tmp/.x");
    WithMenu([](QMenu* menu) { testsupport::ClickInMenu(menu, {"mnuFavoritesAdd"}); });
    AddFavoriteDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = window_->findChild<AddFavoriteDialog*>()) && dialog->isVisible());
    // The slashes and the leading dots are gone and the inner dot stays: "../../tmp/.x" becomes
    // "tmp.x", a name that can neither leave the folder nor be hidden.
    EXPECT_EQ(dialog->Name(), "tmp.x");
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(QFileInfo::exists(Fav("tmp.x.url")));
    // The title shapes only the file's name; the address stored is still the tab's own.
    EXPECT_EQ(favorites::ShortcutTarget(Fav("tmp.x.url")), "http://dms.example/parts");
    // Nothing landed beside the favorites folder or further up, and the menu shows it.
    const QDir data(QDir(GetFavoritesFolder()).absoluteFilePath(".."));
    EXPECT_EQ(QDir(GetFavoritesFolder())
                  .entryList({".*"},
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_FALSE(QFileInfo::exists(data.absoluteFilePath("tmp")));
    // From the favorites folder "../../tmp" leads here, one level above the data folder, so this
    // is where the raw title would have pointed.
    EXPECT_FALSE(QFileInfo::exists(data.absoluteFilePath("../tmp")));
    // Retried because the menu follows the new file on disk with a delay.
    QTRY_VERIFY(RootCaptions().contains("tmp.x"));
}

// --- Bookmark files ----------------------------------------------------------------------------

QByteArray BookmarkFixture() {
    // A real image, so that its size can be checked after import and again after export.
    const QByteArray icon = testsupport::PngImage(16, 16, Qt::red).toBase64();
    // The raw string needs its "html" delimiter because the script bookmark contains a closing
    // bracket followed by a quote, which would end a plain one. The text holds three folders, one
    // of them empty, and six links: three web addresses, one script and two local paths.
    return R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file. -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1700000000" LAST_MODIFIED="1700000001" PERSONAL_TOOLBAR_FOLDER="true">Bookmarks bar</H3>
    <DL><p>
        <DT><A HREF="https://dms.example/daily?a=1&amp;b=2" ADD_DATE="1600000000" ICON="data:image/png;base64,)html" +
           icon + R"html(">Daily &amp; Weekly</A>
        <HR>
        <DT><H3 ADD_DATE="1700000000">Tools &lt;old&gt;</H3>
        <DL><p>
            <DT><A HREF="https://tools.example/" ADD_DATE="1600000001">Caf&#233; &#x263A; &quot;tools&quot;</A>
            <DT><A HREF="javascript:alert(1)">Bookmarklet</A>
            <DT><A HREF="/dev/zero">Zero</A>
            <DT><A HREF="file:///etc/passwd">Passwords</A>
        </DL><p>
        <DT><H3>Nothing here</H3>
        <DL><p>
        </DL><p>
    </DL><p>
    <DT><A HREF="http://plain.example/">Plain</A>
</DL><p>
)html";
}

TEST_F(FavoritesMenuTest, ImportedBookmarksBecomeFoldersAndShortcutsAndExportReadsBack) {
    OpenOnDms(true);
    const QString file = QDir(programFolder_.path()).filePath("bookmarks.html");
    ASSERT_TRUE(WriteFile(file, BookmarkFixture()));

    QAction* import = window_->findChild<QAction*>("miImportBookmarks");
    // The callbacks are nested in the order the boxes appear: the file dialog is accepted first,
    // and the one for the result box is set up only then.
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), TFavoritesMenu::kImportDialogName);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(file);
        // Invoked by name because accept() is protected in QFileDialog. The name field found above
        // belongs to Qt's own dialog, so a native one would not do here.
        QMetaObject::invokeMethod(dialog, "accept");
        WhenModal<QMessageBox>([](QMessageBox* box) {
            // The favorites are Daily, Café and Plain; the folders are the bar, Tools and the
            // empty one. The script, "/dev/zero" and the file address make up the three left out.
            EXPECT_TRUE(box->text().startsWith("3 favorites in 3 folders"))
                << box->text().toStdString();
            EXPECT_TRUE(box->text().contains("; 3 bookmarks that were not web"))
                << box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
        });
    });
    testsupport::ClickMenuItem(import);
    QTRY_VERIFY(QFileInfo::exists(Fav("Plain.url")));
    QTRY_VERIFY(!QApplication::activeModalWidget());

    const QString daily = Fav("Bookmarks bar/Daily & Weekly.url");
    EXPECT_EQ(favorites::ShortcutTarget(daily), "https://dms.example/daily?a=1&b=2");
    // The bookmark's ADD_DATE is kept as the shortcut file's modification time; the export below
    // must give the same number back.
    EXPECT_EQ(QFileInfo(daily).lastModified().toSecsSinceEpoch(), 1600000000);
    // The icon came inside the bookmark as base64 data and must now be an image file that the
    // shortcut names.
    const QString icon = favorites::ShortcutIconFile(daily);
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_EQ(QImage(icon).size(), QSize(16, 16));
    // Character codes are decoded, decimal &#233; to é and hexadecimal &#x263A; to ☺, while quotes
    // and angle brackets are dropped from the names: "Tools <old>" becomes the folder "Tools old".
    EXPECT_EQ(favorites::ShortcutTarget(
                  Fav(QString::fromUtf8("Bookmarks bar/Tools old/Café ☺ tools.url"))),
              "https://tools.example/");
    // A folder without bookmarks is still made, so the tree keeps its shape.
    EXPECT_TRUE(QFileInfo(Fav("Bookmarks bar/Nothing here")).isDir());
    // Only web addresses: no script, no local file.
    EXPECT_EQ(QDir(Fav("Bookmarks bar/Tools old")).entryList({"*.url"}),
              QStringList{QString::fromUtf8("Café ☺ tools.url")});

    // The menu shows them (the icons' folder stays out of sight).
    EXPECT_EQ(RootCaptions(), (QStringList{"Bookmarks bar", "Plain"}));

    // Exported and read back: the same tree.
    const QString out = QDir(programFolder_.path()).filePath("exported.html");
    WhenModal<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), TFavoritesMenu::kExportDialogName);
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(out);
        QMetaObject::invokeMethod(dialog, "accept");
        WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    });
    testsupport::ClickMenuItem(window_->findChild<QAction*>("miExportFavorites"));
    QTRY_VERIFY(QFileInfo::exists(out));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QFile exported(out);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // Reads the export with the program's own parser instead of comparing text, so layout may
    // differ as long as the tree is the same.
    const favorites::TBookmarkNode back = favorites::ParseBookmarkHtml(exported.readAll());
    // ASSERT, not EXPECT, because the lines below index into the children.
    ASSERT_EQ(back.children.size(), 2);
    const favorites::TBookmarkNode& bar = back.children[0];
    EXPECT_EQ(bar.title, "Bookmarks bar");
    ASSERT_EQ(bar.children.size(), 3);  // two folders, then the favorite
    // The order is now the menu's, folders by name and then favorites; in the imported file Daily
    // came first and "Nothing here" last.
    EXPECT_EQ(bar.children[0].title, "Nothing here");
    EXPECT_EQ(bar.children[1].title, "Tools old");
    EXPECT_EQ(bar.children[2].title, "Daily & Weekly");
    EXPECT_EQ(bar.children[2].url, "https://dms.example/daily?a=1&b=2");
    EXPECT_EQ(bar.children[2].addDate, 1600000000);
    EXPECT_EQ(QImage::fromData(bar.children[2].iconData).size(), QSize(16, 16));
    EXPECT_EQ(back.children[1].url, "http://plain.example/");
}

}  // namespace
