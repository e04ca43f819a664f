// The floating favorites window under the tool bar's Favorites button: its tree, what a click
// on an entry does, when it hides, and the size it keeps.

#include "app/window_features.h"
#include "ui/main_window_fixture.h"

#include <QContextMenuEvent>
#include <QFileSystemModel>
#include <QTreeView>

#include "core/folders.h"
#include "favorites/favorites_menu.h"
#include "favorites/favorites_window.h"
#include "ui/bars/button_row.h"
#include "ui/bars/status_bar.h"
// After the status bar: its accessor needs the whole type.
#include "ui/bars/bars.h"
#include "ui/bars/tool_bar.h"

using namespace mainwindowtest;

namespace {

// Tests run in order OpenOnDms, then ClickFavoritesButton, then ClickEntry on the window it
// returned. button_ belongs to the main window of the latest OpenOnDms, so after that window is
// destroyed it must not be used until OpenOnDms has run again.
class FavoritesWindowTest : public MainWindowFixture {
protected:
    static QString Fav(const QString& relative) {
        return QDir(GetFavoritesFolder()).absoluteFilePath(relative);
    }
    static bool WriteUrl(const QString& relative, const QString& url) {
        return WriteFile(Fav(relative), "[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n");
    }
    // The host is set before Open so that the home tab loads from it, and the log-on is reported
    // once that tab has reached its address.
    void OpenOnDms() {
        SetHost("dms.example");
        Open();
        QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example");
        EngineOf(Home())->scriptExternalCall("UserLoggedOn");
        // The Favorites button, as a user who put it on the tool bar has it.
        TBars* bars = window_->Bars();
        bars::TToolContext context;
        // Both callbacks copy the bars pointer instead of referring to the local context, so they
        // still work for clicks made after this method has returned.
        context.findMenu = [bars](const QString& name) { return bars->menu(name); };
        context.onClick = [bars](int id) { emit bars->toolButtonClicked(id); };
        button_ = bars::MakeToolButton(8, context);
        bars->ToolBar()->AddButton(button_);
        QTRY_VERIFY(button_->isVisible());
    }
    // Gives null when there is no floating window. The checks here are EXPECT because ASSERT
    // cannot be used in a function that returns a value, so callers assert the result themselves.
    TfrmFavorites* ClickFavoritesButton() {
        QTest::mouseClick(button_, Qt::LeftButton);
        TfrmFavorites* floating = AppFeatures(*window_).Favorites()->FavoritesWindow();
        EXPECT_NE(floating, nullptr);
        if (floating) {
            EXPECT_TRUE(QTest::qWaitFor([floating] { return floating->isVisible(); }, 3000));
        }
        return floating;
    }
    // Clicks the entry of `path` in the tree once it is listed.
    static void ClickEntry(TfrmFavorites* floating, const QString& path) {
        QTreeView* tree = floating->Tree();
        QModelIndex index;
        // QFileSystemModel lists folders in the background, so each poll looks the path up again.
        // An entry inside a closed folder has no valid rectangle, so its parent must be expanded
        // first. A failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                index = floating->Model()->index(path);
                return index.isValid() && tree->visualRect(index).isValid();
            },
            5000))
            << path.toStdString();
        // visualRect is in the viewport's coordinates, so the click goes to the viewport and not
        // to the tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
    }

    QToolButton* button_ = nullptr;
};

TEST_F(FavoritesWindowTest, ItDropsDownUnderTheButtonAndAFavoriteOpensAndHidesIt) {
    ASSERT_TRUE(WriteUrl("Team/Daily.url", "http://dms.example/daily"));
    OpenOnDms();
    TfrmFavorites* floating = ClickFavoritesButton();
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->pos(), button_->mapToGlobal(button_->rect().bottomLeft()));
    // Nothing has been saved in this test, so this is the default size.
    EXPECT_EQ(floating->size(), QSize(250, 400));
    EXPECT_TRUE(floating->windowFlags().testFlag(Qt::FramelessWindowHint));
    // Compared as QDir and not as text, so a different spelling of the same folder does not fail
    // the test.
    EXPECT_EQ(QDir(floating->RootFolder()), QDir(GetFavoritesFolder()));

    // A folder opens and closes with each click; the window stays.
    QTreeView* tree = floating->Tree();
    const QModelIndex team = floating->Model()->index(Fav("Team"));
    ClickEntry(floating, Fav("Team"));
    QTRY_VERIFY(tree->isExpanded(team));
    ClickEntry(floating, Fav("Team"));
    QTRY_VERIFY(!tree->isExpanded(team));
    EXPECT_TRUE(floating->isVisible());

    // Pressed again while it shows: it stays where it is.
    floating->move(floating->pos() + QPoint(30, 20));
    // Read back after the move, so the check uses the place the window really took. Placing it
    // under the button again would undo the (30, 20) shift and show up here.
    const QPoint moved = floating->pos();
    QTest::mouseClick(button_, Qt::LeftButton);
    EXPECT_EQ(floating->pos(), moved);

    // The second click above closed the folder. Without opening it again Daily.url has no
    // rectangle, and the next ClickEntry would time out.
    ClickEntry(floating, Fav("Team"));
    QTRY_VERIFY(tree->isExpanded(team));
    ClickEntry(floating, Fav("Team/Daily.url"));
    QTRY_VERIFY(!floating->isVisible());
    // The home tab plus the one opened for the favorite, which must also have become the active
    // tab.
    ASSERT_EQ(Tabs()->Count(), 2);
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://dms.example/daily");
}

