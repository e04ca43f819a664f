/*
 * Checks that the browser keeps its address, history list, menu, focus and settings in step with
 * its engine. Most tests load pages with Visit or NavigateTo, let the scripted engine raise an
 * event, and then compare the browser's state and signals with the engine's own counters. The
 * engine's history and the browser's list are separate and can differ, so some tests look at both.
 * The fixture does not reset the external call policy or the shared error reporter, so the tests
 * that set them put them back themselves.
 */
#include "keeper_browser_fixture.h"

using namespace keeperbrowsertest;

namespace {

TEST_F(KeeperBrowserTest, StartsEmptyAroundTheFactorysEngine) {
    ASSERT_NE(qobject_cast<ScriptedBrowser*>(browser_->Engine()), nullptr);
    EXPECT_EQ(browser_->Engine()->parent(), browser_);
    EXPECT_EQ(browser_->Engine()->widget()->parentWidget(), browser_);
    // With the engine's widget as focus proxy, giving the focus to the browser puts it on the
    // page, where the keys are handled.
    EXPECT_EQ(browser_->focusProxy(), browser_->Engine()->widget());
    EXPECT_TRUE(browser_->CurrentURL().isEmpty());
    EXPECT_FALSE(browser_->CanGoBack());
    EXPECT_FALSE(browser_->CanGoForward());
    EXPECT_EQ(browser_->History().Count(), 0);
    // The size reported before any page is loaded. Other tests use this 2 to show that a size was
    // not taken over.
    EXPECT_EQ(browser_->GetTextSize(), 2);
}

TEST_F(KeeperBrowserTest, AddOnClassIdsAreAcceptedAndSkipped) {
    // One well-formed id, one malformed and one empty. None of them may keep the browser from
    // being built or from loading a page.
    TKeeperBrowser other(window_.get(), {QStringLiteral("{00000000-1111-2222-3333-444444444444}"),
                                         QStringLiteral("not a class id"), QString()});
    other.NavigateTo(Page(1));
    EXPECT_EQ(other.CurrentURL(), Page(1));
}

TEST_F(KeeperBrowserTest, KeepsAddressTitleAndBackForwardStates) {
    // Titles are set by address before the visit, so the engine has this one ready when page 2
    // loads, and again when the user comes back to it.
    Engine()->setPageTitle(Page(2), QStringLiteral("Second"));
    QSignalSpy titles(browser_, &TKeeperBrowser::OnTitleChangeWrapper);
    QSignalSpy completes(browser_, &TKeeperBrowser::OnNavigateComplete2Wrapper);
    QSignalSpy documents(browser_, &TKeeperBrowser::OnDocumentCompleteWrapper);
    QSignalSpy commands(browser_, &TKeeperBrowser::OnCommandStateChangeWrapper);
    Visit(1, 3);
    EXPECT_EQ(browser_->CurrentURL(), Page(3));
    EXPECT_FALSE(browser_->CanGoForward());
    EXPECT_TRUE(browser_->CanGoBack());
    EXPECT_EQ(completes.size(), 3);
    EXPECT_EQ(documents.size(), 3);
    EXPECT_EQ(commands.size(), 6);
    ASSERT_EQ(browser_->History().Count(), 3);
    // History items count from 0, so item 1 is page 2.
    EXPECT_EQ(browser_->History().Item(1).Title, QStringLiteral("Second"));

    browser_->GoBack();
    EXPECT_EQ(browser_->CurrentURL(), Page(2));
    EXPECT_EQ(browser_->PageTitle(), QStringLiteral("Second"));
    // Going back announces the title again. An owner that shows it in a caption or tab needs no
    // separate lookup.
    EXPECT_EQ(titles.last().at(0).toString(), QStringLiteral("Second"));
    EXPECT_TRUE(browser_->CanGoForward());
    // Going back moves the position from 2 to 1 and drops nothing: the count stays 3, so forward
    // still has page 3 to go to.
    EXPECT_EQ(browser_->History().Current(), 1);
    EXPECT_EQ(browser_->History().Count(), 3);

    // A title change while on the page renames its entry.
    Engine()->scriptTitleChange(QStringLiteral("Q&A"));
    EXPECT_EQ(browser_->PageTitle(), QStringLiteral("Q&A"));
    EXPECT_EQ(browser_->History().Item(1).Title, QStringLiteral("Q&A"));
}

TEST_F(KeeperBrowserTest, MovesInsideTheDocumentAreHistoryStepsNobodyCanCancel) {
    Visit(1, 1);
    QStringList asked;
    // This handler would cancel whatever it is asked about. That its list stays empty shows that a
    // move inside the document is not offered for cancelling at all.
    const auto refuse = QObject::connect(
        browser_, &TKeeperBrowser::OnBeforeNavigate2Wrapper, browser_,
        [&asked](const QString& url, platform::FrameId, const QString&, bool* cancel) {
            asked << url;
            *cancel = true;
        });
    QSignalSpy completes(browser_, &TKeeperBrowser::OnNavigateComplete2Wrapper);
    // The escaped space must come through unchanged in the address, the signal and the history
    // entry.
    const QString anchored = Page(1) + QStringLiteral("#part%202");
    Engine()->scriptSameDocumentNavigation(anchored);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(browser_->CurrentURL(), anchored);
    EXPECT_TRUE(browser_->CanGoBack());
    // The owner still gets one completion, with the frame as argument 0 and the address as
    // argument 1, so it can follow such moves just as it follows page loads.
    ASSERT_EQ(completes.size(), 1);
    EXPECT_EQ(completes.at(0).at(1).toString(), anchored);
    ASSERT_EQ(browser_->History().Count(), 2);
    EXPECT_EQ(browser_->History().Current(), 1);
    EXPECT_EQ(browser_->History().Item(1).URL, anchored);

    // The next ordinary navigation is counted as before.
    QObject::disconnect(refuse);
    Visit(2, 2);
    EXPECT_EQ(browser_->History().Count(), 3);
    EXPECT_EQ(browser_->History().Current(), 2);
}

TEST_F(KeeperBrowserTest, GoBackAndForwardOnlyWhenEnabled) {
    browser_->NavigateTo(Page(1));
    browser_->GoBack();
    browser_->GoForward();
    // With a single page there is nothing on either side of index 0, so both calls must leave the
    // engine where it is.
    EXPECT_EQ(Engine()->historyIndex(), 0);
    EXPECT_EQ(browser_->CurrentURL(), Page(1));
}

TEST_F(KeeperBrowserTest, CancelledNavigationChangesNothing) {
    Visit(1, 2);
    QObject::connect(browser_, &TKeeperBrowser::OnBeforeNavigate2Wrapper, browser_,
                     [](const QString& url, platform::FrameId, const QString&, bool* cancel) {
                         if (url.contains(QLatin1String("blocked"))) *cancel = true;
                     });
    // The engine learns of the refusal through the cancel flag and returns false. Address and list
    // remain those of page 2.
    EXPECT_FALSE(Engine()->scriptNavigate(QStringLiteral("http://dms.test/blocked")));
    EXPECT_EQ(browser_->CurrentURL(), Page(2));
    EXPECT_EQ(browser_->History().Count(), 2);
    // The cancelled navigation stays pending until a completion of the same frame arrives.
    Engine()->scriptNavigate(Page(3));
    EXPECT_EQ(browser_->History().Count(), 3);
    // The new entry carries the address that was completed, not the refused one that was still
    // pending.
    EXPECT_EQ(browser_->History().Item(2).URL, Page(3));
}

TEST_F(KeeperBrowserTest, ThirtyPagesThroughTheBrowserKeepTwentyFive) {
    Visit(1, 30);
    EXPECT_EQ(browser_->History().Count(), 25);
    EXPECT_EQ(browser_->History().Current(), 24);
    // The list holds 25 entries and drops the oldest. After 30 pages the first five are gone, so
    // item 0 is page 6 and the current position is 24, the last one.
    EXPECT_EQ(browser_->History().Item(0).URL, Page(6));
}

TEST_F(KeeperBrowserTest, GoHistoryMovesEngineAndList) {
    Visit(1, 5);
    // Five visits leave the position at 4, and two steps back give 2, which is page 3 as items
    // count from 0.
    browser_->GoHistory(-2);
    EXPECT_EQ(Engine()->historyIndex(), 2);
    EXPECT_EQ(browser_->History().Current(), 2);
    EXPECT_EQ(browser_->CurrentURL(), Page(3));
    // Beyond the start the engine cannot go; the list still moves to its first entry.
    browser_->GoHistory(-5);
    EXPECT_EQ(Engine()->historyIndex(), 2);
    // The step is clamped to the list: 2 - 5 = -3 becomes 0. The engine ignores a step it cannot
    // make and stays at 2, so from here the two positions differ.
    EXPECT_EQ(browser_->History().Current(), 0);
    browser_->GoHistory(9);
    // Clamped at the other end: 0 + 9 = 9 becomes 4, the last of five entries.
    EXPECT_EQ(browser_->History().Current(), 4);
}

TEST_F(KeeperBrowserTest, GoHistoryWithoutDocumentDoesNothing) {
    browser_->GoHistory(-1);
    EXPECT_EQ(browser_->History().Current(), 0);
    EXPECT_TRUE(Engine()->navigateCalls().isEmpty());
}

TEST_F(KeeperBrowserTest, HistoryLengthZeroRestartsTheList) {
    Visit(1, 3);
    // An engine that reports a history of length 0 is taken to have started afresh. The three old
    // entries are dropped, and page 4 becomes the only one.
    Engine()->setHistoryLengthOverride(0);
    browser_->NavigateTo(Page(4));
    ASSERT_EQ(browser_->History().Count(), 1);
    EXPECT_EQ(browser_->History().Item(0).URL, Page(4));
}

TEST_F(KeeperBrowserTest, MailAddressesReachTheOwnerButNotTheHistory) {
    Visit(1, 2);
    QSignalSpy before(browser_, &TKeeperBrowser::OnBeforeNavigate2Wrapper);
    Engine()->scriptNavigate(QStringLiteral("mailto:parts@dms.test"));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before.first().at(0).toString(), QStringLiteral("mailto:parts@dms.test"));
    // The owner is asked about a mail address and can react to it, but no page comes of it, so the
    // count stays 2.
    EXPECT_EQ(browser_->History().Count(), 2);
    Engine()->scriptNavigate(QStringLiteral("JavaScript:void(0)"));
    // A javascript address does count as a step, 2 to 3, whatever the case of its scheme.
    EXPECT_EQ(browser_->History().Count(), 3);
}

