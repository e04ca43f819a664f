// The main window's text-size items and the page-command buttons a customised tool bar adds,
// clicked as a person does, on the stand-in engine.

#include "ui/main_window_fixture.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include <QToolButton>

#include "browser/page_dialogs.h"
#include "support/menu_clicks.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "ui/bars/tool_bar.h"

namespace {

using mainwindowtest::EngineOf;

class PageCommandsUiTest : public mainwindowtest::MainWindowFixture {
protected:
    QToolButton* Button(const char* name) const {
        return window_->Bars()->FindToolButton(QString::fromLatin1(name));
    }
    // Adds buttons to the tool bar as a customised bar has them.
    void AddButtons(std::initializer_list<int> ids) {
        bars::TToolContext context;
        context.findMenu = [this](const QString& name) { return window_->Bars()->menu(name); };
        for (int id : ids) window_->Bars()->ToolBar()->AddButton(bars::MakeToolButton(id, context));
    }
    // The checked text-size item of a menu once it has opened ("" when none is).
    static QString CheckedItem(QMenu* menu) {
        for (QAction* item : menu->actions())
            if (item->isChecked()) return item->objectName();
        return QString();
    }
    // Opens the drop-down of `button` (with `path` into its submenus) and reads the check mark.
    QString MarkShown(const char* button, const QStringList& path) {
        QString checked = QStringLiteral("(menu did not open)");
        testsupport::WhileMenuOpen(Button(button), [&](QMenu* menu) {
            for (const QString& name : path) {
                QAction* item = testsupport::MenuItemNamed(menu, name);
                if (!item || !item->menu()) return;
                testsupport::ClickInMenu(menu, {name});
                menu = item->menu();
            }
            checked = CheckedItem(menu);
        });
        return checked;
    }
};

TEST_F(PageCommandsUiTest, TextSizeItemsSizeTheActiveTabAndTheirMarksFollowIt) {
    SetHost(QStringLiteral("dms.test"));
    Open();
    // The View menu's text-size submenu, which this edition hides, and the Font size button of a
    // customised tool bar.
    window_->Bars()->action(QStringLiteral("pmFontSize"))->setVisible(true);
    AddButtons({12});
    TBrowserTab* page = OpenTab(QStringLiteral("http://page.test/"));
    ASSERT_TRUE(page && EngineOf(page)->hasDocument());

    const struct {
        const char* button;
        QStringList path;  // submenus, then the item
        int level;
        const char* markInFont;  // the check mark the Font size drop-down then shows
    } cases[] = {
        {"tbFontSize", {"pmFontLargest"}, 4, "pmFontLargest"},
        {"tbMenuView", {"pmFontSize", "pmFontSizeSmallest"}, 0, "pmFontSmallest"},
        {"tbFontSize", {"pmFontLarge"}, 3, "pmFontLarge"},
        {"tbMenuView", {"pmFontSize", "pmFontSizeSmaller"}, 1, "pmFontSmaller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.join(" > ").toStdString());
        testsupport::WhileMenuOpen(Button(c.button),
                                   [&](QMenu* menu) { testsupport::ClickInMenu(menu, c.path); });
        EXPECT_EQ(EngineOf(page)->textSize(), c.level);
        EXPECT_EQ(MarkShown("tbFontSize", {}), QString::fromLatin1(c.markInFont));
    }
    EXPECT_EQ(MarkShown("tbMenuView", {"pmFontSize"}), QStringLiteral("pmFontSizeSmaller"));

    // The marks follow the active tab: the home tab is still at the normal size.
    Tabs()->ActivateHomeTab();
    EXPECT_EQ(MarkShown("tbFontSize", {}), QStringLiteral("pmFontMedium"));
    EXPECT_EQ(EngineOf(page)->textSize(), 1);

    // The button's own click sets the normal size.
    Tabs()->OpenAddress(QStringLiteral("http://other.test/"), true);
    TBrowserTab* other = Tabs()->ActiveTab();
    ASSERT_TRUE(other && other != page);
    testsupport::WhileMenuOpen(Button("tbFontSize"), [](QMenu* menu) {
        testsupport::ClickInMenu(menu, {"pmFontLargest"});
    });
    ASSERT_EQ(EngineOf(other)->textSize(), 4);
    QToolButton* size = Button("tbFontSize");
    QTest::mouseClick(size, Qt::LeftButton, {}, QPoint(4, size->height() / 2));
    EXPECT_EQ(EngineOf(other)->textSize(), 2);
}

TEST_F(PageCommandsUiTest, PageButtonsOfACustomisedToolBarReachTheActiveTabOnce) {
    SetHost(QStringLiteral("dms.test"));
    Open();
    TBrowserTab* page = OpenTab(QStringLiteral("http://page.test/"));
    ASSERT_TRUE(page && EngineOf(page)->hasDocument());
    // Two changes of the bar: the buttons of the first are wired again by neither.
    AddButtons({22, 23, 24});
    AddButtons({17});
    using platform::EditCommand;
    for (const char* name : {"tbCut", "tbCopy", "tbPaste"})
        QTest::mouseClick(Button(name), Qt::LeftButton);
    EXPECT_EQ(EngineOf(page)->editCommands(),
              (QList<EditCommand>{EditCommand::Cut, EditCommand::Copy, EditCommand::Paste}));
    QTest::mouseClick(Button("tbFind"), Qt::LeftButton);
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return window_->findChild<FindDialog*>() != nullptr; }, 3000));
}

TEST_F(PageCommandsUiTest, ThePagesContextMenuActsOnceOnItsOwnPage) {
    SetHost(QStringLiteral("dms.test"));
    Open();
    // Items of the page's menu share their names with the Edit menu's; each runs once.
    for (TBrowserTab* tab : {Home(), OpenTab(QStringLiteral("http://page.test/"))}) {
        ASSERT_TRUE(tab && EngineOf(tab)->hasDocument());
        platform::ContextMenuInfo info;
        info.globalPos = window_->mapToGlobal(QPoint(100, 100));
        info.canCopy = info.canPaste = true;
        EngineOf(tab)->scriptContextMenu(info);
        QMenu* menu = tab->Browser()->ContextMenu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000));
        testsupport::ClickInMenu(menu, {"pmEditPaste"});
        EXPECT_EQ(EngineOf(tab)->editCommands(),
                  QList<platform::EditCommand>{platform::EditCommand::Paste});
    }
}

}  // namespace
