/*
 * Plays the part of a page through a scripted engine and checks what the tab, the strip that holds
 * it and the fake host show afterwards. A test usually takes tabs from the host, reaches the
 * engine behind one with EngineOf and makes it navigate, open windows, report progress or call
 * out. Loads run to their end inside the call that starts them, so results are read on the next
 * line. Closing a loaded page and deleting a tab need the event loop, hence the spies that wait
 * and the QPointer checks. The host's switches and records outlast a single step, so loops set or
 * clear them before each row.
 */
#include "browser_tab_fixture.h"

using namespace browsertabtest;

namespace {

// --- Creation ---

TEST_F(BrowserTabTest, CreationPutsTheTabIntoTheStripAsTheActivePage) {
    // The argument asks for a hidden tab: false gives one that shows at once, true one that stays
    // out of sight and waits for its first navigation.
    TBrowserTab* first = host_->NewTab(false);
    TBrowserTab* hidden = host_->NewTab(true);
    ASSERT_EQ(strip_->PageCount(), 2);
    // Page indexes count hidden pages too, so the newest page is the active one although its tab
    // cannot be seen.
    EXPECT_EQ(strip_->ActivePageIndex(), hidden->PageIndex());
    EXPECT_TRUE(first->TabVisible());
    EXPECT_FALSE(hidden->TabVisible());
    EXPECT_TRUE(hidden->AwaitingFirstNavigation());
    EXPECT_FALSE(first->AwaitingFirstNavigation());
    EXPECT_EQ(first->IconIndex(), -1);
    EXPECT_TRUE(first->Resizable());
    EXPECT_FALSE(first->HideFromCloseAll());
    // The browser widget is a child of its tab, so Qt destroys it together with the tab.
    EXPECT_EQ(first->Browser()->parentWidget(), first);
    // At position 0 the new page goes in front.
    auto* front = new TBrowserTab(host_.get(), strip_, 0, false, window_.get());
    // Inserting in front moves the pages behind it: first goes from 0 to 1. A page index is
    // therefore read afresh from the tab whenever it is needed, not stored.
    EXPECT_EQ(front->PageIndex(), 0);
    EXPECT_EQ(first->PageIndex(), 1);
}

// --- Titles ---

TEST_F(BrowserTabTest, TitlesAreShortenedByTheLimit) {
    // Both titles are longer than 50 characters, the longest caption text kept when the host's
    // limit is 0 or larger than that.
    const QString sixty = QString(60, QLatin1Char('t'));
    const QString seventy = QString(70, QLatin1Char('s'));
    // A limit of 35 cuts 60 characters to 35 and adds three dots. Limits of 0 and 100 both cut at
    // 50. A title exactly as long as the limit stays whole and gets no dots, and the address of
    // the blank page is replaced by a word.
    struct Case {
        int limit;
        QString title;
        QString caption;
    } cases[] = {
        {35, sixty, QString(35, QLatin1Char('t')) + QStringLiteral("...")},
        {0, sixty, QString(50, QLatin1Char('t')) + QStringLiteral("...")},
        {100, sixty, QString(50, QLatin1Char('t')) + QStringLiteral("...")},
        {100, seventy, QString(50, QLatin1Char('s')) + QStringLiteral("...")},
        {35, QString(35, QLatin1Char('e')), QString(35, QLatin1Char('e'))},
        {0, QString(50, QLatin1Char('f')), QString(50, QLatin1Char('f'))},
        {10, QStringLiteral("Short"), QStringLiteral("Short")},
        {35, QStringLiteral("about:blank"), QStringLiteral("Blank")},
    };
    TBrowserTab* tab = host_->NewTab(false);
    for (const Case& c : cases) {
        // The limit is read when a title is set, so it has to be in place before SetTabTitle;
        // changing it alone is not expected to redo a caption.
        host_->limitTitleLength = c.limit;
        tab->SetTabTitle(c.title);
        EXPECT_EQ(CaptionOf(tab), c.caption) << c.limit << " " << c.title.toStdString();
        // The hint keeps the title as it was given, uncut and with about:blank left as it is, so
        // the full text can still be read there.
        EXPECT_EQ(HintOf(tab), c.title);
    }
}

// The strip reads a doubled ampersand in a caption as one literal character, which DisplayText
// undoes. The hint and TitleText are not captions in that sense and must keep the single one.
TEST_F(BrowserTabTest, AmpersandsAreDoubledInTheCaptionOnly) {
    TBrowserTab* tab = LoadedTab(QStringLiteral("http://dms.example/"));
    // Loading the tab may already have signalled titles, so only the increase is compared.
    const int titlesBefore = host_->signalled.titles;
    EngineOf(tab)->scriptTitleChange(QStringLiteral("Sales & Service"));
    EXPECT_EQ(CaptionOf(tab), QStringLiteral("Sales && Service"));
    EXPECT_EQ(TCVPageControl::DisplayText(CaptionOf(tab)), QStringLiteral("Sales & Service"));
    EXPECT_EQ(HintOf(tab), QStringLiteral("Sales & Service"));
    EXPECT_EQ(tab->TitleText(), QStringLiteral("Sales & Service"));
    EXPECT_EQ(host_->signalled.titles, titlesBefore + 1);
    // Shortening counts the title's own characters; the doubling comes after it.
    host_->limitTitleLength = 5;
    // The first five characters are A&B&C, which become A&&B&&C before the dots. Doubling first
    // and cutting to five would leave A&&B&, with half a pair at the end.
    tab->SetTabTitle(QStringLiteral("A&B&C&D"));
    EXPECT_EQ(CaptionOf(tab), QStringLiteral("A&&B&&C..."));
}

TEST_F(BrowserTabTest, StickyNameReplacesThePageTitle) {
    ScriptedBrowser* engine = nullptr;
    TBrowserTab* tab = host_->NewTab(false);
    engine = EngineOf(tab);
    // The title is tied to the address before the navigation, so that the load itself delivers it.
    engine->setPageTitle(QStringLiteral("http://dms.example/a"), QStringLiteral("Orders"));
    tab->NavigateTab(QStringLiteral("http://dms.example/a"));
    EXPECT_EQ(CaptionOf(tab), QStringLiteral("Orders"));
    // The name takes effect at once, without a reload, and has its ampersand doubled like a page
    // title.
    tab->SetStickyName(QStringLiteral("Mine & yours"));
    EXPECT_EQ(CaptionOf(tab), QStringLiteral("Mine && yours"));
    engine->scriptTitleChange(QStringLiteral("Invoices"));
    EXPECT_EQ(CaptionOf(tab), QStringLiteral("Mine && yours"));
    // The title event is still taken in while the name covers it: the hint follows the page and
    // only the caption holds still.
    EXPECT_EQ(HintOf(tab), QStringLiteral("Invoices"));
    // Clearing the name brings back Invoices, not Orders, so the tab has to remember the latest
    // title even while it is not displayed.
    tab->SetStickyName(QString());
    EXPECT_EQ(CaptionOf(tab), QStringLiteral("Invoices"));
}

TEST_F(BrowserTabTest, RenamePromptProposesTheNameAndRenamesOnOk) {
    TBrowserTab* tab = host_->NewTab(false);
    ScriptedBrowser* engine = EngineOf(tab);
    engine->setPageTitle(QStringLiteral("http://dms.example/parts"), QStringLiteral("Parts"));
    tab->NavigateTab(QStringLiteral("http://dms.example/parts"));

    // The prompt returns while its dialog is still open, which lets the test fill it in. The
    // QPointer turns null once the dialog has been deleted.
    QPointer<QInputDialog> dialog = tab->ShowRenamePrompt();
    // The lines below dereference the dialog, so the test stops here if there is none.
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), Global("StickyNameTitle"));
    EXPECT_EQ(dialog->labelText(), Global("StickyNamePrompt"));
    EXPECT_EQ(dialog->textValue(), QStringLiteral("Parts"));
    // The text goes into the dialog's own edit field, as typing would put it there, and is taken
    // over on accept.
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("Stock"));
    dialog->accept();
    EXPECT_EQ(tab->StickyName(), QStringLiteral("Stock"));
    EXPECT_EQ(CaptionOf(tab), QStringLiteral("Stock"));
    // The closed dialog is deleted from the event loop. Waiting for that shows that none is left
    // behind before the pointer is used for the next one.
    QTRY_VERIFY(!dialog);

    // The name is proposed next time; an empty answer brings the page title back.
    dialog = tab->ShowRenamePrompt();
    // A sticky name takes precedence over the page title as the proposal.
    EXPECT_EQ(dialog->textValue(), QStringLiteral("Stock"));
    dialog->findChild<QLineEdit*>()->clear();
    dialog->accept();
    EXPECT_TRUE(tab->StickyName().isEmpty());
    EXPECT_EQ(CaptionOf(tab), QStringLiteral("Parts"));
    QTRY_VERIFY(!dialog);

    // Cancel changes nothing.
    dialog = tab->ShowRenamePrompt();
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("Ignored"));
    dialog->reject();
    // The name was cleared by the previous round, so Ignored would show up here if reject stored
    // the text.
    EXPECT_TRUE(tab->StickyName().isEmpty());
    QTRY_VERIFY(!dialog);
}