TEST_F(KeeperBrowserTest, TargetedFrameNavigationsMakeEntries) {
    Engine()->setFrameCount(2);
    Visit(1, 1);
    // A load in a subframe becomes a history step when it was aimed at a named target. The name is
    // kept in the entry's Frame, next to the address of the frame's page.
    Engine()->scriptFrameNavigate(platform::kSubFrame, Page(7), QStringLiteral("main"), true);
    ASSERT_EQ(browser_->History().Count(), 2);
    EXPECT_EQ(browser_->History().Item(1).URL, Page(7));
    EXPECT_EQ(browser_->History().Item(1).Frame, QStringLiteral("main"));
    // A frame load without a target is not a step; the address stays the top page's.
    Engine()->scriptFrameNavigate(platform::kSubFrame, Page(8), QString(), false);
    EXPECT_EQ(browser_->History().Count(), 2);
    EXPECT_EQ(browser_->CurrentURL(), Page(1));
}

TEST_F(KeeperBrowserTest, ContextMenuHasTheNineItemsWithTheirStates) {
    Visit(1, 2);
    platform::ContextMenuInfo info;
    info.globalPos = QPoint(10, 10);
    info.canCopy = true;
    Engine()->scriptContextMenu(info);
    QMenu* menu = browser_->ContextMenu();
    ASSERT_TRUE(menu->isVisible());
    // Fetched once and used for all the showings below: the menu keeps its actions and only
    // updates their states, so these pointers stay good.
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 9);
    // An empty caption marks a separator. The positions matter, as the checks below address the
    // items by index.
    const QStringList captions = {QStringLiteral("Open in New Tab"),
                                  QString(),
                                  "&Back",
                                  "&Forward",
                                  QString(),
                                  "Cu&t",
                                  "&Copy",
                                  "&Paste",
                                  "&Print..."};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(items[i]->isSeparator(), captions[i].isEmpty()) << i;
        if (!captions[i].isEmpty()) {
            EXPECT_EQ(items[i]->text(), captions[i]) << i;
        }
    }
    EXPECT_EQ(items[5]->statusTip(),
              QStringLiteral("Removes the selection and puts it on the clipboard"));
    EXPECT_FALSE(items[0]->isEnabled());  // Not on a link.
    EXPECT_TRUE(items[2]->isEnabled());   // Back.
    EXPECT_FALSE(items[3]->isEnabled());  // Forward.
    EXPECT_FALSE(items[5]->isEnabled());  // Cut.
    EXPECT_TRUE(items[6]->isEnabled());   // Copy.
    EXPECT_FALSE(items[7]->isEnabled());  // Paste.
    EXPECT_TRUE(items[8]->isEnabled());   // Print: there is a document.
    menu->hide();

    // Same menu, new request: the link enables the first item and canPaste enables Paste. Cut
    // stays off, as canCut was not set.
    info.linkUrl = Page(9);
    info.canPaste = true;
    Engine()->scriptContextMenu(info);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_TRUE(items[7]->isEnabled());
    items[0]->trigger();
    EXPECT_EQ(Engine()->contextLinkOpenCount(), 1);
    // The request is used up: a second click does nothing.
    items[0]->trigger();
    // Copy was enabled too, but it belongs to the same used-up request, so it must not reach the
    // engine either.
    items[6]->trigger();
    EXPECT_EQ(Engine()->contextLinkOpenCount(), 1);
    EXPECT_TRUE(Engine()->editCommands().isEmpty());
    menu->hide();

    // Each command needs a request of its own, so the engine asks for the menu again before Copy
    // and once more before Back.
    Engine()->scriptContextMenu(info);
    items[6]->trigger();
    EXPECT_EQ(Engine()->editCommands(), QList<platform::EditCommand>{platform::EditCommand::Copy});
    menu->hide();
    Engine()->scriptContextMenu(info);
    items[2]->trigger();
    EXPECT_EQ(browser_->CurrentURL(), Page(1));
    menu->hide();
}

