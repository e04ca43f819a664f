/*
 * Exercises the bars of a main window from the outside: bands, menus, tool buttons, status panels,
 * chevrons and the stored settings behind them. The fixture builds TBars on an unshown 900x500
 * window, and tests that depend on layout first call ShowReduced, which applies the reduced
 * command set, runs FirstShow and waits for exposure. Widgets, menus and actions are looked up by
 * object name, and outcomes are read from their properties or from signal spies. Expected wording
 * mostly comes from the same language loader the bars use, with a few literal texts beside it.
 * Open emits aboutToShow without popping a menu up, so tests can run the code that fills a menu
 * without a visible popup.
 */
#include "bars_fixture.h"

namespace {

using barstest::BarsTest;

// Works on the bars as constructed, before any show, so the six bands and the window's menu widget
// and status bar must be in place once the constructor returns.
TEST_F(BarsTest, BandsAreNamedInOrderAndFoundByName) {
    QStringList names;
    for (const TCoolBand* band : bars_->CoolBar()->Bands()) names << band->objectName();
    EXPECT_EQ(names, (QStringList{"Menu", "Links", "Tool", "Address", "Google", "RoboForm"}));
    EXPECT_EQ(bars_->FindBand("Tool")->Control(), bars_->ToolBar());
    EXPECT_EQ(bars_->FindBand("Menu")->Control(), bars_->MenuBar());
    EXPECT_EQ(bars_->FindBand("Links")->Caption(), loader_.GetGlobalText("Links"));
    EXPECT_EQ(bars_->FindBand("Address")->Caption(), "Address");  // "A&ddress" without "&"
    // The lookup is case-sensitive and gives null for a name it does not find. Code that passes a
    // name on to Control() or Caption() therefore needs the exact spelling.
    EXPECT_EQ(bars_->FindBand("tool"), nullptr);
    EXPECT_EQ(bars_->FindBand("Nothing"), nullptr);
    EXPECT_EQ(window_->menuWidget(), bars_->TopPanel());
    EXPECT_EQ(window_->statusBar(), bars_->StatusBar());
}

// The six bands exist throughout, but after the first show only two are visible. An equal y with a
// larger x is what proves that they share a row, Menu to the left.
TEST_F(BarsTest, FirstShowPutsMenuAndToolBandsInOneLockedRow) {
    ShowReduced();
    QStringList visible;
    for (const TCoolBand* band : bars_->CoolBar()->VisibleBands()) visible << band->Name();
    EXPECT_EQ(visible, (QStringList{"Menu", "Tool"}));
    TCoolBand* menuBand = bars_->FindBand("Menu");
    TCoolBand* toolBand = bars_->FindBand("Tool");
    EXPECT_EQ(menuBand->y(), toolBand->y());
    EXPECT_GT(toolBand->x(), menuBand->x());
    EXPECT_TRUE(bars_->Locked());
    // Locking is checked on hidden bands too, so a band that is shown later does not bring a
    // gripper with it.
    for (const TCoolBand* band : bars_->CoolBar()->Bands()) EXPECT_FALSE(band->GripperVisible());
    // The top panel is the height of the band rows plus 4 pixels. The toolbar toggle test relies
    // on the same 4.
    EXPECT_EQ(bars_->TopPanel()->height(), bars_->CoolBar()->TotalBarHeight() + 4);
}

TEST_F(BarsTest, MenuBarButtonsOpenTheirMenusWithLocalisedCaptions) {
    const std::pair<const char*, const char*> buttons[] = {
        {"tbMenuFile", "pmFile"},
        {"tbMenuEdit", "pmEdit"},
        {"tbMenuView", "pmView"},
        {"tbMenuFavorites", "pmFavorites"},
        {"tbMenuKeeperGroups", "pmKeeperGroupsPopup"},
        {"tbMenuTools", "pmTools"},
        {"tbMenuTabs", "pmTabs"},
        {"tbMenuSecurity", "pmSecurity"},
        {"tbMenuHelp", "pmHelp"}};
    // The size is asserted before the loop because row[i] is indexed up to 8; a shorter row would
    // otherwise be read past its end.
    const QList<QToolButton*> row = bars_->MenuBar()->Buttons();
    ASSERT_EQ(row.size(), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(buttons[i].first);
        QToolButton* button = row[i];
        EXPECT_EQ(button->objectName(), buttons[i].first);
        EXPECT_EQ(button->menu(), bars_->menu(buttons[i].second));
        EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
        // The language key is derived from the button name: tbMenuFile gives MenuFile for the
        // caption and MenuFileHint for the hint. A hint has the form short|long, and section 1 is
        // the long part that becomes the status tip.
        const QString key = QString(buttons[i].first).replace("tbMenu", "Menu");
        EXPECT_EQ(button->text(), Main(key));
        EXPECT_EQ(button->statusTip(), Main(key + "Hint").section('|', 1));
    }
    // A literal beside the loader comparisons: those would also hold if both sides returned the
    // same wrong text.
    EXPECT_EQ(bars_->FindToolButton("tbMenuFile")->text(), "&File");
}

// One menu and its expected contents, written as VisibleItems returns them: object names in order,
// with a dash for a visible separator.
struct MenuCase {
    const char* menu;
    QStringList items;  // visible items after the reduced command set
};

// Separators are compared as well as items. The reduced set leaves some standing next to each
// other, as in pmView, which begins with one and ends with three in a row, so tidying separators
// would change these lists.
TEST_F(BarsTest, MenusHoldTheirItemsInOrderAfterTheReducedCommandSet) {
    const MenuCase cases[] = {
        {"pmFile",
         {"pmFileReopen", "pmFileClose", "pmFileCloseAll", "-", "pmFilePageSetup", "pmFilePrint",
          "pmFilePrintPreview", "-", "mnuFileSendKeeperGroup", "-", "pmChangeDMS", "mnuExit"}},
        {"pmFileCloseAll",
         {"pmFileCloseAllCloseAll", "pmFileCloseAllKeepCurrent", "pmFileCloseAllShowList"}},
        {"pmEdit",
         {"pmEditCut", "pmEditCopy", "pmEditPaste", "-", "pmEditSelectAll", "-", "pmEditFind"}},
        {"pmView", {"-", "pmViewStop", "pmStopAll", "pmViewRefresh", "-", "-", "-"}},
        {"pmFavorites", {"mnuFavoritesAdd", "mnuFavoritesOrganize", "miOpenAll", "-"}},
        {"pmKeeperGroupsPopup",
         {"pmAddToKeeperGroup", "pmAmbixGroupSaveAs2", "pmAmbixGroupsOrganize2", "pmAmbixGroups",
          "-"}},
        {"pmHelp", {"pmHelpTopics", "-", "pmHelpAbout"}},
    };
    ShowReduced();
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.menu);
        ASSERT_NE(bars_->menu(c.menu), nullptr);
        EXPECT_EQ(VisibleItems(bars_->menu(c.menu)), c.items);
    }
    // The views and favorites menus keep 6 and 4 fixed items before their lists.
    EXPECT_EQ(bars_->menu("pmKeeperGroupsPopup")->actions().size(), 6);
    // actions() also counts hidden entries, unlike VisibleItems. Here both give 4, while
    // pmKeeperGroupsPopup holds 6 entries and shows 5.
    EXPECT_EQ(bars_->menu("pmFavorites")->actions().size(), 4);
}

