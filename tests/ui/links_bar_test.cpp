// The links bar on the stand-in engine, shown by the test (this edition keeps its band hidden):
// the links folder's entries as buttons, the chevron menu, the right-click menu and links
// dropped on the bar.

#include "app/window_features.h"
#include "ui/main_window_fixture.h"

#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMimeData>

#include "core/folders.h"
#include "favorites/favorite_items.h"
#include "favorites/favorites_menu.h"
#include "favorites/links_bar.h"
#include "support/menu_clicks.h"
#include "support/modal_dialogs.h"
#include "ui/bars/status_bar.h"
// After the status bar: its accessor needs the whole type.
#include "ui/bars/bars.h"
#include "ui/bars/cool_bar.h"

using namespace mainwindowtest;
using testsupport::WhenModal;

namespace {

// A test puts its files into the links folder first and then calls OpenWithBand, which opens the
// window, shows the band and fills band_ and bar_. Button, ButtonTexts and ContextItem read bar_
// or its buttons, so they come after that call.
class LinksBarTest : public MainWindowFixture {
protected:
    // The folder string and "Links" are joined without a separator, so GetFavoritesFolder has to
    // end with one. The path need not exist yet, and an empty name stands for the links folder
    // itself.
    static QString Link(const QString& relative) {
        return QDir(GetFavoritesFolder() + "Links").absoluteFilePath(relative);
    }
    // The result has to be asserted by the caller; otherwise a shortcut that could not be written
    // would show up later as a missing button.
    static bool WriteUrl(const QString& relative, const QString& url) {
        return WriteFile(Link(relative), "[InternetShortcut]\r\nURL=" + url.toUtf8() + "\r\n");
    }
    void OpenWithBand() {
        SetHost("dms.example");
        Open();
        QTRY_COMPARE(Home()->CurrentURL(), "http://dms.example");
        // The home tab has to be on the host before its page makes this call, hence the wait
        // above.
        EngineOf(Home())->scriptExternalCall("UserLoggedOn");
        // Replaces the desktop's opener with a recorder. Returning true reports success, so the
        // bar carries on as if the file had opened while the test keeps the path.
        AppFeatures(*window_).Favorites()->SetShellOpen([this](const QString& path) {
            shellOpened_ << path;
            return true;
        });
        band_ = window_->Bars()->FindBand("Links");
        ASSERT_NE(band_, nullptr);
        // With the band hidden by default, the test has to show it and lay the cool bar out again
        // before the bar can have a place on screen.
        band_->setVisible(true);
        window_->Bars()->CoolBar()->Relayout();
        bar_ = AppFeatures(*window_).Favorites()->LinksBar();
        ASSERT_NE(bar_, nullptr);
        // The bar known to the favorites feature has to be the very widget inside the band, as the
        // tests use both routes to it.
        ASSERT_EQ(band_->Control(), bar_);
        QTRY_VERIFY(bar_->isVisible());
    }
    QStringList ButtonTexts() const {
        QStringList texts;
        for (QToolButton* b : bar_->Buttons()) texts << b->text();
        return texts;
    }
    // Returns the first button with exactly this caption, or nullptr. Buttons are looked up again
    // for each use because renames and deletions change the row.
    QToolButton* Button(const QString& text) const {
        for (QToolButton* b : bar_->Buttons())
            if (b->text() == text) return b;
        return nullptr;
    }
    // Right-clicks a button (or the bar) and clicks the named item of the menu that shows.
    void ContextItem(QWidget* on, const char* item) {
        const QPoint spot = on->rect().center();
        QTest::mouseClick(on, Qt::RightButton, {}, spot);
        if (!qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Platforms that raise the context menu on release only: the event itself.
            QContextMenuEvent event(QContextMenuEvent::Mouse, spot, on->mapToGlobal(spot));
            QApplication::sendEvent(on, &event);
        }
        // The menu may appear a moment after the click, so it is polled for up to three seconds.
        // Its object name is checked too, so another popup that happens to be open is not taken
        // for it.
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->objectName() == "pmLinksContext";
            },
            3000));
        QAction* action = testsupport::MenuItemNamed(menu, QString::fromLatin1(item));
        ASSERT_NE(action, nullptr);
        // Clicking at the item's place in the open menu goes the way a user's click does, which
        // calling trigger() on the action would skip.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // Both are null until OpenWithBand has run. They point into the window and are not deleted
    // here.
    TCoolBand* band_ = nullptr;
    TLinksBar* bar_ = nullptr;
    QStringList shellOpened_;
};