TEST_F(BrowserTabTest, RenamePromptProposesNothingForAPageWithoutTitle) {
    TBrowserTab* tab = LoadedTab(QStringLiteral("http://dms.example/untitled"));
    // The page has an address but no title, and the address is not offered in its place.
    EXPECT_EQ(tab->RenameProposal(), QString());
    QPointer<QInputDialog> dialog = tab->ShowRenamePrompt();
    EXPECT_EQ(dialog->textValue(), QString());
    dialog->reject();
}

// --- New windows and the pending popup tab ---

TEST_F(BrowserTabTest, NewWindowGetsAHiddenTabThatShowsAtItsFirstAddress) {
    TBrowserTab* opener = LoadedTab(QStringLiteral("http://dms.example/"));
    // The script call returns the engine that received the new window, or null when the window was
    // refused.
    platform::BrowserEngine* target =
        EngineOf(opener)->scriptNewWindow(QStringLiteral("http://dms.example/order?id=7"));
    // One entry is the opener, the other the tab made for the window.
    ASSERT_EQ(host_->created.size(), 2u);
    TBrowserTab* popup = host_->created.back();
    ASSERT_TRUE(popup);
    // The page must load in the very engine that sits in the new tab; any other would leave the
    // tab empty.
    EXPECT_EQ(target, popup->Browser()->Engine());
    // The first address has been judged by the time the call returns, so the tab is already out of
    // its waiting state and visible.
    EXPECT_TRUE(popup->TabVisible());
    EXPECT_FALSE(popup->AwaitingFirstNavigation());
    EXPECT_FALSE(popup->Discarded());
    EXPECT_EQ(popup->FirstPopupUrl(), QStringLiteral("http://dms.example/order?id=7"));
    // The host's popup check was asked once, with the address the window was going to.
    EXPECT_EQ(host_->checkedPopupUrls,
              QStringList{QStringLiteral("http://dms.example/order?id=7")});
    EXPECT_EQ(popup->CurrentURL(), QStringLiteral("http://dms.example/order?id=7"));
    EXPECT_TRUE(opener->FirstPopupUrl().isEmpty());
    // Only a refused tab asks for a sweep, and this one was kept.
    EXPECT_TRUE(host_->sweepDelays.isEmpty());
    // Opened in front, the page gets the focus once it has arrived.
    EXPECT_FALSE(popup->FocusOnLoad());
}

TEST_F(BrowserTabTest, PendingTabCaptionSaysLoadingUntilThePageHasATitle) {
    TBrowserTab* opener = LoadedTab(QStringLiteral("http://dms.example/"));
    // Set before the window is requested, because the host decides by it whether the new tab comes
    // to the front.
    host_->openInForeground = false;
    ScriptedBrowser* engine = EngineOf(opener);
    // The new window's page arrives later: only the hand-over happens now.
    platform::BrowserEngine* target = engine->scriptNewWindow(QString());
    TBrowserTab* popup = host_->created.back();
    ASSERT_EQ(target, popup->Browser()->Engine());
    auto* scripted = qobject_cast<ScriptedBrowser*>(target);
    scripted->setAutoLoad(false);
    EXPECT_TRUE(popup->TabVisible());  // no address to examine: decided at once
    EXPECT_EQ(popup->FirstPopupUrl(), QString());
    // Compared with the loader's text rather than a literal, so the test does not depend on the
    // wording of a language.
    EXPECT_EQ(CaptionOf(popup), Global("Loading"));
    EXPECT_EQ(strip_->ActivePageIndex(), opener->PageIndex());
}