// Where one item gets its texts. Despite its name, captionSection is the section for both lookups,
// the caption key and the hint key.
struct TextCase {
    const char* item;
    const char* captionSection;
    const char* captionKey;
    const char* hintKey;
};

// Captions are set by the handler of aboutToShow, not when the menus are built. The test therefore
// reads a placeholder first, opens the menus, and then compares with the loader. An item whose
// menu is not in the opening list below cannot be added to the cases without adding that menu too.
TEST_F(BarsTest, ItemsTakeCaptionsAndHintsFromTheLanguageFileWhenTheirMenuFirstOpens) {
    const TextCase cases[] = {
        {"pmFileReopen", "MAIN", "MenuFileReopen", "MenuFileReopenHint"},
        {"pmFileClose", "MAIN", "MenuFileClose", "MenuFileCloseHint"},
        {"pmFileCloseAll", "MAIN", "TabCloseAll", "TabCloseAllHint"},
        {"pmFileCloseAllShowList", "MAIN", "TabCloseAllShowList", "TabCloseAllShowListHint"},
        {"mnuFileSendKeeperGroup", "MAIN", "MailSendKeeperGroup", "MailSendKeeperGroup"},
        {"pmChangeDMS", "MAIN", "MenuFileChangeDMS", "MenuFileChangeDMSHint"},
        {"pmEditFind", "MAIN", "MenuEditFind", "MenuEditFindHint"},
        {"pmStopAll", "MAIN", "MenuViewStopAll", "MenuViewStopAllHint"},
        {"miOpenAll", "GLOBAL", "OpenAllFavorites", "OpenAllFavoritesHint"},
        {"pmAmbixGroups", "MAIN", "MailSendKeeperGroup", "MailSendKeeperGroupHint"},
        {"pmHelpAbout", "MAIN", "MenuHelpAbout", "MenuHelpAboutHint"},
    };
    // Before the first opening the items carry their design-time placeholders.
    EXPECT_EQ(bars_->action("pmFileClose")->text(), "__MenuFileClose");
    for (const char* menu :
         {"pmFile", "pmEdit", "pmView", "pmFavorites", "pmKeeperGroupsPopup", "pmHelp"})
        Open(bars_->menu(menu));
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* item = bars_->action(c.item);
        ASSERT_NE(item, nullptr);
        const QString hint = loader_.GetText(c.captionSection, c.hintKey);
        EXPECT_EQ(item->text(), loader_.GetText(c.captionSection, c.captionKey));
        // A hint with a bar gives its long part to the status tip; one without a bar is used
        // whole.
        EXPECT_EQ(item->statusTip(), hint.contains('|') ? hint.section('|', 1) : hint);
        // mnuFileSendKeeperGroup uses one key for both caption and hint, so its tool tip is left
        // out of the comparison. For a hint without a bar, section 0 is the whole text.
        if (QString(c.hintKey) != c.captionKey) {
            EXPECT_EQ(item->toolTip(), hint.section('|', 0, 0));
        }
    }
    EXPECT_EQ(bars_->action("pmFileClose")->text(), "&Close");
    EXPECT_EQ(bars_->action("pmFileClose")->statusTip(), "Closes the active browser tab");
}

// Shortcuts are read straight from construction, with no menu opened and no reduced command set
// applied. They must not wait for the handler that fills in the captions.
TEST_F(BarsTest, ItemsCarryTheirShortcuts) {
    const std::pair<const char*, const char*> shortcuts[] = {
        {"pmFileClose", "Ctrl+W"},
        {"pmFileCloseAllCloseAll", "Ctrl+Shift+W"},
        {"pmEditCut", "Ctrl+X"},
        {"pmEditCopy", "Ctrl+C"},
        {"pmEditPaste", "Ctrl+V"},
        {"pmEditSelectAll", "Ctrl+A"},
        {"pmEditFind", "Ctrl+F"},
        {"pmViewStop", "Esc"},
        {"pmStopAll", "Shift+Esc"},
        {"pmViewRefresh", "F5"},
        {"pmHelpTopics", "F1"},
        {"pmMenuGoPrevious", "F2"},
        {"pmMenuGoNext", "F3"},
        {"pmAddToKeeperGroup", "F6"},
        {"pmAmbixGroupSaveAs2", "F7"},
        {"pmFileReopen", ""},
        {"pmHelpAbout", ""}};
    for (const auto& [name, keys] : shortcuts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bars_->action(name)->shortcut(), QKeySequence(QString::fromLatin1(keys)));
    }
}