TEST_F(KeeperBrowserTest, ContextMenuWithoutDocumentDisablesPrint) {
    platform::ContextMenuInfo info;
    Engine()->scriptContextMenu(info);
    QMenu* menu = browser_->ContextMenu();
    // Item 8 is Print and item 2 is Back. Neither has anything to work on before the first page.
    EXPECT_FALSE(menu->actions().at(8)->isEnabled());
    EXPECT_FALSE(menu->actions().at(2)->isEnabled());
    menu->hide();
}

TEST_F(KeeperBrowserTest, ExternalCallsAreRaisedAgain) {
    // Lets every address make external calls. The policy is static and the fixture does not reset
    // it, so it is cleared below, before the checks.
    platform::BrowserEngine::setExternalCallPolicy([](const QUrl&) { return true; });
    browser_->NavigateTo(QStringLiteral("http://dms.test/"));
    QSignalSpy external(browser_, &TKeeperBrowser::OnNextNewExternal);
    QSignalSpy popup(browser_, &TKeeperBrowser::OnNextNewPopup);
    QSignalSpy on(browser_, &TKeeperBrowser::OnUserLoggedOn);
    QSignalSpy off(browser_, &TKeeperBrowser::OnUserLoggedOff);
    // Call names are matched without regard to case. The unknown name at the end must raise none
    // of the four signals, which is why each count is exactly 1.
    Engine()->scriptExternalCall(QStringLiteral("NextNewPopup"));
    Engine()->scriptExternalCall(QStringLiteral("nextnewexternal"));
    Engine()->scriptExternalCall(QStringLiteral("USERLOGGEDON"));
    Engine()->scriptExternalCall(QStringLiteral("userloggedoff"));
    Engine()->scriptExternalCall(QStringLiteral("somethingelse"));
    platform::BrowserEngine::setExternalCallPolicy({});
    EXPECT_EQ(external.size(), 1);
    EXPECT_EQ(popup.size(), 1);
    EXPECT_EQ(on.size(), 1);
    EXPECT_EQ(off.size(), 1);
}