// One window object is hidden and shown again throughout: the pointer from the first click is used
// for all three ways of hiding, so hiding must not delete the window.
TEST_F(FavoritesWindowTest, EscTheCloseButtonAndTheMainWindowHideIt) {
    OpenOnDms();
    TfrmFavorites* floating = ClickFavoritesButton();
    ASSERT_NE(floating, nullptr);
    // Sent to the tree and not to the window, so Esc has to work while the tree is the one
    // receiving keys.
    QTest::keyClick(floating->Tree(), Qt::Key_Escape);
    QTRY_VERIFY(!floating->isVisible());

    ClickFavoritesButton();
    QTest::mouseClick(floating->findChild<QToolButton*>("spdClose"), Qt::LeftButton);
    QTRY_VERIFY(!floating->isVisible());

    ClickFavoritesButton();
    // The activation is sent by hand, so the result does not depend on whether the platform really
    // moves activation between the two windows.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window_.get(), &activate);
    QTRY_VERIFY(!floating->isVisible());
}

TEST_F(FavoritesWindowTest, AnEntrysRightClickMenuDeletesItAndOpensItsFolder) {
    ASSERT_TRUE(WriteUrl("Old.url", "http://dms.example/old"));
    OpenOnDms();
    QStringList shellOpened;
    // Records the path instead of opening it, so the test starts no outside program and can
    // compare what was asked for.
    AppFeatures(*window_).Favorites()->SetShellOpen([&](const QString& path) {
        shellOpened << path;
        return true;
    });
    TfrmFavorites* floating = ClickFavoritesButton();
    ASSERT_NE(floating, nullptr);
    // Each call finds the entry, opens its context menu and clicks the item with the given object
    // name. The asserts return from this lambda alone, so the checks after each call are what show
    // that the item did its work.
    const auto choose = [&](const char* item) {
        QTreeView* tree = floating->Tree();
        QModelIndex index;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                index = floating->Model()->index(Fav("Old.url"));
                return index.isValid() && tree->visualRect(index).isValid();
            },
            5000));
        const QPoint spot = tree->visualRect(index).center();
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, spot);
        QMenu* menu = nullptr;
        // The wait is short because running out of time here is not a failure: it leads to the
        // fallback, and the longer wait below covers both ways.
        if (!QTest::qWaitFor(
                [&] {
                    return (menu = floating->findChild<QMenu*>("pmFavoritesContext")) &&
                           menu->isVisible();
                },
                500)) {
            // Platforms that raise the context menu on release only: the event itself.
            QContextMenuEvent event(QContextMenuEvent::Mouse, spot,
                                    tree->viewport()->mapToGlobal(spot));
            QApplication::sendEvent(tree->viewport(), &event);
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return (menu = floating->findChild<QMenu*>("pmFavoritesContext")) &&
                       menu->isVisible();
            },
            3000));
        // Found by object name, so the item's visible text can change without breaking the test.
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    };
    // Opening the folder comes first, since the entry has to exist for its menu and the second
    // choice deletes it.
    choose("pmFavoritesOpenFolder");
    EXPECT_EQ(shellOpened, QStringList{QDir::cleanPath(GetFavoritesFolder())});
    choose("pmFavoritesDelete");
    QTRY_VERIFY(!QFileInfo::exists(Fav("Old.url")));
}

TEST_F(FavoritesWindowTest, ANewFolderIsMadeFromItsButtonAndTheSizeIsKeptForTheNextRun) {
    OpenOnDms();
    TfrmFavorites* floating = ClickFavoritesButton();
    ASSERT_NE(floating, nullptr);
    QTest::mouseClick(floating->findChild<QToolButton*>("tbNewFolder"), Qt::LeftButton);
    QTRY_VERIFY(QFileInfo(Fav("New Folder")).isDir());
    // Both numbers differ from the default 250 x 400, so a size that was not saved cannot pass for
    // one that was.
    floating->resize(320, 280);
    // Destroying the main window ends the run, and the size must be in the options by then. The
    // floating pointer is not used again until it is assigned below.
    window_.reset();
    EXPECT_EQ(Options().GetInt(TCVIntOption::FavoritesWidth), 320);
    EXPECT_EQ(Options().GetInt(TCVIntOption::FavoritesHeight), 280);

    // Builds a second main window and a new button over the same options, which is how the next
    // run is imitated.
    OpenOnDms();
    floating = ClickFavoritesButton();
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->size(), QSize(320, 280));
}

}  // namespace