// Keys go to the window with no menu ever opened, so the actions must be reachable from the window
// itself. The separate counts also show that Ctrl+Shift+W does not fire the Ctrl+W item, and the
// other way round.
TEST_F(BarsTest, ShortcutsWorkWhileTheMenusAreClosed) {
    ShowReduced();
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    // Qt matches window shortcuts only in the active window. Without this wait the key presses
    // could arrive too early and leave the counts at 0.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QSignalSpy close(bars_->action("pmFileClose"), &QAction::triggered);
    QSignalSpy closeAll(bars_->action("pmFileCloseAllCloseAll"), &QAction::triggered);
    QSignalSpy refresh(bars_->action("pmViewRefresh"), &QAction::triggered);
    QSignalSpy topics(bars_->action("pmHelpTopics"), &QAction::triggered);
    QTest::keyClick(window_.get(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(window_.get(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window_.get(), Qt::Key_F5);
    QTest::keyClick(window_.get(), Qt::Key_F1);  // removed by the reduced command set
    EXPECT_EQ(close.count(), 1);
    EXPECT_EQ(closeAll.count(), 1);
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(topics.count(), 0);
}

// Compares the state before and after a single call to ApplyReducedCommandSet. The tab menu has to
// be built before that call, because the call changes the items it finds at that moment.
TEST_F(BarsTest, ReducedCommandSetHidesExactlyTheListedItemsAndKeepsTheirHandlers) {
    // A tab context menu as the tab strip makes it, found by names like the bars' own menus.
    auto* tabMenu = new QMenu(window_.get());
    tabMenu->setObjectName("pmTab");
    const auto addItem = [tabMenu](const char* name, const char* keys = nullptr) {
        QAction* item = tabMenu->addAction(name);
        // addAction sets only the text. Lookup goes by object name, so the name has to be set
        // separately or action() would not find the item.
        item->setObjectName(name);
        if (keys) item->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        return item;
    };
    // The same keys as pmFileClose. Both items are expected to keep Ctrl+W afterwards, so a shared
    // sequence is no reason to clear one of them.
    addItem("pmTabClose", "Ctrl+W");
    addItem("pmHideFromCloseAll");
    tabMenu->addSeparator();
    addItem("pmTabLocked", "F12");
    addItem("pmStickyTitle", "F9");
    QMenu* addTo = tabMenu->addMenu("pmAddTo");
    // The name is put on the submenu, and the checks below ask action() for pmAddTo. The lookup
    // therefore has to lead from a named submenu to the item that opens it.
    addTo->setObjectName("pmAddTo");
    QAction* addToPopup = addTo->addAction("pmAddToPopupKeeper");
    addToPopup->setObjectName("pmAddToPopupKeeper");
    addToPopup->setShortcut(QKeySequence("F8"));
    tabMenu->addSeparator();
    addItem("pmTabStop", "Esc");
    addItem("pmTabRefresh", "F5");
    addItem("pmTabHome", "Ctrl+T");

    const QStringList hidden = {"pmFileNew",
                                "pmFileNewInstance",
                                "pmFileOpen",
                                "pmFileOpenFile",
                                "pmFileSaveAs",
                                "mnuFileSendLink",
                                "mnuFileSendPage",
                                "mnuFileSendDesktopShortcut",
                                "mnuExploreDataFolder",
                                "mnuProperties",
                                "pmWorkOffline",
                                "pmViewKeeperBar",
                                "pmViewStatusBar",
                                "pmViewAddressBar",
                                "pmViewToolbar",
                                "pmViewMenuBar",
                                "pmViewLinksBar",
                                "pmViewGoogleBar",
                                "pmViewRoboFormBar",
                                "pmViewGoto",
                                "pmRefreshAll",
                                "pmViewAutoRefresh",
                                "pmFontSize",
                                "pmMenuViewLanguages",
                                "pmViewSource",
                                "pmFullScreen",
                                "pmMenuKeeperGroupsExpand",
                                "pmHelpSupport",
                                "pmHelpEmailUpdates",
                                "pmTabHome",
                                "pmTabLocked",
                                "pmAddToPopupKeeper",
                                "pmHideFromCloseAll",
                                "pmAddTo"};
    // Each listed item must exist and be visible first. Otherwise a misspelt name, or an item that
    // was hidden all along, would pass the check after the call without proving anything.
    for (const QString& name : hidden) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(bars_->action(name), nullptr);
        EXPECT_TRUE(bars_->action(name)->isVisible());
    }
    // The opposite case: this item starts hidden and is not in the list, so the loop after the
    // call expects it to have become visible.
    EXPECT_FALSE(bars_->action("pmChangeDMS")->isVisible());
    ASSERT_NE(bars_->ToolBar()->ContextMenu(), nullptr);

    bars_->ApplyReducedCommandSet();

    // Every item of every menu is visible unless it is listed (separators aside).
    for (QAction* item : window_->findChildren<QAction*>()) {
        // Separators are covered by position further down, and actions without an object name
        // cannot be matched against the list.
        if (item->isSeparator() || item->objectName().isEmpty()) continue;
        SCOPED_TRACE(item->objectName().toStdString());
        // The equality works both ways: a listed item that stays visible fails, and so does an
        // unlisted item that gets hidden. A new named action in the window is therefore expected
        // to be visible unless it is added to the list.
        EXPECT_EQ(item->isVisible(), !hidden.contains(item->objectName()));
    }
    EXPECT_TRUE(bars_->FindToolButton("tbMenuTools")->isHidden());
    EXPECT_TRUE(bars_->FindToolButton("tbMenuSecurity")->isHidden());
    EXPECT_FALSE(bars_->FindToolButton("tbMenuTabs")->isHidden());
    EXPECT_EQ(bars_->ToolBar()->ContextMenu(), nullptr);

    // The separator before Stop goes; the one after Close All's items stays.
    const QList<QAction*> tabItems = tabMenu->actions();
    // The menu runs Close, HideFromCloseAll, separator, Locked, StickyTitle, AddTo, separator,
    // Stop. Stop is at index 7, so the separator checked here is at 6, and index 2 on the next
    // line is the first one.
    EXPECT_FALSE(tabItems[tabItems.indexOf(bars_->action("pmTabStop")) - 1]->isVisible());
    EXPECT_TRUE(tabItems[2]->isVisible());

    const std::pair<const char*, const char*> shortcuts[] = {
        {"pmHelpTopics", ""},       {"pmMenuGoPrevious", ""},   {"pmMenuGoNext", ""},
        {"pmTabRefresh", ""},       {"pmAddToKeeperGroup", ""}, {"pmAmbixGroupSaveAs2", ""},
        {"pmAddToPopupKeeper", ""}, {"pmStickyTitle", ""},      {"pmTabLocked", ""},
        {"pmTabClose", "Ctrl+W"},   {"pmTabStop", "Esc"},       {"pmViewRefresh", "F5"},
        {"pmFileClose", "Ctrl+W"},  {"pmTabHome", "Ctrl+T"}};
    // Visibility and shortcuts are handled independently: pmTabHome is in the hidden list and yet
    // keeps Ctrl+T. Hiding an item must not be taken to switch off its keys.
    for (const auto& [name, keys] : shortcuts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(bars_->action(name)->shortcut(), QKeySequence(QString::fromLatin1(keys)));
    }

    // Hidden items keep their handlers.
    QSignalSpy source(bars_->action("pmViewSource"), &QAction::triggered);
    // Triggering from code still has to reach the listeners, which shows that the item was hidden
    // and not removed or disconnected.
    bars_->action("pmViewSource")->trigger();
    EXPECT_EQ(source.count(), 1);
}

// The chevron menu borrows the items of the menu bar's menus while it is built, and a menu takes
// them back when it opens. The test follows the File items through that round trip, first with a
// wide window and then with a narrow one.
TEST_F(BarsTest, MenuBarChevronListsCutOffAndHiddenButtonsAndGivesItemsBack) {
    ShowReduced(900);
    TCoolBand* menuBand = bars_->FindBand("Menu");
    ASSERT_FALSE(menuBand->ChevronVisible());
    // Taken before the chevron is built, since building it empties the File menu. Separators are
    // included, so both the order and the number of entries can be compared later.
    const QStringList fileItems = [this] {
        QStringList names;
        for (QAction* item : bars_->menu("pmFile")->actions()) names << item->objectName();
        return names;
    }();

    // Wide: only the hidden Tools menu is listed.
    bars_->BuildMenuBarChevron();
    QMenu* chevron = bars_->menu("pmMenuExtender");
    // There is one entry for each of six lending menus, whether needed or not, and visibility
    // decides which of them are offered. The Security button is hidden as well but is not a
    // lender, so Tools is the only visible entry here.
    ASSERT_EQ(chevron->actions().size(), 6);
    QStringList shown;
    for (QAction* item : chevron->actions())
        if (item->isVisible()) shown << item->text();
    EXPECT_EQ(shown, QStringList{Main("MenuTools")});
    // The File items move even though the File button fits and its chevron entry is hidden. Code
    // that reads a menu's actions after this point has to expect an empty menu until that menu is
    // opened.
    EXPECT_TRUE(bars_->menu("pmFile")->isEmpty());
    EXPECT_EQ(chevron->actions()[0]->menu()->actions().size(), fileItems.size());

    // Opening the File menu gives every item back, in order.
    Open(bars_->menu("pmFile"));
    // Opening one menu dissolves the whole chevron, not just that menu's entry.
    EXPECT_TRUE(chevron->isEmpty());
    QStringList back;
    for (QAction* item : bars_->menu("pmFile")->actions()) back << item->objectName();
    EXPECT_EQ(back, fileItems);

    // Narrow: the band shows its chevron, which lists exactly the buttons cut off.
    window_->resize(160, 500);
    // The band is laid out again in response to the resize, so the chevron is waited for instead
    // of being read at once.
    QTRY_VERIFY_WITH_TIMEOUT(menuBand->ChevronVisible(), 5000);
    QToolButton* chevronButton = menuBand->ChevronButton();
    QTest::mouseClick(chevronButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(chevron->isVisible(), 5000);
    const char* const lenders[] = {"tbMenuFile",         "tbMenuEdit",  "tbMenuView",
                                   "tbMenuKeeperGroups", "tbMenuTools", "tbMenuHelp"};
    ASSERT_EQ(chevron->actions().size(), 6);
    int listed = 0;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(lenders[i]);
        QToolButton* button = bars_->FindToolButton(lenders[i]);
        // The same rule stated from outside: a button counts as cut off when it is hidden or does
        // not lie entirely within the menu bar.
        const bool cutOff = button->isHidden() || !bars_->MenuBar()->LiesWithin(button);
        EXPECT_EQ(chevron->actions()[i]->isVisible(), cutOff);
        EXPECT_EQ(chevron->actions()[i]->text(), button->text());
        listed += cutOff ? 1 : 0;
    }
    // Tools alone already makes the count 1, so more than 1 means that the narrow width really cut
    // something off. Fewer than 6 means that at least one button still fits, so both outcomes of
    // the comparison above are exercised.
    EXPECT_GT(listed, 1);
    EXPECT_LT(listed, 6);
    chevron->close();
    Open(bars_->menu("pmEdit"));
    // The Edit items have been lent twice by now and still come back complete and in order, with
    // the hidden ones still hidden.
    EXPECT_EQ(VisibleItems(bars_->menu("pmEdit")),
              (QStringList{"pmEditCut", "pmEditCopy", "pmEditPaste", "-", "pmEditSelectAll", "-",
                           "pmEditFind"}));
}

// Checks the buttons twice, once as constructed and once after a rebuild, and then follows a
// command from button and action to toolButtonClicked.
TEST_F(BarsTest, ToolBarReadsBackForwardStopStopAllRefreshPrint) {
    const QStringList expected = {"tbBack",    "tbForward", "tbStop",
                                  "tbStopAll", "tbRefresh", "tbPrint"};
    // Ids identify commands, not positions: Stop All is 19 but stands fourth, between 4 and 5.
    const int ids[] = {2, 3, 4, 19, 5, 13};
    for (int round = 0; round < 2; ++round) {
        if (round == 1) bars_->BuildToolBar();  // rebuilding frees the old buttons first
        // The list is fetched again in each round because the rebuild has freed the buttons that
        // an earlier list points to.
        const QList<QToolButton*> buttons = bars_->ToolBar()->Buttons();
        ASSERT_EQ(buttons.size(), expected.size());
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->objectName(), expected[i]);
            EXPECT_EQ(bars::ToolButtonId(buttons[i]), ids[i]);
            EXPECT_FALSE(buttons[i]->icon().isNull());
        }
    }
    QToolButton* back = bars_->FindToolButton("tbBack");
    EXPECT_EQ(back->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(back->menu(), bars_->menu("pmNavBack"));
    EXPECT_EQ(bars_->FindToolButton("tbForward")->menu(), bars_->menu("pmNavForward"));
    EXPECT_EQ(back->toolTip(), Main("MenuGoBackHint").section('|', 0, 0));
    EXPECT_EQ(back->statusTip(), Main("MenuGoBackHint").section('|', 1));
    EXPECT_EQ(back->text(), Main("TBBack"));
    EXPECT_EQ(bars_->FindToolButton("tbStop")->menu(), nullptr);

    QSignalSpy clicked(bars_, &TBars::toolButtonClicked);
    bars_->FindToolButton("tbStopAll")->click();
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries the button's id, not its position in the row; Stop All is at index 3 and
    // reports 19.
    EXPECT_EQ(clicked[0][0].toInt(), 19);
    // Each button's command is an action of the button's name, found like the menu items.
    QAction* stop = bars_->action("tbStop");
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(bars_->FindToolButton("tbStop")->defaultAction(), stop);
    stop->trigger();
    ASSERT_EQ(clicked.count(), 2);
    // Triggering the action reports through the same signal as a click, with Stop's id 4. One
    // listener on TBars therefore serves both routes.
    EXPECT_EQ(clicked[1][0].toInt(), 4);
}

// Covers the binding in both directions: the button takes the item's state when it is made, a
// click on the button changes the item, and triggering the item changes the button.
TEST_F(BarsTest, LoadImagesButtonIsBoundToTheLoadImagesItem) {
    bars::TToolContext context;
    context.findAction = [this](const QString& name) { return bars_->action(name); };
    QAction* item = bars_->action("pmOptionsLoadImages");
    // Set before the button is made, so the next check proves that the initial state is copied
    // from the item and is not just a default.
    item->setChecked(true);
    std::unique_ptr<QToolButton> button(bars::MakeToolButton(15, context));
    EXPECT_TRUE(button->isChecked());
    QSignalSpy applied(item, &QAction::triggered);
    button->click();
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(item->isChecked());
    // Exactly one signal per click. If the two sides echoed each other's change, the count would
    // rise or the state would flip back.
    ASSERT_EQ(applied.count(), 1);
    item->trigger();
    EXPECT_TRUE(button->isChecked());
}

// Expected properties of one factory button. The picture index is kept apart from the id because
// they can differ, as with id 22, which uses picture 27. A null menu means that the button has
// none.
struct FactoryCase {
    int id;
    const char* name;
    int image;
    QToolButton::ToolButtonPopupMode mode;
    const char* menu;
    bool checkable;
};

TEST_F(BarsTest, ButtonFactoryMakesEachIdWithItsNameImageStyleAndMenu) {
    const FactoryCase cases[] = {
        {0, "tbNew", 0, QToolButton::MenuButtonPopup, "pmNew", false},
        {1, "tbOpen", 1, QToolButton::DelayedPopup, nullptr, false},
        {7, "tbSearch", 7, QToolButton::MenuButtonPopup, "pmSearch", false},
        {10, "tbKeeperBar", 10, QToolButton::DelayedPopup, nullptr, true},
        {12, "tbFontSize", 12, QToolButton::MenuButtonPopup, "pmFont", false},
        {15, "tbLoadImages", 15, QToolButton::DelayedPopup, nullptr, true},
        {21, "tbSecurity", 21, QToolButton::InstantPopup, "pmSecurity", false},
        {22, "tbCut", 27, QToolButton::DelayedPopup, nullptr, false},
        {24, "tbPaste", 29, QToolButton::DelayedPopup, nullptr, false},
        {25, "tbBlocking", 30, QToolButton::InstantPopup, "pmBlocking", false},
    };
    bars::TToolContext context;
    // Only the menu lookup is supplied here. Id 15, which the test above binds through findAction,
    // must still be made as a checkable button when that lookup is not set.
    context.findMenu = [this](const QString& name) { return bars_->menu(name); };
    const ImageList images = LoadImageList(ImageListId::Images16);
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The button is made without a parent, so the test owns it and frees it at the end of each
        // round.
        std::unique_ptr<QToolButton> button(bars::MakeToolButton(c.id, context));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), c.name);
        EXPECT_EQ(bars::ToolButtonId(button.get()), c.id);
        EXPECT_EQ(button->popupMode(), c.mode);
        EXPECT_EQ(button->menu(), c.menu ? bars_->menu(c.menu) : nullptr);
        EXPECT_EQ(button->isCheckable(), c.checkable);
        EXPECT_EQ(bars::ToolButtonDef(c.id)->image, c.image);
        // Icons cannot be compared directly, so both are rendered at 16 pixels and compared as
        // images.
        EXPECT_EQ(button->icon().pixmap(16).toImage(), images.Icon(c.image).pixmap(16).toImage());
    }
    std::unique_ptr<QToolButton> favorites(bars::MakeToolButton(8, context));
    EXPECT_EQ(favorites->toolTip(),
              loader_.GetText("FAVORITES_POPUP", "ShowFavoritesHint").section('|', 0, 0));
    // The id -1 stands for a divider, which is an ordinary tool button with a width hint of 6
    // pixels.
    std::unique_ptr<QToolButton> divider(bars::MakeToolButton(-1, context));
    EXPECT_EQ(divider->sizeHint().width(), 6);
    // An id with no definition gives null, so a caller working from a list of ids has to check the
    // result before using it.
    EXPECT_EQ(bars::MakeToolButton(26, context), nullptr);
    context.oldEngine = true;
    std::unique_ptr<QToolButton> search(bars::MakeToolButton(7, context));
    // With oldEngine set the search button is still made but carries no menu, although the same
    // context gave it pmSearch in the loop above.
    EXPECT_EQ(search->menu(), nullptr);
}