TEST_F(BrowserTabTest, FirstAddressDecidesWhetherThePendingTabIsShown) {
    // The list refuses a window only for lmBlocked, and Ctrl overrides it without the host being
    // asked. A javascript address is refused before the list is consulted, and Ctrl does not help
    // there.
    struct Case {
        QString url;
        TListMatch policy;
        bool ctrl;
        bool shown;
        bool checked;
    } cases[] = {
        {QStringLiteral("http://ads.example/pop"), lmNone, false, true, true},
        {QStringLiteral("http://ads.example/pop"), lmExempt, false, true, true},
        {QStringLiteral("http://ads.example/pop"), lmBlocked, false, false, true},
        {QStringLiteral("http://ads.example/pop"), lmBlocked, true, true, false},
        {QStringLiteral("javascript:void(0)"), lmNone, false, false, false},
        {QStringLiteral("javascript:void(0)"), lmNone, true, false, false},
    };
    TBrowserTab* opener = LoadedTab(QStringLiteral("http://dms.example/"));
    // The simulated Ctrl key goes to this window, so the window has to be on screen before the
    // first row.
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString() + (c.ctrl ? " ctrl" : "") + " policy " +
                     std::to_string(c.policy));
        // One host serves all rows and adds to its records, so the answer is set and the records
        // are emptied first.
        host_->popupAnswer = c.policy;
        host_->checkedPopupUrls.clear();
        host_->sweepDelays.clear();
        // Ctrl has to be down while the window is requested, since the decision falls within that
        // call. It is released straight afterwards so that the next row starts without it.
        if (c.ctrl) QTest::keyPress(window_.get(), Qt::Key_Control, Qt::ControlModifier);
        // Checks the precondition of the row: if the key state is not what the row needs, its
        // results would say nothing about the tab.
        ASSERT_EQ(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier), c.ctrl);
        EngineOf(opener)->scriptNewWindow(c.url);
        if (c.ctrl) QTest::keyRelease(window_.get(), Qt::Key_Control, Qt::NoModifier);
        TBrowserTab* popup = host_->created.back();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->FirstPopupUrl(), c.url);
        EXPECT_EQ(popup->TabVisible(), c.shown);
        // A refused tab is only marked here. It stays in existence until the sweep, which is why
        // its engine can still be examined below.
        EXPECT_EQ(popup->Discarded(), !c.shown);
        EXPECT_EQ(host_->checkedPopupUrls.size(), c.checked ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(popup->CurrentURL(), c.url);
            EXPECT_TRUE(host_->sweepDelays.isEmpty());
        } else {
            // The navigation never happened, and the sweep comes two seconds later.
            EXPECT_TRUE(popup->CurrentURL().isEmpty());
            EXPECT_EQ(EngineOf(popup)->hasDocument(), false);
            EXPECT_EQ(host_->sweepDelays, QList<int>{2000});
        }
    }
}

TEST_F(BrowserTabTest, RefusedPopupIsSweptAwayWithoutEverShowing) {
    for (bool foreground : {true, false}) {
        SCOPED_TRACE(foreground ? "foreground" : "background");
        while (strip_->PageCount() > 0) delete strip_->PageData(0);
        // The tabs of the previous round are gone, and back() must find the popup of this one.
        host_->created.clear();
        host_->sweepDelays.clear();
        TBrowserTab* opener = LoadedTab(QStringLiteral("http://dms.example/"));
        host_->openInForeground = foreground;
        EngineOf(opener)->scriptNewWindow(QStringLiteral("javascript:window.close()"));
        QPointer<TBrowserTab> popup = host_->created.back();
        ASSERT_TRUE(popup && popup->Discarded());
        // The counts differ because TabCount leaves out hidden tabs while PageCount includes them:
        // one visible opener, two pages.
        EXPECT_EQ(strip_->TabCount(), 1);
        EXPECT_EQ(strip_->PageCount(), 2);

        // The spy must be attached before the sweep, because the signal comes during that call and
        // not later from the event loop.
        QSignalSpy finished(popup.data(), &TBrowserTab::CloseTabFinished);
        host_->Sweep();
        ASSERT_EQ(finished.count(), 1);  // nothing to ask a page that never arrived
        // The second argument of the signal carries the outcome.
        EXPECT_EQ(finished.at(0).at(1).value<TBrowserTab::CloseOutcome>(),
                  TBrowserTab::CloseOutcome::Closed);
        EXPECT_EQ(EngineOf(opener)->closeRequestCount(), 0);
        // The page leaves the strip at once; the tab object itself goes later, when the event loop
        // handles its deletion.
        EXPECT_EQ(strip_->PageCount(), 1);
        QTRY_VERIFY(!popup);
        // The opener is untouched and active again.
        EXPECT_EQ(strip_->ActivePageIndex(), opener->PageIndex());
        EXPECT_EQ(opener->CurrentURL(), QStringLiteral("http://dms.example/"));
        EXPECT_FALSE(opener->Discarded());
    }
}

TEST_F(BrowserTabTest, NewWindowWithoutATabIsCancelled) {
    TBrowserTab* opener = LoadedTab(QStringLiteral("http://dms.example/"));
    host_->refuseNewWindowTabs = true;
    // A null engine tells the page's script call that no window was opened.
    EXPECT_EQ(EngineOf(opener)->scriptNewWindow(QStringLiteral("http://dms.example/x")), nullptr);
    // The counter records that the host was asked, so it is 1 although no page was added.
    EXPECT_EQ(host_->newWindowTabs, 1);
    EXPECT_EQ(strip_->PageCount(), 1);
}

TEST_F(BrowserTabTest, NextNewPopupOpensTheNextWindowInAPopupWindowOnce) {
    TBrowserTab* opener = LoadedTab(QStringLiteral("http://dms.example/"));
    ScriptedBrowser* engine = EngineOf(opener);
    // The page announces how its next window is to open; the tab keeps the wish as a flag until a
    // window uses it up.
    engine->scriptExternalCall(QStringLiteral("NextNewPopup"));
    EXPECT_TRUE(opener->NextNewPopup());
    platform::BrowserEngine* target =
        engine->scriptNewWindow(QStringLiteral("http://dms.example/p"));
    // The popup window's engine is dereferenced below, so the test cannot go on without it.
    ASSERT_TRUE(host_->popupEngine);
    EXPECT_EQ(target, host_->popupEngine.data());
    EXPECT_EQ(host_->popupWindowUrls, QStringList{QStringLiteral("http://dms.example/p")});
    EXPECT_EQ(host_->popupEngine->locationUrl(), QStringLiteral("http://dms.example/p"));
    // The first window has used up the wish. If the flag stayed set, the next window would not
    // become a tab as checked below.
    EXPECT_FALSE(opener->NextNewPopup());
    // The popup window bypasses both the tab for new windows and the check of its address against
    // the host's list.
    EXPECT_EQ(host_->newWindowTabs, 0);
    EXPECT_TRUE(host_->checkedPopupUrls.isEmpty());
    // The window after that is an ordinary pending tab again.
    engine->scriptNewWindow(QStringLiteral("http://dms.example/q"));
    EXPECT_EQ(host_->newWindowTabs, 1);
}

