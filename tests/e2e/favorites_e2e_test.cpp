// Favorites on the real engine: a page added with Ctrl+D appears in the Favorites menu (and on
// the links bar when saved in its folder), choosing it opens the page, and renaming it in the
// organiser changes the menu.

#include "app/window_features.h"
#include "e2e/page_commands_fixture.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include "browser/page_dialogs.h"
#include "core/folders.h"
#include "favorites/favorites_menu.h"
#include "favorites/links_bar.h"
#include "favorites/organize_favorites_dialog.h"
#include "support/modal_dialogs.h"
#include "ui/bars/cool_bar.h"

namespace {

using pagecommandstest::PageCommandsE2eTest;
using testsupport::WhileMenuOpen;

class FavoritesE2eTest : public PageCommandsE2eTest {
protected:
    // Ctrl+D on the active tab's page; the dialog that comes up saves the page into `folder`
    // (a folder of the favorites folder, chosen in its tree, or the favorites folder itself).
    //
    // As a person does, the test clicks in the dialog only once the dialog has the keyboard, and
    // goes on once the main window has it again. A dialog shown and closed before the window
    // system has handed it the keyboard leaves that hand-over queued for a window that is gone
    // (the dialog deletes itself when it closes); the window system then takes it for the
    // program losing the keyboard to another one, and that closes whatever menu is open by then.
    void AddWithCtrlD(const QString& folder) {
        TypeIntoPage(Qt::Key_D, Qt::ControlModifier);
        QPointer<AddFavoriteDialog> dialog;
        PC_WAIT((dialog = Visible<AddFavoriteDialog>()) != nullptr, 10000);
        PC_WAIT(dialog && QGuiApplication::focusWindow() == dialog->windowHandle(), 10000);
        if (!folder.isEmpty()) {
            auto* tree = dialog->findChild<QTreeView*>("tvFolders");
            auto* shown = qobject_cast<QSortFilterProxyModel*>(tree->model());
            auto* model = qobject_cast<QFileSystemModel*>(shown->sourceModel());
            QModelIndex index;
            PC_WAIT((index = shown->mapFromSource(model->index(folder))).isValid() &&
                        tree->visualRect(index).isValid(),
                    10000);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->visualRect(index).center());
            PC_WAIT(QDir(dialog->SelectedFolder()) == QDir(folder), 5000);
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        PC_WAIT(!dialog || !dialog->isVisible(), 5000);
        // On a desktop the window manager hands the keyboard back to the main window when the
        // dialog closes; the offscreen window system the tests run on does not, so the test does.
        window_->activateWindow();
        PC_WAIT(QGuiApplication::focusWindow() == window_->windowHandle(), 10000);
    }
    template <typename T>
    static T* Visible() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
        return nullptr;
    }
    QAction* MenuItem(QMenu* menu, const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->text() == caption) return a;
        return nullptr;
    }
    // Clicks the favorite captioned `caption` in the Favorites menu; false when it is not there.
    bool ChooseFavorite(const QString& caption) {
        bool found = false;
        WhileMenuOpen(ToolButton("tbMenuFavorites"), [&](QMenu* menu) {
            QAction* item = MenuItem(menu, caption);
            if (!item) return;
            found = true;
            const QPoint at = menu->actionGeometry(item).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        });
        return found;
    }
};

TEST_F(FavoritesE2eTest, CtrlDAddsThePageWhichTheMenuAndTheLinksBarThenOpen) {
    const QString links = GetFavoritesFolder() + "Links";
    ASSERT_TRUE(QDir().mkpath(links));
    ASSERT_TRUE(OpenWindowOn("/p1"));
    window_->SetLoggedOn(true);
    TCoolBand* band = window_->Bars()->FindBand("Links");
    band->setVisible(true);
    window_->Bars()->CoolBar()->Relayout();

    // Two pages in tabs of their own (the home tab offers no Add to Favorites).
    window_->Tabs()->OpenAddress(page("/p2"), true);
    PC_WAIT(ActiveUrl() == page("/p2") && ActiveTab()->LoadState() == TLoadState::Complete, 30000);
    PC_WAIT(ActiveTab()->TitleText() == "Page 2", 10000);
    AddWithCtrlD(QString());
    EXPECT_TRUE(QFileInfo::exists(GetFavoritesFolder() + "Page 2.url"));

    window_->Tabs()->OpenAddress(page("/p3"), true);
    PC_WAIT(ActiveUrl() == page("/p3") && ActiveTab()->LoadState() == TLoadState::Complete, 30000);
    PC_WAIT(ActiveTab()->TitleText() == "Page 3", 10000);
    AddWithCtrlD(links);
    EXPECT_TRUE(QFileInfo::exists(links + "/Page 3.url"));

    // Back on the home tab alone: the menu lists the new favorite, and choosing it opens it.
    for (TBrowserTab* tab : window_->Tabs()->AllTabs())
        if (!tab->IsHomeTab()) tab->CloseTabNow();
    PC_WAIT(TabCount() == 1, 10000);
    PC_WAIT(AppFeatures(*window_).Favorites()->UpToDate(), 10000);
    ASSERT_TRUE(ChooseFavorite("Page 2"));
    PC_WAIT(TabCount() == 2 && ActiveUrl() == page("/p2") &&
                ActiveTab()->LoadState() == TLoadState::Complete,
            30000);

    // The links bar shows the one saved in its folder.
    TLinksBar* bar = AppFeatures(*window_).Favorites()->LinksBar();
    QToolButton* button = nullptr;
    const auto findPage3 = [&] {
        for (QToolButton* b : bar->Buttons())
            if (b->text() == "Page 3") button = b;
        return button != nullptr;
    };
    PC_WAIT(findPage3(), 10000);
    QTest::mouseClick(button, Qt::LeftButton);
    PC_WAIT(TabCount() == 3 && ActiveUrl() == page("/p3") &&
                ActiveTab()->LoadState() == TLoadState::Complete,
            30000);

    // Renamed in the organiser: the menu follows.
    testsupport::WhenModal<TOrganizeFavoritesDialog>(
        [&](TOrganizeFavoritesDialog* dialog) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return dialog->Select(GetFavoritesFolder() + "Page 2.url"); }, 10000));
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnRename"), Qt::LeftButton);
            auto* editor = dialog->Tree()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, "Renamed.url");
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor(
                [] { return QFileInfo::exists(GetFavoritesFolder() + "Renamed.url"); }, 5000));
            QTest::mouseClick(dialog->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        },
        {10000, 3000});
    TypeIntoPage(Qt::Key_B, Qt::ControlModifier);
    PC_WAIT(!QApplication::activeModalWidget() &&
                QFileInfo::exists(GetFavoritesFolder() + "Renamed.url"),
            15000);
    for (TBrowserTab* tab : window_->Tabs()->AllTabs())
        if (!tab->IsHomeTab()) tab->CloseTabNow();
    PC_WAIT(TabCount() == 1, 10000);
    EXPECT_FALSE(ChooseFavorite("Page 2"));
    ASSERT_TRUE(ChooseFavorite("Renamed"));
    PC_WAIT(TabCount() == 2 && ActiveUrl() == page("/p2"), 30000);
}

}  // namespace