TEST_F(KeeperBrowserTest, ScriptErrorsAreShownUnlessSuppressed) {
    // With an interval of 0, only a box that is still open can hold back the next one.
    ScriptErrorReporter reporter(0);
    // The shared pointer refers to a local object, so it is set back to null before the reporter
    // goes out of scope.
    ScriptErrorReporter::SetShared(&reporter);
    browser_->NavigateTo(Page(1));
    TKeeperBrowser::SetSuppressScriptErrors(true);
    Engine()->scriptScriptError(QStringLiteral("x is not defined"), 3, Page(1));
    EXPECT_EQ(reporter.Box(), nullptr);

    TKeeperBrowser::SetSuppressScriptErrors(false);
    Engine()->scriptScriptError(QStringLiteral("x is not defined"), 3, Page(1));
    QMessageBox* box = reporter.Box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(FindTopLevel<QMessageBox>(QStringLiteral("ScriptErrorBox")), box);
    EXPECT_FALSE(box->isModal());
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("x is not defined")));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral(":3")));
    box->close();
    ScriptErrorReporter::SetShared(nullptr);
}

TEST(ScriptErrorReporter, OneBoxAtATimeAndNotTooOften) {
    QWidget parent;
    {
        ScriptErrorReporter reporter(0);
        EXPECT_TRUE(reporter.Report(&parent, QStringLiteral("first"), 1, QStringLiteral("a.js")));
        // More errors while it is open make no more boxes.
        EXPECT_FALSE(reporter.Report(&parent, QStringLiteral("second"), 2, QStringLiteral("a.js")));
        ASSERT_NE(reporter.Box(), nullptr);
        // The open box keeps the first error; the second report neither replaces its text nor adds
        // to it.
        EXPECT_TRUE(reporter.Box()->informativeText().contains(QStringLiteral("first")));
        reporter.Box()->close();
        // Closing the box clears it at once, and with an interval of 0 the third error may then
        // open a new one.
        EXPECT_EQ(reporter.Box(), nullptr);
        EXPECT_TRUE(reporter.Report(&parent, QStringLiteral("third"), 3, QStringLiteral("a.js")));
        EXPECT_TRUE(reporter.Box()->informativeText().contains(QStringLiteral("third")));
    }
    // An interval far longer than the test, so the second report is bound to come too early.
    ScriptErrorReporter slow(60 * 60 * 1000);
    EXPECT_TRUE(slow.Report(&parent, QStringLiteral("first"), 1, QString()));
    slow.Box()->close();
    // Closed, but shown too recently for another.
    EXPECT_FALSE(slow.Report(&parent, QStringLiteral("again"), 1, QString()));
    // No box is open, so the refusal above comes from the interval and not from the rule of one
    // box at a time.
    EXPECT_EQ(slow.Box(), nullptr);
}