TEST_F(BrowserTabTest, NextNewExternalHandsTheNextWindowToTheSystemBrowser) {
    TBrowserTab* opener = LoadedTab(QStringLiteral("http://dms.example/"));
    ScriptedBrowser* engine = EngineOf(opener);

    // With an address: straight to the system's browser; no window opens here.
    engine->scriptExternalCall(QStringLiteral("nextnewexternal"));
    // The call was written in lower case and is repeated below in capitals, so its name must be
    // matched without regard to case.
    EXPECT_TRUE(opener->NextNewExternal());
    // With the address known there is nothing for an engine to load, so the request is answered
    // with null and the host gets the address.
    EXPECT_EQ(engine->scriptNewWindow(QStringLiteral("http://vendor.example/doc")), nullptr);
    EXPECT_EQ(host_->externalUrls, QStringList{QStringLiteral("http://vendor.example/doc")});
    EXPECT_FALSE(opener->NextNewExternal());

    // Without one: a browser nobody sees takes the window and passes on its first address.
    engine->scriptExternalCall(QStringLiteral("NEXTNEWEXTERNAL"));
    // An empty address leaves nothing to hand over yet, so the page has to be given a real engine
    // that waits for one.
    QPointer<platform::BrowserEngine> receiver = engine->scriptNewWindow(QString());
    ASSERT_TRUE(receiver);
    // The receiver has a parent, so it is still cleaned up by Qt if the page never sends it
    // anywhere.
    EXPECT_NE(receiver->parent(), nullptr);
    auto* scripted = qobject_cast<ScriptedBrowser*>(receiver.data());
    // The navigation is refused in the receiver: its address goes to the system browser and must
    // not load here as well.
    EXPECT_FALSE(scripted->scriptNavigate(QStringLiteral("https://vendor.example/later")));
    EXPECT_EQ(host_->externalUrls.last(), QStringLiteral("https://vendor.example/later"));
    EXPECT_EQ(host_->externalUrls.size(), 2);
    // Having passed on its address, the receiver goes away by itself, though only once the event
    // loop runs.
    QTRY_VERIFY(!receiver);
    EXPECT_EQ(host_->newWindowTabs, 0);
    EXPECT_EQ(strip_->PageCount(), 1);
}

TEST_F(BrowserTabTest, ThePagesWishForItsNextWindowEndsWhenThePageIsLeft) {
    // What the page asked for, then what the tab did before the next window: only a move inside
    // the same document keeps the wish.
    struct Case {
        const char* name;
        // The step played between the call and the next window, given the engine of the page that
        // made the call.
        std::function<void(ScriptedBrowser*)> then;
        bool kept;
    };
    // The wish belongs to the document that expressed it. Replacing the main document ends it,
    // even on the same host and even when the new address fails to load; a fragment move or a
    // frame leaves that document in place.
    const Case cases[] = {
        {"another site", [](ScriptedBrowser* e) { e->scriptNavigate("http://evil.example/"); },
         false},
        {"another DMS page", [](ScriptedBrowser* e) { e->scriptNavigate("http://dms.example/b"); },
         false},
        {"an error page",
         [](ScriptedBrowser* e) { e->scriptFailedNavigate("http://gone.example/", 404); }, false},
        {"a move inside the page",
         [](ScriptedBrowser* e) { e->scriptSameDocumentNavigation("http://dms.example/#part"); },
         true},
        {"a frame",
         [](ScriptedBrowser* e) {
             e->scriptFrameNavigate(platform::kSubFrame, "http://ads.example/", "ad", false);
         },
         true},
    };
    for (const Case& c : cases) {
        // Both wishes are held to the same rule, which makes ten runs from the five rows.
        for (const char* call : {"NextNewExternal", "NextNewPopup"}) {
            SCOPED_TRACE(std::string(c.name) + " / " + call);
            // A new tab for each run keeps a wish left over from the previous one out of the
            // result.
            TBrowserTab* tab = LoadedTab(QStringLiteral("http://dms.example/"));
            ScriptedBrowser* engine = EngineOf(tab);
            host_->externalUrls.clear();
            host_->popupWindowUrls.clear();
            engine->scriptExternalCall(QString::fromLatin1(call));
            // Makes sure the wish was taken up at all; otherwise the rows that expect it to end
            // would pass without showing anything.
            ASSERT_TRUE(tab->NextNewExternal() || tab->NextNewPopup());
            c.then(engine);
            EXPECT_EQ(tab->NextNewExternal() || tab->NextNewPopup(), c.kept);

            const QString address = QStringLiteral("smb://evil.example/share/evil.desktop");
            engine->scriptNewWindow(address);
            // Picks the list in which the address would arrive if the wish were still honoured.
            const QStringList& went = QLatin1String(call) == QLatin1String("NextNewExternal")
                                          ? host_->externalUrls
                                          : host_->popupWindowUrls;
            // With the wish gone, this list must stay empty, so the window was not sent the way
            // the earlier page had asked for.
            EXPECT_EQ(went, c.kept ? QStringList{address} : QStringList());
        }
    }
}

TEST_F(BrowserTabTest, PagesOfOtherSitesOpenWindowsOnlyForAUsersGesture) {
    // Replaces the fixture's policy, which accepts any address, so that only one host counts as
    // the DMS. The setting is static and shared by all engines; the fixture's destructor resets
    // it.
    platform::BrowserEngine::setExternalCallPolicy(
        [](const QUrl& url) { return url.host() == QLatin1String("dms.example"); });
    struct Case {
        const char* opener;
        bool gesture;
        bool opened;
    };
    // A window opens if its opener is on the accepted host or the user acted. The blank page has
    // no host, so it is treated like a foreign site.
    const Case cases[] = {
        {"http://dms.example/", false, true},  // the DMS keeps its freedom
        {"http://dms.example/", true, true},       {"http://foreign.example/", true, true},
        {"http://foreign.example/", false, false}, {"about:blank", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opener) + (c.gesture ? " with a click" : " by itself"));
        TBrowserTab* tab = LoadedTab(QString::fromLatin1(c.opener));
        // Tabs and notes add up over the rows, so each row compares the growth since this point.
        const int tabsBefore = host_->newWindowTabs;
        const qsizetype notedBefore = host_->unrequestedPopups.size();
        platform::BrowserEngine* target =
            EngineOf(tab)->scriptNewWindow(QStringLiteral("http://pop.example/ad"),
                                           platform::NewWindowRequest::Kind::Window, c.gesture);
        EXPECT_EQ(target != nullptr, c.opened);
        EXPECT_EQ(host_->newWindowTabs - tabsBefore, c.opened ? 1 : 0);
        // A refused window is noted once and an opened one not at all, so together the two counts
        // grow by one in each row.
        EXPECT_EQ(host_->unrequestedPopups.size() - notedBefore, c.opened ? 0 : 1);
        if (!c.opened) {
            // What is noted is the address the window wanted, not the page that asked for it.
            EXPECT_EQ(host_->unrequestedPopups.last(), "http://pop.example/ad");
        }
    }
}

