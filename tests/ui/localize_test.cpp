/*
 * Checks how placeholder texts in widgets, actions and menus are replaced by localised ones. A
 * text starting with "__" is looked up in the section passed to the call, one starting with "~~"
 * gives a general text that does not depend on that section, and other text stays as it is. Each
 * test builds its widgets with placeholders first, then calls LocalizeForm or LocalizeMenu and
 * reads the texts back. Forms and menus are separate passes: LocalizeForm leaves menus alone, and
 * LocalizeMenu marks a menu so that a second call does nothing.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "core/string_loader.h"

namespace {

// The widgets made with new belong to the form, directly or through a parent inside it, and are
// deleted with it. Each test gets a fresh loader and form.
class Localize : public testing::Test {
protected:
    TStringLoader loader;
    QDialog form;
};

TEST_F(Localize, LabelsAndButtonsFollowThePlaceholderRule) {
    auto* close = new QLabel("~~Close", &form);
    // Without a prefix the text counts as final, even though a general text for "~~OK" exists.
    auto* ok = new QPushButton("OK", &form);
    auto* missing = new QLabel("__MissingKey", &form);
    auto* check = new QCheckBox("__CheckPrompt", &form);
    auto* browse = new QPushButton("__Browse", &form);
    auto* group = new QGroupBox("__Prompt", &form);
    auto* inner = new QLabel("~~Cancel", group);  // owned two levels down
    auto* edit = new QLineEdit(&form);
    edit->setPlaceholderText("__Label");
    form.setWindowTitle("__Caption");

    loader.LocalizeForm(&form, "OPEN");

    EXPECT_EQ(close->text(), "Close");
    EXPECT_EQ(ok->text(), "OK");
    // An unknown key leaves the placeholder in view instead of an empty label, so a missing text
    // can be spotted on screen.
    EXPECT_EQ(missing->text(), "__MissingKey");
    EXPECT_EQ(check->text(), "Open on new browser tab");
    EXPECT_EQ(browse->text(), "&Browse...");
    // Compared with the loader's own lookup, which ties the title to the key "Prompt" in the
    // section "OPEN" whatever its wording.
    EXPECT_EQ(group->title(), loader.GetText("OPEN", "Prompt"));
    EXPECT_EQ(inner->text(), "Cancel");
    EXPECT_EQ(edit->placeholderText(), "Open");
    EXPECT_EQ(form.windowTitle(), "Open");
}

// One hint text holds a short and a long part. The key "__MenuFileNewHint" gives "New" for the
// tool tip and "Opens a new browser tab" for the status tip.
TEST_F(Localize, ActionHintsSplitIntoToolTipAndStatusTip) {
    auto* both = new QAction("__MenuFileNew", &form);
    both->setToolTip("__MenuFileNewHint");
    auto* statusOnly = new QAction("__MenuFileOpen", &form);
    // The hint's key may also sit in the status tip; the long part then ends up there.
    statusOnly->setStatusTip("__MenuFileOpenHint");
    auto* plain = new QAction("__TBStop", &form);  // no hint of its own
    auto* button = new QToolButton(&form);
    button->setToolTip("__CloseHint");

    loader.LocalizeForm(&form, "MAIN");

    EXPECT_EQ(both->text(), "&New");
    EXPECT_EQ(both->toolTip(), "New");
    EXPECT_EQ(both->statusTip(), "Opens a new browser tab");
    EXPECT_EQ(statusOnly->text(), "&Open...");
    EXPECT_EQ(statusOnly->statusTip(), "Opens a document or an Internet address");
    EXPECT_EQ(plain->text(), "Stop");
    // QAction makes a tool tip from its text when none is set, so before the call this one reads
    // "__TBStop". It must not be stored as a tool tip of its own, or it would stop following the
    // text.
    EXPECT_EQ(plain->toolTip(), "Stop");  // follows the localised text
    EXPECT_TRUE(plain->statusTip().isEmpty());
    EXPECT_EQ(button->toolTip(), "Close");
    EXPECT_EQ(button->statusTip(), "Closes the active browser tab");
}

// The tool bar makes a button for the action and the button shows the action's texts. Localising
// the action is therefore enough, and the button follows.
TEST_F(Localize, ToolButtonWithDefaultActionShowsTheActionsText) {
    auto* bar = new QToolBar("__AddressBarInfo", &form);
    auto* action = new QAction("__TBBack", &form);
    action->setToolTip("__MenuGoBackHint");
    bar->addAction(action);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr);

    loader.LocalizeForm(&form, "MAIN");

    EXPECT_EQ(bar->windowTitle(), "Address Bar");
    EXPECT_EQ(button->text(), "Back");
    EXPECT_EQ(action->toolTip(), "Back");
    EXPECT_EQ(action->statusTip(), "Goes back to the previous page");
}

// Three kinds of menu content have to be left alone by the form pass: a menu on the menu bar, an
// action placed directly on the bar, and a popup that merely belongs to the form.
TEST_F(Localize, FormLeavesMenusToLocalizeMenu) {
    auto* bar = new QMenuBar(&form);
    QMenu* file = bar->addMenu("__MenuFile");
    QAction* exit = file->addAction("__MenuFileExit");
    exit->setStatusTip("__MenuFileExitHint");
    QAction* barItem = bar->addAction("__MenuHelp");
    auto* popup = new QMenu(&form);
    QAction* popupItem = popup->addAction("__TabClose");

    loader.LocalizeForm(&form, "MAIN");

    EXPECT_EQ(file->title(), "__MenuFile");
    EXPECT_EQ(exit->text(), "__MenuFileExit");
    EXPECT_EQ(barItem->text(), "__MenuHelp");
    EXPECT_EQ(popupItem->text(), "__TabClose");

    // The menu's own title is translated along with its items, so the caption on the menu bar
    // changes too.
    loader.LocalizeMenu(file, "MAIN");
    EXPECT_EQ(file->title(), "&File");
    EXPECT_EQ(exit->text(), "E&xit");
    EXPECT_EQ(exit->statusTip(), "Closes Brisklet");
}

TEST_F(Localize, MenuIsLocalizedOnlyOnce) {
    QMenu menu;
    QAction* close = menu.addAction("__TabClose");
    close->setStatusTip("__TabCloseHint");
    QMenu* sub = menu.addMenu("__TabCloseAll");
    QAction* keep = sub->addAction("__TabCloseAllKeepCurrent");
    QAction* global = menu.addAction("~~Customize");
    QAction* missing = menu.addAction("__NoSuchItem");

    loader.LocalizeMenu(&menu, "MAIN");

    // This property on the menu is the mark by which a later call knows that the work is done.
    EXPECT_TRUE(menu.property("localized").toBool());
    EXPECT_EQ(close->text(), "&Close");
    EXPECT_EQ(close->statusTip(), "Closes this browser tab");
    EXPECT_EQ(sub->title(), "Close &All");
    EXPECT_EQ(keep->text(), "Close All -- &Keep Current");
    EXPECT_EQ(global->text(), "&Customize...");
    EXPECT_EQ(missing->text(), "__NoSuchItem");

    // A second opening leaves whatever the program has set since.
    close->setText("__TabClose");
    // Putting placeholders back makes a second pass visible: if the menu or its submenu were
    // walked again, these texts would be translated once more.
    keep->setText("__TabCloseAllKeepCurrent");
    loader.LocalizeMenu(&menu, "MAIN");
    EXPECT_EQ(close->text(), "__TabClose");
    EXPECT_EQ(keep->text(), "__TabCloseAllKeepCurrent");
}

// A submenu's items are done before its own title, so "Add to &Favorites..." comes ahead of "&Add
// To", while the items of one menu go from top to bottom.
TEST_F(Localize, MenuItemsAreLocalizedSubItemsFirst) {
    QMenu menu;
    QAction* first = menu.addAction("__TabStop");
    QMenu* sub = menu.addMenu("__TabAddTo");
    QAction* inner = sub->addAction("__TabAddToFavorites");
    QAction* last = menu.addAction("__TabRefresh");

    QStringList order;
    for (QAction* action : {first, sub->menuAction(), inner, last}) {
        // Connected after the placeholders are in place, so building the menu is not recorded. An
        // action changed twice would appear twice in the list.
        QObject::connect(action, &QAction::changed, action,
                         [&order, action] { order << action->text(); });
    }
    loader.LocalizeMenu(&menu, "MAIN");

    EXPECT_EQ(order, (QStringList{"&Stop", "Add to &Favorites...", "&Add To", "&Refresh"}));
}

TEST_F(Localize, LocalizeMenuUsesTheGivenSection) {
    QMenu menu;
    QAction* item = menu.addAction("__ShowFavorites");
    loader.LocalizeMenu(&menu, "FAVORITES_POPUP");
    EXPECT_EQ(item->text(), "Favorites");
    // The section given for the menu stays the loader's current one after the call.
    EXPECT_EQ(loader.currentSection(), "FAVORITES_POPUP");
    loader.LocalizeMenu(nullptr, "MAIN");  // nothing to do
}

TEST_F(Localize, TreeItemsAndHeaderLabels) {
    auto* tree = new QTreeWidget(&form);
    tree->setHeaderLabels({"__StickyNameColumn", "__LocationColumn", "__LockedColumn"});
    // The three columns try the three cases in one row: a key of the section, a general key and
    // plain text. The child below shows that nested items are reached as well.
    auto* top = new QTreeWidgetItem(tree, QStringList{"__KeeperGroup", "~~Blank", "plain"});
    auto* child = new QTreeWidgetItem(top, QStringList{"__TabLocked"});

    auto* table = new QTableWidget(1, 2, &form);
    table->setHorizontalHeaderLabels({"__Location", "__Nothing"});

    // A view has no header texts of its own; they are stored in the model, which is why they are
    // read back through headerData.
    auto* model = new QStandardItemModel(0, 2, &form);
    model->setHorizontalHeaderLabels({"__StickyName", "text"});
    auto* view = new QTreeView(&form);
    view->setModel(model);

    loader.LocalizeForm(&form, "KEEPERGROUPS");

    EXPECT_EQ(tree->headerItem()->text(0), "Tab Name");
    EXPECT_EQ(tree->headerItem()->text(1), "Location");
    EXPECT_EQ(tree->headerItem()->text(2), "Locked");
    EXPECT_EQ(top->text(0), "View");
    EXPECT_EQ(top->text(1), "Blank");
    EXPECT_EQ(top->text(2), "plain");
    EXPECT_EQ(child->text(0), "Tab Locked?");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Location:");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "__Nothing");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Tab Name:");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "text");
}

TEST_F(Localize, TabsComboItemsAndButtonBoxes) {
    auto* tabs = new QTabWidget(&form);
    // The tab widget takes over each page, so the pages need no parent here.
    tabs->addTab(new QWidget, "__SecGeneral");
    tabs->addTab(new QWidget, "__SecStartup");
    tabs->setTabToolTip(0, "~~Close");
    auto* combo = new QComboBox(&form);
    // Items are translated one by one, so an entry without a prefix may stand among placeholders
    // and keeps its text.
    combo->addItems({"__NewBlank", "__NewHome", "typed"});
    auto* box = new QDialogButtonBox(&form);
    QPushButton* okButton = box->addButton("~~OK", QDialogButtonBox::AcceptRole);
    QPushButton* cancelButton = box->addButton("~~Cancel", QDialogButtonBox::RejectRole);

    loader.LocalizeForm(&form, "OPTIONS");

    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(1), "Startup");
    EXPECT_EQ(tabs->tabToolTip(0), "Close");
    EXPECT_EQ(combo->itemText(0), "New blank browser tab");
    EXPECT_EQ(combo->itemText(1), "New browser tab at home page");
    EXPECT_EQ(combo->itemText(2), "typed");
    EXPECT_EQ(okButton->text(), "OK");
    EXPECT_EQ(cancelButton->text(), "Cancel");
}

TEST_F(Localize, LocalizingTwiceChangesNothingMore) {
    auto* label = new QLabel("__StarRestart", &form);
    loader.LocalizeForm(&form, "OPTIONS");
    const QString once = label->text();
    loader.LocalizeForm(&form, "OPTIONS");
    EXPECT_EQ(label->text(), once);
    // Without this check the test would also pass if neither call had changed anything.
    EXPECT_NE(once, "__StarRestart");
}

}  // namespace