TEST_F(KeeperBrowserTest, BorderAndScrollBars) {
    EXPECT_EQ(browser_->frameShadow(), QFrame::Sunken);
    EXPECT_NE(browser_->frameShape(), QFrame::NoFrame);
    // The switch is static. A new browser reads it while being built, and the fixture's destructor
    // turns it off again.
    TKeeperBrowser::SetUseFlatBrowserBorder(true);
    TKeeperBrowser flat(window_.get());
    EXPECT_EQ(flat.frameShape(), QFrame::NoFrame);
    // An existing browser takes the switch with its next page.
    browser_->NavigateTo(Page(1));
    EXPECT_EQ(browser_->frameShape(), QFrame::NoFrame);

    EXPECT_TRUE(Engine()->scrollBarsVisible());
    browser_->SetNoScroll(true);
    EXPECT_TRUE(browser_->NoScroll());
    // The setting reaches the engine at once; no new page is needed.
    EXPECT_FALSE(Engine()->scrollBarsVisible());
}

TEST_F(KeeperBrowserTest, PageKeysReachThePageAndProgramShortcutsStillWork) {
    QMainWindow main;
    // The main window becomes the owner of the central widget and deletes it, browser included, at
    // the end of this test. release() is needed so that the fixture does not delete it a second
    // time.
    main.setCentralWidget(window_.release());
    struct Shortcut {
        QKeySequence keys;
        int triggered = 0;
    };
    // The order fixes the index into counts: 0 Left, 1 Backspace, 2 Ctrl+T, 3 Up, 4 Alt+Left, 5
    // Page Down.
    const QKeySequence sequences[] = {
        QKeySequence(Qt::Key_Left),           QKeySequence(Qt::Key_Backspace),
        QKeySequence(Qt::CTRL | Qt::Key_T),   QKeySequence(Qt::Key_Up),
        QKeySequence(Qt::ALT | Qt::Key_Left), QKeySequence(Qt::Key_PageDown)};
    std::vector<int> counts(std::size(sequences), 0);
    for (size_t i = 0; i < std::size(sequences); ++i) {
        auto* action = new QAction(&main);
        action->setShortcut(sequences[i]);
        QObject::connect(action, &QAction::triggered, [&counts, i] { ++counts[i]; });
        main.addAction(action);
    }
    main.show();
    main.activateWindow();
    // Qt triggers these shortcuts only in the active window, so without this wait the counts could
    // stay 0 for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    browser_->NavigateTo(Page(1));
    QWidget* page = Engine()->widget();
    page->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->hasFocus(); }));

    // The focus is on the page but in no input field. What happens to a key depends on this state,
    // so it is set anew for each case below.
    platform::FocusState body;
    body.known = true;
    body.tag = QStringLiteral("BODY");
    Engine()->setFocusState(body);

    QTest::keyClick(page, Qt::Key_Left);
    QTest::keyClick(page, Qt::Key_PageDown);
    QTest::keyClick(page, Qt::Key_Up);
    // The program has shortcuts for all three keys, yet they must not fire: plain arrows and Page
    // Down scroll the page.
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[5], 0);
    EXPECT_EQ(counts[3], 0);
    // Program shortcuts work while the page has the focus.
    QTest::keyClick(page, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(counts[2], 1);
    QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(counts[4], 1);
    // The keypad's arrows are offered to the program.
    QTest::keyClick(page, Qt::Key_Up, Qt::KeypadModifier);
    EXPECT_EQ(counts[3], 1);
    // Backspace outside a field is the program's; in a field it is the page's.
    QTest::keyClick(page, Qt::Key_Backspace);
    EXPECT_EQ(counts[1], 1);
    platform::FocusState input = body;
    input.tag = QStringLiteral("INPUT");
    Engine()->setFocusState(input);
    QTest::keyClick(page, Qt::Key_Backspace);
    // Still 1 from the press outside a field. If the program took the key here, the user could not
    // delete typed text with it.
    EXPECT_EQ(counts[1], 1);
    // In a text field the arrow keys are offered to the program first.
    QTest::keyClick(page, Qt::Key_Up);
    // The keypad press made it 1 and this one makes it 2. On the body, the same key left the count
    // alone.
    EXPECT_EQ(counts[3], 2);
    // An element that can be edited counts as a field whatever its tag is, so Backspace stays with
    // the page here as well.
    platform::FocusState editable = body;
    editable.tag = QStringLiteral("DIV");
    editable.editable = true;
    Engine()->setFocusState(editable);
    QTest::keyClick(page, Qt::Key_Backspace);
    EXPECT_EQ(counts[1], 1);
}