TEST_F(BrowserTabTest, WindowsTheEngineRefusedAreToldToTheHostAsTheyCame) {
    TBrowserTab* tab = LoadedTab(QStringLiteral("http://foreign.example/"));
    // These windows were turned down inside the engine, so only their number arrives. The two
    // reports stay separate, 500 and then 1, and are not added up to 501.
    EngineOf(tab)->scriptUnrequestedWindowsRefused(500);
    EngineOf(tab)->scriptUnrequestedWindowsRefused(1);
    EXPECT_EQ(host_->refusedCounts, QList<int>({500, 1}));
    EXPECT_EQ(host_->newWindowTabs, 0);
    // The list of addresses belongs to windows the tab refused itself; a bare count must not add
    // entries to it.
    EXPECT_TRUE(host_->unrequestedPopups.isEmpty());
}

// --- Locked tabs ---

TEST_F(BrowserTabTest, LockedTabSendsItsNavigationsToAnotherTab) {
    TBrowserTab* locked = LoadedTab(QStringLiteral("http://dms.example/list"));
    locked->SetLocked(true);
    // Picture 9 stands for the lock. It also has to survive the frame load and the cancelled link
    // below.
    EXPECT_EQ(locked->ImageIndex(), 9);
    ScriptedBrowser* engine = EngineOf(locked);

    // A frame of the locked page loads where it is.
    EXPECT_TRUE(engine->scriptFrameNavigate(
        platform::kSubFrame, QStringLiteral("http://dms.example/frame"), QString(), false));
    // A frame leaves the main document where it is, so no other tab is asked for.
    EXPECT_EQ(host_->backgroundTabs, 0);
    EXPECT_EQ(locked->ImageIndex(), 9);

    // A link of the page itself opens in another tab.
    EXPECT_FALSE(engine->scriptNavigate(QStringLiteral("http://dms.example/item/4")));
    // The engine was told to cancel, so the locked page keeps its address while the other tab
    // loads the new one.
    EXPECT_EQ(locked->CurrentURL(), QStringLiteral("http://dms.example/list"));
    EXPECT_EQ(locked->ImageIndex(), 9);
    ASSERT_EQ(host_->backgroundTabs, 1);
    TBrowserTab* other = host_->created.back();
    ASSERT_NE(other, locked);
    EXPECT_EQ(other->CurrentURL(), QStringLiteral("http://dms.example/item/4"));
    // Loaded in the active tab, the page took the focus request.
    EXPECT_EQ(strip_->ActivePageIndex(), other->PageIndex());
    // The focus request is used up as soon as the page has loaded in the active tab.
    EXPECT_FALSE(other->FocusOnLoad());
    // Left behind the active tab, the request waits for it to be shown.
    host_->openInForeground = false;
    // The previous link brought its own tab to the front, so the locked one is made active again;
    // the next tab is to load behind it.
    strip_->SetActivePageIndex(locked->PageIndex());
    EXPECT_FALSE(engine->scriptNavigate(QStringLiteral("http://dms.example/item/5")));
    TBrowserTab* behind = host_->created.back();
    EXPECT_EQ(behind->CurrentURL(), QStringLiteral("http://dms.example/item/5"));
    EXPECT_TRUE(behind->FocusOnLoad());
    EXPECT_EQ(strip_->ActivePageIndex(), locked->PageIndex());

    // Unlocked, links load in place again.
    locked->SetLocked(false);
    // An index of -1 means that the tab shows no picture.
    EXPECT_EQ(locked->ImageIndex(), -1);
    EXPECT_TRUE(engine->scriptNavigate(QStringLiteral("http://dms.example/item/6")));
    EXPECT_EQ(locked->CurrentURL(), QStringLiteral("http://dms.example/item/6"));
}

TEST_F(BrowserTabTest, LockOnLoadLocksAtTheNextCompletion) {
    TBrowserTab* tab = host_->NewTab(false);
    // Must be set before the address is opened, because the lock is applied when that load
    // completes.
    tab->SetLockOnLoad(true);
    tab->OpenInTab(QStringLiteral("http://dms.example/board"));
    EXPECT_TRUE(tab->Locked());
    // The tab's home address is the one at which it was locked.
    EXPECT_EQ(tab->HomeURL(), QStringLiteral("http://dms.example/board"));
    EXPECT_EQ(tab->ImageIndex(), 9);
    EXPECT_EQ(tab->LoadState(), TLoadState::Complete);
}

// --- Loading state and pictures ---

TEST_F(BrowserTabTest, ProgressSetsPercentPictureAndStatusText) {
    // The percentage is progress times 100 over maximum, with halves rounded to the even number
    // and the result held between 0 and 100. So 199 of 200 is 99.5 and becomes 100, and 250 of 100
    // stays at 100. Zero or negative progress and a maximum of zero give 0 and an empty text.
    // Exactly 100 of 100 leaves the status text alone.
    struct Case {
        int progress;
        int maximum;
        int percent;
        // The picture climbs with the percentage: 12 gives 1, 38 gives 2, 59 gives 3 and a full
        // 100 gives 6.
        int image;      // at load state 1, starting from the loading picture
        QString panel;  // status panel 4; "-" for no change
    } cases[] = {
        {0, 100, 0, 0, QStringLiteral("4:")},
        {-1, 100, 0, 0, QStringLiteral("4:")},
        {10, 0, 0, 0, QStringLiteral("4:")},
        {1, 200, 0, 0, QStringLiteral("4:0%")},  // 0.5 rounds to the even 0
        {10, 100, 10, 1, QStringLiteral("4:10%")},
        {1, 8, 12, 1, QStringLiteral("4:12%")},  // 12.5 rounds to the even 12
        {3, 8, 38, 2, QStringLiteral("4:38%")},  // 37.5 rounds to the even 38
        {20, 100, 20, 2, QStringLiteral("4:20%")},
        {1, 3, 33, 2, QStringLiteral("4:33%")},
        {59, 100, 59, 3, QStringLiteral("4:59%")},
        {79, 100, 79, 4, QStringLiteral("4:79%")},
        {99, 100, 99, 5, QStringLiteral("4:99%")},
        {199, 200, 100, 6, QStringLiteral("4:100%")},
        {100, 100, 100, 6, QStringLiteral("-")},
        {250, 100, 100, 6, QStringLiteral("4:100%")},
    };
    TBrowserTab* tab = host_->NewTab(false);
    ScriptedBrowser* engine = EngineOf(tab);
    // Lets the table run at the first commit only and proves at the end that it ran; without it, a
    // handler that was not called would go unnoticed.
    bool checked = false;
    // Right after the address has been committed the load is in state 1.
    QObject::connect(engine, &platform::BrowserEngine::NavigateComplete2, tab, [&] {
        if (checked) return;
        checked = true;
        // Inside a lambda a failed ASSERT leaves only the lambda, so the test itself would still
        // go on to the checks at the end.
        ASSERT_EQ(tab->LoadState(), TLoadState::Committed);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.progress) + "/" + std::to_string(c.maximum));
            // Puts the loading picture back, so that a row does not start from the picture of the
            // one before.
            strip_->SetImageIndex(tab->PageIndex(), 0);
            host_->signalled.statusTexts.clear();
            engine->scriptProgress(c.progress, c.maximum);
            EXPECT_EQ(tab->Progress(), c.percent);
            EXPECT_EQ(tab->ImageIndex(), c.image);
            // Joining an empty list gives an empty string, which is what the dash in the table is
            // compared with.
            EXPECT_EQ(host_->signalled.statusTexts.join(QLatin1Char('|')),
                      c.panel == QLatin1String("-") ? QString() : c.panel);
        }
    });
    // While nothing has arrived the picture is the loading one whatever the progress.
    QObject::connect(engine, &platform::BrowserEngine::BeforeNavigate2, tab, [&] {
        // The same engine event that moves the picture after the commit changes nothing here: 70
        // percent still shows picture 0.
        engine->scriptProgress(70, 100);
        EXPECT_EQ(tab->LoadState(), TLoadState::Started);
        EXPECT_EQ(tab->ImageIndex(), 0);
        EXPECT_TRUE(tab->IsLoading());
    });
    // Both handlers have to be connected by now, since the whole load, from start to completion,
    // takes place in this call.
    tab->NavigateTab(QStringLiteral("http://dms.example/"));
    EXPECT_TRUE(checked);
    EXPECT_EQ(tab->LoadState(), TLoadState::Complete);
    EXPECT_FALSE(tab->IsLoading());
    EXPECT_FALSE(tab->PendingFrame().has_value());
}