// "Tools" leads because it is a folder, although "a" comes before it by caption. The rest sort
// without regard to case: a plain character comparison would put "News" before "a".
TEST_F(LinksBarTest, FoldersComeFirstThenEntriesByCaptionAndEachOpensWhatItStandsFor) {
    ASSERT_TRUE(WriteUrl("News.url", "http://dms.example/news"));
    ASSERT_TRUE(WriteUrl("Tools/Parts.url", "http://dms.example/parts"));
    ASSERT_TRUE(WriteFile(Link("a.txt"), "notes"));
    ASSERT_TRUE(WriteFile(Link("Report.html"), "<p>r</p>"));
    ASSERT_TRUE(WriteUrl("Run.url", "/usr/bin/xterm"));
    OpenWithBand();
    EXPECT_EQ(ButtonTexts(), (QStringList{"Tools", "a", "News", "Report", "Run"}));
    EXPECT_EQ(Button("Tools")->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(Button("News")->toolTip(), "http://dms.example/news");

    // The tab count starts at 1 with the home tab. News makes it 2 and Run 3; the text file leaves
    // it there, and Parts in the drop-down makes it 4.
    QTest::mouseClick(Button("News"), Qt::LeftButton);
    ASSERT_EQ(Tabs()->Count(), 2);
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://dms.example/news");

    // A shortcut naming a program: an address in a tab, never started.
    QTest::mouseClick(Button("Run"), Qt::LeftButton);
    ASSERT_EQ(Tabs()->Count(), 3);
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "/usr/bin/xterm");
    // Another file goes to the desktop.
    QTest::mouseClick(Button("a"), Qt::LeftButton);
    // Comparing the whole list also proves that neither News nor Run was handed to the desktop.
    EXPECT_EQ(shellOpened_, QStringList{Link("a.txt")});

    // A folder's drop-down is filled as it opens.
    testsupport::WhileMenuOpen(Button("Tools"), [](QMenu* menu) {
        // The single item shows that the drop-down holds the content of Tools and nothing from the
        // links folder around it.
        ASSERT_EQ(menu->actions().size(), 1);
        QAction* parts = menu->actions().first();
        EXPECT_EQ(parts->text(), "Parts");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(parts).center());
    });
    ASSERT_EQ(Tabs()->Count(), 4);
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://dms.example/parts");
}

TEST_F(LinksBarTest, ButtonsThatDoNotFitAreOfferedInTheChevronMenu) {
    // The numbers in the names are padded to two digits, "00" to "11", so that sorting by caption
    // gives the numeric order. Those in the addresses are not padded.
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(WriteUrl(QStringLiteral("Link number %1.url").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("http://dms.example/%1").arg(i)));
    OpenWithBand();
    ASSERT_EQ(bar_->Buttons().size(), 12);
    // The band gets a row of its own, as wide as the window allows.
    window_->resize(bar_->Buttons().at(0)->sizeHint().width() * 8, window_->height());
    QTRY_VERIFY(band_->ChevronVisible());
    const QList<QToolButton*> cut = bar_->CutOffButtons();
    ASSERT_FALSE(cut.isEmpty());
    // Some buttons have to be cut off and some have to fit; with all twelve cut off, the
    // comparison below could not tell a partial menu from a full one.
    ASSERT_LT(cut.size(), 12);
    // The menu has to list the cut-off buttons in bar order, then a separator and the organize
    // command.
    QStringList expected;
    for (QToolButton* b : cut) expected << b->text();
    expected << "-"
             << "&Organize Links...";

    QTest::mouseClick(band_->ChevronButton(), Qt::LeftButton);
    QMenu* chevron = bar_->ExtenderMenu();
    QTRY_VERIFY(chevron->isVisible());
    QStringList shown;
    for (QAction* a : chevron->actions()) shown << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(shown, expected);
    // The last one that does not fit opens from there.
    QAction* last = chevron->actions().at(cut.size() - 1);
    // The buttons take the first cut.size() places, so the last of them is at cut.size() - 1. With
    // five cut off, they are at 0 to 4, the separator is at 5 and the command at 6.
    QTest::mouseClick(chevron, Qt::LeftButton, {}, chevron->actionGeometry(last).center());
    QTRY_COMPARE(Tabs()->Count(), 2);
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(),
              QStringLiteral("http://dms.example/%1").arg(cut.last()->text().right(2).toInt()));
}