// The toolbar is resized directly to decide what is cut off, and opening the chevron menu rebuilds
// its list each time. A history chosen there has to be reported by the original pmNavBack menu.
TEST_F(BarsTest, ToolBarChevronListsCutOffButtonsWithTheBackHistory) {
    QMenu* navBack = bars_->menu("pmNavBack");
    QSignalSpy historyStep(navBack, &QMenu::triggered);
    // The history menu is filled as it opens, as the navigation history does.
    QObject::connect(navBack, &QMenu::aboutToShow, navBack, [navBack] {
        // Clearing first keeps repeated openings from piling up entries, so the count of 2 below
        // holds however often the menu is filled.
        navBack->clear();
        navBack->addAction("Page 2")->setData(-1);
        navBack->addAction("Page 1")->setData(-2);
    });
    ShowReduced(900);
    bars_->ToolBar()->resize(40, bars_->ToolBar()->height());  // only Back fits
    QMenu* chevron = bars_->menu("pmToolBarExtender");
    Open(chevron);
    const QList<QAction*> items = chevron->actions();
    // Forward, Stop, Stop All, Refresh, Print, a separator and Customize.
    ASSERT_EQ(items.size(), 7);
    // Entries take the short part of the button's hint as their text, not the button's caption.
    EXPECT_EQ(items[0]->text(), Main("MenuGoForwardHint").section('|', 0, 0));
    EXPECT_EQ(items[4]->text(), Main("MenuFilePrintHint").section('|', 0, 0));
    EXPECT_TRUE(items[5]->isSeparator());
    EXPECT_EQ(items[6]->text(), loader_.GetGlobalText("Customize"));

    // At width 0 Back is cut off as well: six buttons, a separator and Customize make 8. The
    // pointers in the earlier list should not be used after the next opening, since the menu is
    // built afresh.
    bars_->ToolBar()->resize(0, bars_->ToolBar()->height());
    Open(chevron);
    const QList<QAction*> all = chevron->actions();
    ASSERT_EQ(all.size(), 8);
    QMenu* history = all[0]->menu();
    ASSERT_NE(history, nullptr);
    // Two entries show that building the chevron had pmNavBack filled by its aboutToShow handler,
    // although that menu was never opened here.
    ASSERT_EQ(history->actions().size(), 2);
    EXPECT_EQ(history->actions()[1]->text(), "Page 1");
    history->actions()[1]->trigger();
    ASSERT_EQ(historyStep.count(), 1);
    // The chosen entry arrives through pmNavBack's own triggered signal with its data intact, so
    // code listening to the history menu need not know about the chevron.
    EXPECT_EQ(historyStep[0][0].value<QAction*>()->data().toInt(), -2);
    // Without a history of its own, the item clicks the button.
    QSignalSpy clicked(bars_, &TBars::toolButtonClicked);
    all[3]->trigger();  // Stop All
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toInt(), 19);
}