TEST_F(BrowserTabTest, BackgroundTabKeepsThePlainCompletePictureUntilViewed) {
    TBrowserTab* front = LoadedTab(QStringLiteral("http://dms.example/"));
    EXPECT_EQ(front->ImageIndex(), -1);  // looked at while it completed
    EXPECT_TRUE(front->Viewed());
    // The strip's tag mirrors the viewed state: 0 for a tab that has been looked at, 1 for one
    // that has not.
    EXPECT_EQ(strip_->Tag(front->PageIndex()), 0);

    host_->openInForeground = false;
    TBrowserTab* back = host_->BackgroundTab();
    back->NavigateTab(QStringLiteral("http://dms.example/report"));
    EXPECT_EQ(strip_->ActivePageIndex(), front->PageIndex());
    // Picture 7 marks a page that finished while nobody was looking, as opposed to no picture at
    // all for the tab in front.
    EXPECT_EQ(back->ImageIndex(), 7);
    EXPECT_FALSE(back->Viewed());
    EXPECT_EQ(strip_->Tag(back->PageIndex()), 1);

    // What the window does when the user activates it.
    strip_->SetActivePageIndex(back->PageIndex());
    // Changing the active page is not enough for the tab to count as viewed, so the test makes
    // this call in the window's place.
    back->MarkViewed(true);
    EXPECT_EQ(back->ImageIndex(), -1);
    EXPECT_EQ(strip_->Tag(back->PageIndex()), 0);
}

TEST_F(BrowserTabTest, WithSiteIconsTheCompletePictureIsTheIcon) {
    // Switched on before the load, because the picture for a complete page is chosen when the load
    // ends.
    host_->showFavIcons = true;
    TBrowserTab* tab = LoadedTab(QStringLiteral("about:blank"));
    // A page without a host gets the program's icon, and nothing is fetched.
    EXPECT_EQ(tab->IconIndex(), kDefaultIcon);
    EXPECT_EQ(tab->ImageIndex(), kDefaultIcon);
    tab->SetLocked(true);
    // Asks for the complete picture again, now with both a lock and an icon at hand: the lock
    // wins.
    tab->SetImageKind(TBrowserTab::ImageKind::Complete);
    EXPECT_EQ(tab->ImageIndex(), 9);
    // Marking the tab as not viewed changes the tag to 1, but the lock also takes precedence over
    // picture 7.
    tab->MarkViewed(false);
    EXPECT_EQ(tab->ImageIndex(), 9);
    EXPECT_EQ(strip_->Tag(tab->PageIndex()), 1);
}

TEST_F(BrowserTabTest, SecurityAndZoneFollowTheCompletedAddress) {
    TBrowserTab* tab = LoadedTab(QStringLiteral("https://dms.example/"));
    EXPECT_TRUE(tab->Secure());
    // The state follows the scheme of the loaded address: 6 for https and 0 again after the plain
    // http page.
    EXPECT_EQ(tab->LockIconState(), 6);
    EXPECT_EQ(tab->Zone(), 3);
    EXPECT_EQ(host_->signalled.addresses.last(), QStringLiteral("https://dms.example/"));
    EXPECT_EQ(host_->signalled.typedAddresses.last(), QStringLiteral("https://dms.example/"));
    // The second load may signal more than once, so the checks below ask only that the counts have
    // grown.
    const int indicators = host_->signalled.indicators;
    const int navigation = host_->signalled.navigation;
    tab->NavigateTab(QStringLiteral("http://dms.example/plain"));
    EXPECT_FALSE(tab->Secure());
    EXPECT_EQ(tab->LockIconState(), 0);
    EXPECT_GT(host_->signalled.indicators, indicators);
    // Two pages have been loaded and the second is current, so there is a way back but none
    // forward.
    EXPECT_TRUE(tab->CanGoBack());
    EXPECT_FALSE(tab->CanGoForward());
    EXPECT_GT(host_->signalled.navigation, navigation);
}

TEST_F(BrowserTabTest, SimpleEventsAreSignalledByTheirOwnTabActiveOrNot) {
    TBrowserTab* back = LoadedTab(QStringLiteral("http://dms.example/a"));
    TBrowserTab* front = LoadedTab(QStringLiteral("http://dms.example/b"));
    ASSERT_TRUE(front->IsActiveTab());
    // The logs are attached after both loads, so their counts start from zero and hold only what
    // the scripted events cause.
    testsupport::TabSignalLog backLog;
    testsupport::TabSignalLog frontLog;
    backLog.Follow(back);
    frontLog.Follow(front);

    EngineOf(back)->scriptStatusText(QStringLiteral("http://dms.example/hidden-link"));
    EngineOf(back)->reportPrivacyImpacted(true);
    EngineOf(back)->scriptTitleChange(QStringLiteral("Behind"));
    // The text carries the number of its status panel in front: 0 for the page's own text, where
    // load progress uses 4.
    EXPECT_EQ(backLog.statusTexts, QStringList{QStringLiteral("0:http://dms.example/hidden-link")});
    EXPECT_EQ(backLog.indicators, 1);
    EXPECT_EQ(backLog.titles, 1);
    EXPECT_TRUE(back->PrivacyImpacted());
    EXPECT_EQ(back->TitleText(), QStringLiteral("Behind"));
    EXPECT_TRUE(frontLog.statusTexts.isEmpty());
    // Neither counter goes below zero, so a sum of zero shows that both are.
    EXPECT_EQ(frontLog.indicators + frontLog.titles, 0);

    EngineOf(front)->scriptStatusText(QStringLiteral("http://dms.example/link"));
    EngineOf(front)->reportPrivacyImpacted(true);
    EXPECT_EQ(frontLog.statusTexts, QStringList{QStringLiteral("0:http://dms.example/link")});
    EXPECT_EQ(frontLog.indicators, 1);
    EXPECT_TRUE(front->PrivacyImpacted());
    // The events of the front tab must not reach the log of the one behind, whose single entry is
    // still its own.
    EXPECT_EQ(backLog.statusTexts.size(), 1);

    EngineOf(front)->scriptResizable(false);
    EXPECT_FALSE(front->Resizable());
}