TEST_F(KeeperBrowserTest, TabMovesFromProgramControlsToThePage) {
    window_->show();
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    field_->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field_->hasFocus(); }));
    QTest::keyClick(field_, Qt::Key_Tab);
    // Tab leaves the text field for the next widget in the chain. The engine may take note of the
    // focus a little later, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Engine()->hasFocus(); }));
    // hasFocus() on a widget with a focus proxy answers for the proxy, so either form will do.
    EXPECT_TRUE(browser_->hasFocus() || Engine()->widget()->hasFocus());
}

// Before the first page, the commands must neither reach the engine nor open a dialog. Those that
// return something give an empty path, null or no value.
TEST_F(KeeperBrowserTest, CommandsWithoutDocumentDoNothing) {
    browser_->SelectAll();
    browser_->Copy();
    browser_->Cut();
    browser_->Paste();
    browser_->Print(false);
    browser_->ViewSource();
    browser_->SetTextSize(4);
    browser_->FindInPage();
    browser_->ShowProperties();
    EXPECT_TRUE(Engine()->editCommands().isEmpty());
    EXPECT_EQ(Engine()->printCount(), 0);
    EXPECT_EQ(Engine()->viewSourceCount(), 0);
    // The request for size 4 was dropped, not kept for the first page.
    EXPECT_EQ(browser_->GetTextSize(), 2);
    EXPECT_EQ(FindTopLevel<FindDialog>(), nullptr);
    EXPECT_EQ(FindTopLevel<PagePropertiesDialog>(), nullptr);
    EXPECT_TRUE(browser_->CreateDesktopShortcut().isEmpty());
    EXPECT_EQ(browser_->AddToFavorites(QDir::tempPath()), nullptr);
    EXPECT_FALSE(browser_->ActiveDocument().has_value());
}