// Back answers a right click with its history, and the toolbar's customize menu must not open on
// top of it.
TEST_F(BarsTest, RightClickOnBackOpensItsHistory) {
    ShowReduced();
    QMenu* navBack = bars_->menu("pmNavBack");
    navBack->addAction("Older page");
    QToolButton* back = bars_->FindToolButton("tbBack");
    // A disabled widget ignores context menu events, so the button is enabled whatever state the
    // navigation has left it in.
    back->setEnabled(true);
    // Armed before the event is sent, because showing the menu can block until it is closed. The
    // handler then runs inside the menu's own event loop and ends it.
    QTimer::singleShot(0, navBack, [navBack] {
        QTRY_VERIFY_WITH_TIMEOUT(navBack->isVisible(), 5000);
        navBack->close();
    });
    QSignalSpy shown(navBack, &QMenu::aboutToShow);
    QSignalSpy customize(bars_->menu("pmCustomize"), &QMenu::aboutToShow);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            back->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(back, &event);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(customize.count(), 0);
    // Nothing is waited for between sendEvent and this check, so the menu must have been opened
    // and closed before sendEvent returned.
    EXPECT_FALSE(navBack->isVisible());
}

// A picture index of -1 means no picture, and the panel starts with a width of 0 as well.
TEST_F(BarsTest, FlashPopupBlockedShowsThePictureForASecond) {
    TStatusPanel* panel = bars_->StatusBar()->PanelAt(TStatusBar::PopupPanel);
    EXPECT_EQ(panel->ImageIndex(), -1);
    EXPECT_EQ(panel->PanelWidth(), 0);
    bars_->FlashPopupBlocked(true);
    EXPECT_EQ(panel->ImageIndex(), ZoneImage::PopupBlocked);
    // Runs the pending events once. The picture has to survive that, so it cannot be cleared by a
    // zero-length timer. The wait after it limits the removal to five seconds and does not measure
    // the exact time.
    QTest::qWait(0);
    EXPECT_EQ(panel->ImageIndex(), ZoneImage::PopupBlocked);
    QTRY_COMPARE_WITH_TIMEOUT(panel->ImageIndex(), -1, 5000);
}