TEST_F(BrowserTabTest, PageSizeRequestsSizeTheBrowserToTheClientSizeAsked) {
    TBrowserTab* tab = LoadedTab(QStringLiteral("http://dms.example/"));
    int width = 300;
    int height = 200;
    // The answer to the engine is the requested size plus the screen plus one. On a screen of 1920
    // by 1080, a request of 300 by 200 is answered with 2221 by 1281.
    const QSize screen = tab->screen()->size();
    // The sizes are passed as pointers that handlers may change. Qt calls slots in the order they
    // were connected, so this one reads what the tab has already written.
    QObject::connect(EngineOf(tab), &platform::BrowserEngine::ClientToHostWindow, tab,
                     [&](int* w, int* h) {
                         width = *w;
                         height = *h;
                     });
    EngineOf(tab)->scriptGeometryRequest(QRect(10, 20, 300, 200));
    EXPECT_EQ(tab->RequestedWidth(), 300);
    EXPECT_EQ(tab->RequestedHeight(), 200);
    // The engine is answered with a size beyond the screen; the browser takes the one asked.
    EXPECT_EQ(width, 300 + screen.width() + 1);
    EXPECT_EQ(height, 200 + screen.height() + 1);
    EXPECT_EQ(tab->Browser()->size(), QSize(300, 200));
}

// --- External calls ---

TEST_F(BrowserTabTest, OnlyTheHomeTabReportsLogOnAndLogOff) {
    TBrowserTab* home = LoadedTab(QStringLiteral("http://dms.example/"));
    home->SetIsHomeTab(true);
    TBrowserTab* other = LoadedTab(QStringLiteral("http://dms.example/other"));

    // The call arrives from a tab that is not the home tab, so neither the host nor the tab's own
    // state may change.
    EngineOf(other)->scriptExternalCall(QStringLiteral("userloggedon"));
    EngineOf(other)->scriptExternalCall(QStringLiteral("userloggedoff"));
    EXPECT_TRUE(host_->loggedOn.isEmpty());
    EXPECT_FALSE(other->LoggedOn());

    EngineOf(home)->scriptExternalCall(QStringLiteral("UserLoggedOn"));
    // Exactly one entry shows that the two calls from the other tab were dropped, not held back.
    EXPECT_EQ(host_->loggedOn, QList<bool>{true});
    EXPECT_TRUE(home->LoggedOn());
    EngineOf(home)->scriptExternalCall(QStringLiteral("userloggedoff"));
    // The extra parentheses are needed because the macro would otherwise take the comma between
    // the braces for the end of its argument.
    EXPECT_EQ(host_->loggedOn, (QList<bool>{true, false}));
    EXPECT_FALSE(home->LoggedOn());
}

// --- Closing ---

TEST_F(BrowserTabTest, ThePagesUnloadQuestionDecidesTheClose) {
    // A second tab has to exist, because closing the only one resets it instead of removing it.
    LoadedTab(QStringLiteral("http://dms.example/"));
    QPointer<TBrowserTab> tab = LoadedTab(QStringLiteral("http://dms.example/form"));
    ScriptedBrowser* engine = EngineOf(tab);
    QSignalSpy finished(tab.data(), &TBrowserTab::CloseTabFinished);

    engine->setUnloadAnswer(false);
    tab->CloseTab();
    // A loaded page is asked first and its answer comes through the event loop, so the close is
    // still open when CloseTab returns.
    EXPECT_TRUE(tab->ClosePending());
    tab->CloseTab();  // a second request waits for the same answer
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(finished.count(), 1);
    // Two requests led to a single question and a single signal, so the second one joined the
    // close already under way.
    EXPECT_EQ(engine->closeRequestCount(), 1);
    EXPECT_EQ(finished.at(0).at(1).value<TBrowserTab::CloseOutcome>(),
              TBrowserTab::CloseOutcome::Stayed);
    // Raised when the page refuses to close. It is still 1 after the successful close below, so a
    // close that goes through does not touch it.
    EXPECT_EQ(host_->mayGoOnCleared, 1);
    ASSERT_TRUE(tab);
    EXPECT_EQ(strip_->PageCount(), 2);
    EXPECT_FALSE(tab->Discarded());

    engine->setUnloadAnswer(true);
    tab->CloseTab();
    ASSERT_TRUE(finished.wait(2000));
    // The spy keeps the earlier signal, so the outcome of the second close is at index 1.
    EXPECT_EQ(finished.at(1).at(1).value<TBrowserTab::CloseOutcome>(),
              TBrowserTab::CloseOutcome::Closed);
    EXPECT_EQ(host_->mayGoOnCleared, 1);
    EXPECT_EQ(strip_->PageCount(), 1);
    QTRY_VERIFY(!tab);
}

TEST_F(BrowserTabTest, HomeTabClosesOnlyAtShutdownAndThenOnlyAsksItsPage) {
    QPointer<TBrowserTab> home = LoadedTab(QStringLiteral("http://dms.example/"));
    home->SetIsHomeTab(true);
    LoadedTab(QStringLiteral("http://dms.example/b"));
    QSignalSpy finished(home.data(), &TBrowserTab::CloseTabFinished);

    home->CloseTab();
    // The refusal is signalled inside the call, without waiting, because the page is not even
    // asked.
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(1).value<TBrowserTab::CloseOutcome>(),
              TBrowserTab::CloseOutcome::NotClosable);
    EXPECT_EQ(EngineOf(home)->closeRequestCount(), 0);
    // The direct close skips the page's question but not the rule for the home tab, so both pages
    // remain.
    home->CloseTabNow();
    EXPECT_EQ(strip_->PageCount(), 2);

    // From here on the same call asks the page, and its answer becomes the outcome.
    host_->shuttingDown = true;
    EngineOf(home)->setUnloadAnswer(false);
    home->CloseTab();
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(finished.at(1).at(1).value<TBrowserTab::CloseOutcome>(),
              TBrowserTab::CloseOutcome::Stayed);
    EXPECT_EQ(host_->mayGoOnCleared, 1);

    EngineOf(home)->setUnloadAnswer(true);
    home->CloseTab();
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(finished.at(2).at(1).value<TBrowserTab::CloseOutcome>(),
              TBrowserTab::CloseOutcome::Closed);
    // The window goes with the tab; the tab itself is never closed.
    EXPECT_EQ(strip_->PageCount(), 2);
    EXPECT_TRUE(home);
}