TEST_F(KeeperBrowserTest, EditCommandsGoToThePageWithTheFocus) {
    window_->show();
    browser_->NavigateTo(Page(1));
    // The text field has the focus on purpose: the edit commands must still act on the page, and
    // they bring the focus there.
    field_->setFocus();
    browser_->SelectAll();
    browser_->Copy();
    browser_->Cut();
    browser_->Paste();
    using platform::EditCommand;
    EXPECT_EQ(Engine()->editCommands(),
              (QList<EditCommand>{EditCommand::SelectAll, EditCommand::Copy, EditCommand::Cut,
                                  EditCommand::Paste}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Engine()->widget()->hasFocus(); }));
}

TEST_F(KeeperBrowserTest, TextSizeOutsideTheScaleLeavesTheSizeAsItIs) {
    browser_->NavigateTo(Page(1));
    struct Case {
        int set, get;
    };
    // The scale runs from 0 to 4, and a value outside it is ignored, not clamped. The order
    // matters: 9, -2 and 5 all leave the 3 that was set just before them, where clamping would
    // give 4, 0 and 4.
    const Case cases[] = {{4, 4}, {0, 0}, {3, 3}, {9, 3}, {-2, 3}, {5, 3}, {1, 1}};
    for (const Case& c : cases) {
        browser_->SetTextSize(c.set);
        EXPECT_EQ(browser_->GetTextSize(), c.get) << c.set;
    }
}

TEST_F(KeeperBrowserTest, RefreshCommands) {
    browser_->NavigateTo(Page(1));
    browser_->RefreshPage();
    EXPECT_EQ(Engine()->refreshCount(), 1);
    // Both commands refresh once and differ in the level passed to the engine: 0 here, 3 for the
    // complete one.
    EXPECT_EQ(Engine()->lastRefreshLevel(), 0);
    browser_->RefreshCompletely();
    EXPECT_EQ(Engine()->refreshCount(), 2);
    EXPECT_EQ(Engine()->lastRefreshLevel(), 3);
}

TEST_F(KeeperBrowserTest, NavigateToStopsARunningLoadFirst) {
    Engine()->setAutoLoad(false);
    browser_->NavigateTo(Page(1));
    // Nothing was loading before page 1, so there was nothing to stop.
    EXPECT_EQ(Engine()->stopCount(), 0);
    // A navigation still loading when the next one is asked for.
    QObject::connect(browser_, &TKeeperBrowser::OnNavigateComplete2Wrapper, browser_,
                     [this](platform::FrameId, const QString& url) {
                         // The new navigation is asked for from inside the completion signal of
                         // page 2, while that page is still loading. The address check keeps the
                         // handler from answering the completion of page 3 with yet another
                         // navigation.
                         if (url == Page(2)) browser_->NavigateTo(Page(3));
                     });
    Engine()->scriptNavigate(Page(2));
    EXPECT_EQ(Engine()->stopCount(), 1);
    // Lists only what the browser asked the engine for. Page 2 was started by the engine itself,
    // so it is missing here.
    EXPECT_EQ(Engine()->navigateCalls(), (QStringList{Page(1), Page(3)}));
}

}  // namespace

namespace {

TEST(KeeperBrowserLifetime, DestroyingTheBrowserFreesItsEngine) {
    // This test does without the fixture, so it installs its own creator, which has to exist
    // before the browser is made.
    platform::ScopedEngineCreator creator(
        [](QObject* parent) { return new ScriptedBrowser(parent); });
    QWidget owner;
    auto* browser = new TKeeperBrowser(&owner);
    // A QPointer turns null when its object is destroyed, so it can be checked safely after the
    // delete.
    QPointer<platform::BrowserEngine> engine = browser->Engine();
    QPointer<QWidget> view = engine->widget();
    browser->NavigateTo(QStringLiteral("http://dms.test/"));
    // The owner is still alive at this point, so the engine and its view must go with the browser
    // itself. They must also be gone at once, as no event loop runs before the checks.
    delete browser;
    EXPECT_TRUE(engine.isNull());
    EXPECT_TRUE(view.isNull());
}

}  // namespace