// Sends hints to a button and to a menu item and reads the text panel. Of a hint with a bar the
// long part is shown, a plain one is shown whole, and for a long part of two lines the second line
// appears.
TEST_F(BarsTest, HintsShowTheirLongPartInTheTextPanel) {
    ShowReduced();
    const std::pair<QString, QString> cases[] = {
        {"Back|Goes back one page", "Goes back one page"},
        {"Plain hint", "Plain hint"},
        {"Short|first line\nsecond line", "second line"},
        {"", ""},
    };
    for (const auto& [hint, shown] : cases) {
        SCOPED_TRACE(hint.toStdString());
        QStatusTipEvent tip(hint);
        QApplication::sendEvent(bars_->FindToolButton("tbStop"), &tip);
        EXPECT_EQ(bars_->StatusBar()->StatusText(TStatusBar::TextPanel), shown);
    }
    // A menu item under the mouse: the status bar shows its long hint.
    QMenu* file = bars_->menu("pmFile");
    file->popup(window_->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY_WITH_TIMEOUT(file->isVisible(), 5000);
    // Making the item active is what sends its status tip, so no pointer movement is needed.
    file->setActiveAction(bars_->action("pmFileClose"));
    EXPECT_EQ(bars_->StatusBar()->StatusText(TStatusBar::TextPanel),
              "Closes the active browser tab");
    file->close();
    // Another window's hints are not this window's business.
    QWidget other;
    // The other widget has no parent and is not part of the window, so its tip must not reach this
    // status bar.
    QStatusTipEvent tip("Elsewhere|Not here");
    QApplication::sendEvent(&other, &tip);
    EXPECT_NE(bars_->StatusBar()->StatusText(TStatusBar::TextPanel), "Not here");
}

// panelDoubleClicked goes out for each of the three panels tried, and the zone and privacy panels
// send a signal of their own as well.
TEST_F(BarsTest, PanelDoubleClicksAreReported) {
    ShowReduced();
    TStatusBar* status = bars_->StatusBar();
    // This panel starts with a width of 0 and could not be clicked; any positive width makes it
    // visible.
    status->PanelAt(TStatusBar::PrivacyPanel)->SetPanelWidth(22);
    QSignalSpy panels(bars_, &TBars::panelDoubleClicked);
    QSignalSpy security(bars_, &TBars::securitySettingsRequested);
    QSignalSpy privacy(bars_, &TBars::privacyReportRequested);
    QTRY_VERIFY_WITH_TIMEOUT(status->PanelAt(TStatusBar::PrivacyPanel)->isVisible(), 5000);

    QTest::mouseDClick(status->PanelAt(TStatusBar::TextPanel), Qt::LeftButton);
    EXPECT_EQ(security.count() + privacy.count(), 0);
    QTest::mouseDClick(status->PanelAt(TStatusBar::ZonePanel), Qt::LeftButton);
    EXPECT_EQ(security.count(), 1);
    EXPECT_EQ(privacy.count(), 0);
    QTest::mouseDClick(status->PanelAt(TStatusBar::PrivacyPanel), Qt::LeftButton);
    EXPECT_EQ(privacy.count(), 1);
    EXPECT_EQ(security.count(), 1);
    ASSERT_EQ(panels.count(), 3);
    // The numbers are panel indexes in the order of the clicks: text 0, zone 5, privacy 3.
    EXPECT_EQ(panels[0][0].toInt(), 0);
    EXPECT_EQ(panels[1][0].toInt(), 5);
    EXPECT_EQ(panels[2][0].toInt(), 3);
}

// The widths stand in the order of the panel indexes, so reordering the panels means reordering
// this table. The -1 of the text panel at index 0 is a marker and not a number of pixels.
TEST_F(BarsTest, StatusPanelsStartWithTheirDesignWidths) {
    const int widths[] = {-1, 0, 0, 0, 50, 150};
    for (int i = 0; i < TStatusBar::kPanelCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bars_->StatusBar()->PanelAt(i)->PanelWidth(), widths[i]);
    }
    // The privacy text is already set while the panel has no width, so widening the panel later is
    // enough to present it.
    EXPECT_EQ(bars_->StatusBar()->StatusText(TStatusBar::PrivacyPanel), Main("PrivacyReportHint"));
}