TEST_F(BrowserTabTest, ClosingTheActiveTabActivatesTheRightNeighbour) {
    struct Case {
        int closing;
        bool nextTabOnClose;
        // Without the switch the left neighbour takes over, with it the right one. At the edges
        // only one neighbour is left: closing 0 activates 1 and closing 2 activates 1, whatever
        // the switch says.
        int activeAfter;  // by original position
    } cases[] = {
        {1, false, 0}, {1, true, 2}, {0, false, 1}, {0, true, 1}, {2, false, 1}, {2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.closing) + (c.nextTabOnClose ? " next" : ""));
        while (strip_->PageCount() > 0) delete strip_->PageData(0);
        host_->nextTabOnClose = c.nextTabOnClose;
        std::vector<QPointer<TBrowserTab>> tabs;
        for (int i = 0; i < 3; ++i) {
            // Makes the last page active before each load, so that tabs line up in the order they
            // are made and a position in the vector matches one in the strip.
            strip_->SetActivePageIndex(strip_->PageCount() - 1);
            tabs.push_back(LoadedTab(QStringLiteral("http://dms.example/%1").arg(i)));
        }
        strip_->SetActivePageIndex(c.closing);
        tabs[c.closing]->CloseTabNow();
        EXPECT_EQ(strip_->PageCount(), 2);
        // The closed tab is out of the strip but still exists, marked as discarded, until the
        // event loop deletes it.
        EXPECT_TRUE(tabs[c.closing]->Discarded());
        // Positions have shifted by now: after closing tab 0, tab 1 sits at index 0. The neighbour
        // is therefore asked for its current index.
        EXPECT_EQ(strip_->ActivePageIndex(), tabs[c.activeAfter]->PageIndex());
        QTRY_VERIFY(!tabs[c.closing]);
    }
}

TEST_F(BrowserTabTest, ClosingTheOnlyTabResetsItToABlankPage) {
    QPointer<TBrowserTab> tab = host_->NewTab(false);
    tab->SetLockOnLoad(true);
    tab->OpenInTab(QStringLiteral("http://dms.example/"));
    ASSERT_TRUE(tab->Locked());
    tab->SetStickyName(QStringLiteral("Board"));
    tab->SetHideFromCloseAll(true);
    QSignalSpy finished(tab.data(), &TBrowserTab::CloseTabFinished);

    tab->CloseTab();
    ASSERT_TRUE(finished.wait(2000));
    // The outcome is Closed although the tab stays, so a receiver of this signal cannot conclude
    // from it that the tab is gone.
    EXPECT_EQ(finished.at(0).at(1).value<TBrowserTab::CloseOutcome>(),
              TBrowserTab::CloseOutcome::Closed);
    // Carries out deletions that are still queued. Without this step the pointer below could be
    // valid merely because the deletion had not happened yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(tab);
    EXPECT_EQ(strip_->PageCount(), 1);
    EXPECT_EQ(host_->created.size(), 1u);  // the blank page stayed in this tab
    // What the tab had gathered in its former use, from the lock and the home address to the given
    // name, must not pass to the page opened in it next.
    EXPECT_FALSE(tab->Locked());
    EXPECT_FALSE(tab->LockOnLoad());
    EXPECT_FALSE(tab->Discarded());
    EXPECT_FALSE(tab->HideFromCloseAll());
    EXPECT_TRUE(tab->HomeURL().isEmpty());
    EXPECT_TRUE(tab->StickyName().isEmpty());
    EXPECT_EQ(tab->CurrentURL(), QStringLiteral("about:blank"));
    EXPECT_EQ(CaptionOf(tab), Global("Blank"));
    EXPECT_EQ(tab->ImageIndex(), -1);
}

TEST_F(BrowserTabTest, LoadBlankWritesTheBlankPageInPlace) {
    TBrowserTab* tab = LoadedTab(QStringLiteral("http://dms.example/"));
    ScriptedBrowser* engine = EngineOf(tab);
    // The list is compared as a whole later on: if it has not changed, the blank page was written
    // directly and not fetched by a navigation.
    const QStringList navigationsBefore = engine->navigateCalls();
    tab->NavigateTab(QStringLiteral("about:blank"));
    EXPECT_EQ(engine->navigateCalls(), navigationsBefore);
    EXPECT_EQ(tab->CurrentURL(), QStringLiteral("about:blank"));
    EXPECT_EQ(CaptionOf(tab), Global("Blank"));
    EXPECT_EQ(tab->LoadState(), TLoadState::Complete);

    QString html;
    // The text comes through a callback that may run later and writes to a local variable, so the
    // test waits for it before moving on.
    engine->toHtml([&html](const QString& text) { html = text; });
    QTRY_VERIFY(!html.isEmpty());
    // The markup is compared character by character, so a change to the blank page has to be
    // repeated here.
    EXPECT_EQ(html,
              QStringLiteral("<html><body background=\"ffffff\"><div style=\"float: right; "
                             "text-align: right; font-size: 11px; font-family: verdana, tahoma, "
                             "arial; color: #333366}\"><div style=\"font-weight: "
                             "bold;\">Brisklet</div></div></body></html>"));
    EXPECT_EQ(host_->signalled.addresses.last(), QStringLiteral("about:blank"));

    // The window's test for a tab it may reuse.
    EXPECT_TRUE(host_->BlankAndIdle(tab));
    // A tab on the blank page with nothing loading is handed out again instead of a new one being
    // made.
    EXPECT_EQ(host_->NewOrReuseTab(), tab);
    // The next real navigation leaves the blank page behind.
    tab->NavigateTab(QStringLiteral("http://dms.example/next"));
    EXPECT_EQ(tab->CurrentURL(), QStringLiteral("http://dms.example/next"));
}

TEST_F(BrowserTabTest, TabThatNeverLoadedClosesWithoutAsking) {
    // Keeps the strip from becoming empty, so that closing the other tab really removes it.
    LoadedTab(QStringLiteral("http://dms.example/"));
    QPointer<TBrowserTab> empty = host_->NewTab(false);
    QSignalSpy finished(empty.data(), &TBrowserTab::CloseTabFinished);
    empty->CloseTab();
    // No wait is needed: without a loaded page there is no one to ask, and the signal comes before
    // CloseTab returns.
    EXPECT_EQ(finished.count(), 1);
    // The tab has left the strip but is deleted only by the event loop, so its engine can still be
    // asked here.
    EXPECT_EQ(EngineOf(empty)->closeRequestCount(), 0);
    EXPECT_EQ(strip_->PageCount(), 1);
    QTRY_VERIFY(!empty);
}

}  // namespace