TEST_F(LinksBarTest, TheRightClickMenuRenamesDeletesAndOpensTheFolder) {
    ASSERT_TRUE(WriteUrl("News.url", "http://dms.example/news"));
    ASSERT_TRUE(WriteUrl("Old.url", "http://dms.example/old"));
    ASSERT_TRUE(QDir().mkpath(Link("Tools")));
    OpenWithBand();

    struct Rename {
        const char* button;
        const char* typed;
        const char* result;  // relative to the links folder; nullptr: nothing renamed
    };
    // The order matters: the third row starts from "Daily", a button that exists only once the
    // first row has renamed "News".
    const Rename renames[] = {
        {"News", "Daily", "Daily.url"},
        {"Tools", "Workshop", "Workshop"},
        // A name that leads out of the folder is refused.
        {"Daily", "../Escaped", nullptr},
    };
    for (const Rename& r : renames) {
        SCOPED_TRACE(r.typed);
        // The path is read before the rename, since afterwards no button carries the old caption.
        const QString before = TLinksBar::ButtonPath(Button(r.button));
        // The answer is set up before the menu click that brings the box up, because the box is
        // modal and has to be answered while it is open.
        WhenModal<QInputDialog>([&](QInputDialog* box) {
            EXPECT_EQ(box->windowTitle(), "Rename");
            EXPECT_EQ(box->labelText(), "New Name:");
            // The box offers the caption without its extension. Typing "Daily" still gives
            // "Daily.url", so the extension is kept for a file, while a folder gets none.
            EXPECT_EQ(box->textValue(), r.button);
            QLineEdit* edit = box->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClicks(edit, r.typed);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        ContextItem(Button(r.button), "pmLinksRename");
        QTRY_VERIFY(!QApplication::activeModalWidget());
        if (r.result) {
            EXPECT_TRUE(QFileInfo::exists(Link(r.result)));
            EXPECT_FALSE(QFileInfo::exists(before));
        } else {
            EXPECT_TRUE(QFileInfo::exists(before));
            // Seen from the links folder, "../Escaped" would land one level up, in the favorites
            // folder, with ".url" added.
            EXPECT_FALSE(QFileInfo::exists(GetFavoritesFolder() + "Escaped.url"));
        }
    }
    EXPECT_EQ(ButtonTexts(), (QStringList{"Workshop", "Daily", "Old"}));

    ContextItem(Button("Old"), "pmLinksDelete");
    QTRY_VERIFY(!QFileInfo::exists(Link("Old.url")));
    EXPECT_EQ(ButtonTexts(), (QStringList{"Workshop", "Daily"}));

    ContextItem(Button("Daily"), "pmLinksOpenFolder");
    // cleanPath drops a trailing separator, so the comparison does not depend on how Link spells
    // the folder.
    EXPECT_EQ(shellOpened_, QStringList{QDir::cleanPath(Link(""))});
}

TEST_F(LinksBarTest, ALinkDroppedOnTheBarBecomesAFavoriteInItsFolder) {
    ASSERT_TRUE(QDir().mkpath(Link("")));
    OpenWithBand();
    EXPECT_TRUE(ButtonTexts().isEmpty());
    struct Drop {
        QList<QUrl> urls;
        QString text;
        QStringList buttons;
    };
    const Drop drops[] = {
        {{QUrl("http://dms.example/parts")}, "Parts: stock", {"Parts stock"}},
        // Script never becomes a favorite.
        {{QUrl("javascript:alert(1)")}, "Trick", {"Parts stock"}},
        {{QUrl("http://dms.example/a"), QUrl("http://dms.example/b")},
         "",
         {"dms.examplea", "dms.exampleb", "Parts stock"}},
    };
    for (const Drop& d : drops) {
        QMimeData data;
        data.setUrls(d.urls);
        if (!d.text.isEmpty()) data.setText(d.text);
        const QPoint at = bar_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(bar_, &enter);
        // The script address is accepted here too: on entry the drag is welcome, and it is the
        // drop that leaves the row unchanged.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(bar_, &drop);
        EXPECT_EQ(ButtonTexts(), d.buttons);
    }
    // The file name lost its colon, but the address inside is the one dropped, and the later drops
    // did not touch it.
    EXPECT_EQ(favorites::ShortcutTarget(Link("Parts stock.url")), "http://dms.example/parts");
}

}  // namespace