TEST_F(BarsTest, ShownPanelsSitWholeInsideTheStatusBar) {
    ShowReduced(900);
    TStatusBar* status = bars_->StatusBar();
    bars_->ShowZone(1, "Local intranet");
    status->PanelAt(TStatusBar::PrivacyPanel)->SetPanelWidth(22);
    QTRY_VERIFY_WITH_TIMEOUT(status->PanelAt(TStatusBar::PrivacyPanel)->isVisible(), 5000);
    for (int i : {TStatusBar::PrivacyPanel, TStatusBar::ProgressPanel, TStatusBar::ZonePanel}) {
        SCOPED_TRACE(i);
        const TStatusPanel* panel = status->PanelAt(i);
        EXPECT_EQ(panel->width(), panel->PanelWidth());
        EXPECT_GE(panel->geometry().left(), 0);
        // Positions may settle only after a later layout pass, hence the retry. QRect::right() is
        // left plus width minus 1, so the last column that is still inside is the bar's width
        // minus 1.
        QTRY_VERIFY_WITH_TIMEOUT(panel->geometry().right() <= status->width() - 1, 2000);
    }
}

TEST(BarsProgress, PercentOfTheActiveTabsDownload) {
    const struct {
        // The first four cases have a zero or negative number on one side and form no percentage.
        // The others are rounded, with exact halves going to the even number: 1 of 8 is 12.5 and
        // gives 12, 3 of 8 is 37.5 and gives 38, 3 of 200 is 1.5 and gives 2. Values above the
        // maximum are held at 100.
        qint64 current, maximum;
        const char* text;
    } cases[] = {{0, 100, ""},       {50, 0, ""},        {-1, 5, ""},    {5, -1, ""},
                 {150, 100, "100%"}, {1, 8, "12%"},      {3, 8, "38%"},  {1, 3, "33%"},
                 {2, 3, "67%"},      {100, 100, "100%"}, {1, 200, "0%"}, {3, 200, "2%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(ProgressText(c.current, c.maximum), QString::fromLatin1(c.text));
    }
}

// Sets the indicators one after another on the same status bar, so each call also has to replace
// what the previous one left behind.
TEST_F(BarsTest, SecureZoneAndPrivacyIndicators) {
    TStatusBar* status = bars_->StatusBar();
    const char* const keys[] = {"EncryptionMixed", "EncryptionUnknown",  "Encryption40Bit",
                                "Encryption56Bit", "EncryptionFortezza", "Encryption128Bit"};
    // Levels count from 1 and the table from 0, so level 1 reads keys[0] and level 6 reads
    // keys[5].
    for (int level = 1; level <= 6; ++level) {
        bars_->ShowSecure(true, level);
        EXPECT_EQ(status->PanelAt(TStatusBar::SecurePanel)->ImageIndex(), ZoneImage::Padlock);
        EXPECT_EQ(status->StatusText(TStatusBar::SecurePanel), Main(keys[level - 1]));
    }
    // Levels 0 and 7 lie just outside the six known ones, which checks both ends of the range.
    bars_->ShowSecure(true, 0);
    EXPECT_EQ(status->StatusText(TStatusBar::SecurePanel), "");
    bars_->ShowSecure(true, 7);
    EXPECT_EQ(status->StatusText(TStatusBar::SecurePanel), "");
    // Level 6 is valid in itself, but the first argument decides: when it is false the padlock
    // goes, whatever the level.
    bars_->ShowSecure(false, 6);
    EXPECT_EQ(status->PanelAt(TStatusBar::SecurePanel)->ImageIndex(), -1);
    EXPECT_EQ(status->StatusText(TStatusBar::SecurePanel), "");

    bars_->ShowZone(4, "Restricted sites");
    // The zone number itself serves as the picture index, so zone 4 shows picture 4.
    EXPECT_EQ(status->PanelAt(TStatusBar::ZonePanel)->ImageIndex(), 4);
    EXPECT_EQ(status->StatusText(TStatusBar::ZonePanel), "Restricted sites");
    // A zone of -1 clears the panel, and the text passed with it is dropped.
    bars_->ShowZone(-1, "ignored");
    EXPECT_EQ(status->PanelAt(TStatusBar::ZonePanel)->ImageIndex(), -1);
    EXPECT_EQ(status->StatusText(TStatusBar::ZonePanel), "");

    bars_->ShowPrivacy(true);
    EXPECT_EQ(status->PanelAt(TStatusBar::PrivacyPanel)->ImageIndex(), ZoneImage::PrivacyWarning);
    bars_->ShowPrivacy(false);
    EXPECT_EQ(status->PanelAt(TStatusBar::PrivacyPanel)->ImageIndex(), -1);
}

// The customize menu and the view menu each have an item for the same toolbar. The test switches
// it off through one and back on through the other.
TEST_F(BarsTest, ToolbarToggleHidesTheToolBandAndShrinksTheTopArea) {
    ShowReduced(300);  // narrow: menu and tool bands do not share a row before the toggle
    // The break forces the tool band onto a second row, so the top area has a row to lose.
    // ApplyBandVisibility then lays the bands out again before the height is noted.
    bars_->FindBand("Tool")->SetBreak(true);
    bars_->ApplyBandVisibility();
    const int twoRows = bars_->TopPanel()->height();
    QMenu* customize = bars_->menu("pmCustomize");
    // The handler of aboutToShow brings the check marks into line with the bands, so the menu is
    // opened before they are read.
    Open(customize);
    QAction* toolbar = bars_->action("pmCustomizeToolbar");
    EXPECT_TRUE(toolbar->isChecked());
    EXPECT_FALSE(bars_->action("pmCustomizeMenuBar")->isVisible());
    toolbar->trigger();
    // The item triggered was the customize one; the view item has to follow, since both stand for
    // one setting.
    EXPECT_FALSE(bars_->action("pmViewToolbar")->isChecked());
    EXPECT_TRUE(bars_->FindBand("Tool")->isHidden());
    // One row is left: the menu band's height plus the same 4 pixels as after the first show.
    EXPECT_EQ(bars_->TopPanel()->height(), bars_->FindBand("Menu")->sizeHint().height() + 4);
    EXPECT_LT(bars_->TopPanel()->height(), twoRows);
    // Address and links toggles change only check marks.
    bars_->action("pmCustomizeAddressBar")->trigger();
    EXPECT_TRUE(bars_->action("pmViewAddressBar")->isChecked());
    EXPECT_TRUE(bars_->FindBand("Address")->isHidden());
    bars_->action("pmViewToolbar")->trigger();
    EXPECT_FALSE(bars_->FindBand("Tool")->isHidden());
}

// One action switches the lock both ways. Each step has to change the grippers, the action's check
// mark and the stored option together.
TEST_F(BarsTest, UnlockingShowsGrippersAndStoresTheLockState) {
    ShowReduced();
    Open(bars_->menu("pmCustomize"));
    QAction* lock = bars_->action("axLockToolbars");
    EXPECT_TRUE(lock->isChecked());
    lock->trigger();
    EXPECT_FALSE(bars_->Locked());
    EXPECT_FALSE(lock->isChecked());
    for (const TCoolBand* band : bars_->CoolBar()->Bands()) EXPECT_TRUE(band->GripperVisible());
    // Read right after the trigger: the choice is stored at once and not kept back until the
    // program closes.
    EXPECT_FALSE(options_->GetBool(TCVBoolOption::LockToolbars));
    lock->trigger();
    EXPECT_TRUE(bars_->Locked());
    EXPECT_TRUE(options_->GetBool(TCVBoolOption::LockToolbars));
    for (const TCoolBand* band : bars_->CoolBar()->Bands()) EXPECT_FALSE(band->GripperVisible());
}

// UpdateNavButtons has to keep the tool buttons and the Go menu items in step. The four cases
// cover each combination of the two flags.
TEST_F(BarsTest, BackAndForwardFollowTheActiveTab) {
    const struct {
        bool back, forward;
    } cases[] = {{true, false}, {false, true}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        bars_->UpdateNavButtons(c.back, c.forward);
        EXPECT_EQ(bars_->FindToolButton("tbBack")->isEnabled(), c.back);
        EXPECT_EQ(bars_->FindToolButton("tbForward")->isEnabled(), c.forward);
        EXPECT_EQ(bars_->action("pmMenuGoBack")->isEnabled(), c.back);
        EXPECT_EQ(bars_->action("pmMenuGoForward")->isEnabled(), c.forward);
    }
    // The two flags differ, so a rebuild that reset both buttons to one state, or swapped them,
    // would fail below. The buttons are looked up again because the old ones are gone.
    bars_->UpdateNavButtons(false, true);
    bars_->BuildToolBar();  // the new buttons keep the state
    EXPECT_FALSE(bars_->FindToolButton("tbBack")->isEnabled());
    EXPECT_TRUE(bars_->FindToolButton("tbForward")->isEnabled());
}

TEST_F(BarsTest, CloseButtonsAndLogo) {
    ShowReduced();
    QSignalSpy close(bars_, &TBars::closeTabClicked);
    QSignalSpy closeAll(bars_, &TBars::closeAllClicked);
    QSignalSpy logo(bars_, &TBars::logoClicked);
    QToolButton* closeButton = bars_->FindToolButton("tbClose");
    QToolButton* closeAllButton = bars_->FindToolButton("tbCloseAll");
    ASSERT_NE(closeButton, nullptr);
    ASSERT_NE(closeAllButton, nullptr);
    // Close All has a menu as well as an action of its own: a plain click still emits
    // closeAllClicked once.
    EXPECT_EQ(closeAllButton->menu(), bars_->menu("pmCloseAll"));
    EXPECT_EQ(closeButton->statusTip(), Main("CloseHint").section('|', 1));
    closeButton->click();
    closeAllButton->click();
    EXPECT_EQ(close.count(), 1);
    EXPECT_EQ(closeAll.count(), 1);

    EXPECT_FALSE(bars_->Busy());
    bars_->SetBusy(true);
    EXPECT_TRUE(bars_->Busy());
    bars_->SetBusy(false);
    EXPECT_FALSE(bars_->Busy());
    QTest::mouseClick(bars_->Logo(), Qt::LeftButton);
    EXPECT_EQ(logo.count(), 1);
}

// Points the program folder at a temporary directory with two language files and a decoy, lists
// them through the menu, picks one and lists them again.
TEST_F(BarsTest, LanguageChooserListsLanguageFilesAndStoresTheChoice) {
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath("Languages"));
    // The return type stays void because the ASSERT macros can only return from a void function; a
    // failure there leaves this helper, not the test.
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile file(program.filePath(QStringLiteral("Languages/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // This file ends its lines with CR LF and the next with LF alone, so both forms have to be
    // read.
    write("cveng.ini", "[INFO]\r\nLanguage=English\r\n");
    write("deu.ini", "[INFO]\nLanguage=Deutsch\n");
    write("notes.txt", "[INFO]\nLanguage=Not a language file\n");
    // This setting is global and outlives the test, which is why the last line resets it; the
    // temporary directory is deleted on return.
    platform::SetProgramFolderForTesting(program.path());

    QMenu* languages = bars_->menu("pmMenuViewLanguages");
    Open(languages);
    QStringList captions;
    for (QAction* item : languages->actions()) {
        captions << item->text();
        EXPECT_FALSE(item->isChecked());
    }
    // The captions come from inside the files, the text file is passed over, and the order is not
    // alphabetical by caption, since English stands before Deutsch.
    EXPECT_EQ(captions, (QStringList{"English", "Deutsch"}));
    EXPECT_EQ(languages->actions()[1]->statusTip(), program.filePath("Languages/deu.ini"));

    // The restart notice is answered as soon as it shows.
    QString notice;
    QTimer answer;
    // Triggering the language item blocks while the notice is up, so the answer has to come from a
    // timer running in the dialog's event loop. It polls every 5 ms and does nothing until a
    // confirm box is the active modal window.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TfrmConfirm*>(QApplication::activeModalWidget());
        if (!box) return;
        notice = box->Mmo->text();
        box->cmdOK->click();
    });
    answer.start(5);
    languages->actions()[1]->trigger();
    answer.stop();
    EXPECT_EQ(notice, loader_.GetGlobalText("ChangeRestart"));
    // Only the file name is stored, while the item's status tip holds the full path.
    EXPECT_EQ(options_->GetStr(TCVStrOption::LanguageFile), "deu.ini");

    // Opened again, the menu is listed afresh with this run's choice checked.
    Open(languages);
    // The size stays 2, so the second opening replaced the old entries instead of adding to them.
    // The old action pointers should not be reused after it.
    ASSERT_EQ(languages->actions().size(), 2);
    EXPECT_FALSE(languages->actions()[0]->isChecked());
    EXPECT_TRUE(languages->actions()[1]->isChecked());
    platform::SetProgramFolderForTesting(QString());
}

}  // namespace
