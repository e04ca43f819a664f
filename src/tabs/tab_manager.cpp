/*
 * Creates, activates and closes the browser tabs of one window, keeping the strip, which holds the
 * page order and the active page, in step with the stack of page widgets. Commands, strip clicks
 * and pages that ask for windows get a tab from NewOrReuseTab, BackgroundTab or TabForNewWindow,
 * and ActivatePage brings one forward. Closing several tabs is a round held in round_, one at a
 * time: CloseTogether queues the pages, AskNextPage asks them one by one through the event loop,
 * and closing starts only when none refused. Tabs can vanish whenever events run, so they are held
 * by guarded pointers across such points.
 */
#include "tabs/tab_manager.h"

#include "browser/keeper_browser.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/page_text.h"
#include "core/startup.h"
#include "core/string_loader.h"
#include "search/text_utils.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/tab_host.h"
#include "tabs/tab_list_dialogs.h"
#include "widgets/commands.h"
#include "widgets/confirm.h"
#include "widgets/menu_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

namespace {

// Text and tooltip are built from the key: "TabClose" gives "__TabClose" and "__TabCloseHint", the
// form in which the tab menu goes to LocalizeMenu. The object name matters too, as UpdateTabMenu
// finds its items by it.
QAction* AddItem(QMenu* menu, const char* name, const char* key, const QKeySequence& shortcut = {},
                 bool checkable = false) {
    auto* action = new QAction(QStringLiteral("__") + QString::fromLatin1(key), menu);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(QStringLiteral("__") + QString::fromLatin1(key) + QStringLiteral("Hint"));
    action->setShortcut(shortcut);
    // Shown in the menu only: the window's own menus hold the same keys window-wide.
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setCheckable(checkable);
    menu->addAction(action);
    return action;
}

QMenu* AddSubmenu(QMenu* menu, const char* name, const char* key) {
    auto* sub = new QMenu(menu);
    sub->setObjectName(QString::fromLatin1(name));
    sub->setTitle(QStringLiteral("__") + QString::fromLatin1(key));
    // The menu and the action that stands for it in the parent menu are separate objects; both get
    // the name, so a search by name finds either.
    sub->menuAction()->setObjectName(QString::fromLatin1(name));
    sub->menuAction()->setToolTip(QStringLiteral("__") + QString::fromLatin1(key) +
                                  QStringLiteral("Hint"));
    menu->addMenu(sub);
    return sub;
}

}  // namespace

TTabManager::TTabManager(QWidget* window, TTabHost* host, TCVPageControl* strip,
                         QStackedWidget* pages)
    : QObject(window), window_(window), host_(host), strip_(strip), pages_(pages) {
    // While CreateTab constructs a tab, signals about the active page are ignored, since the new
    // widget is not yet in the page stack. The caller runs TabActivated itself when the tab is
    // complete.
    connect(strip_, &TCVPageControl::activePageChanged, this, [this] {
        if (!creating_) TabActivated();
    });
    connect(strip_, &TCVPageControl::tabPressed, this, &TTabManager::OnTabPressed);
    connect(strip_, &TCVPageControl::tabDoubleClicked, this, &TTabManager::OnTabDoubleClicked);
    connect(strip_, &TCVPageControl::contextMenuRequested, this, &TTabManager::OnContextMenu);
    // A link dragged over the strip moves the clicked tab along, just as a mouse press does.
    connect(strip_, &TCVPageControl::linkDragOver, this,
            [this](int tabIndex) { clickedTab_ = tabIndex; });
    connect(strip_, &TCVPageControl::linkDropped, this, &TTabManager::OnLinkDropped);
    // Menu items and commands only emit the request; this connection is what opens the list for
    // them.
    connect(this, &TTabManager::closeAllListRequested, this, &TTabManager::ShowCloseAllList);
    BuildTabMenu();
}

TTabManager::~TTabManager() = default;

// --- Tabs --------------------------------------------------------------------------------------

int TTabManager::Count() const {
    return strip_->PageCount();
}

TBrowserTab* TTabManager::TabAt(int pageIndex) const {
    // Any index may be passed: outside the strip, or on a page whose data is not a browser tab,
    // the result is nullptr. Searches such as the one in LeaveDiscardedActiveTab rely on this at
    // both ends.
    if (pageIndex < 0 || pageIndex >= strip_->PageCount()) return nullptr;
    return qobject_cast<TBrowserTab*>(strip_->PageData(pageIndex));
}

int TTabManager::IndexOf(const TBrowserTab* tab) const {
    return tab ? strip_->IndexOfData(tab) : -1;
}

TBrowserTab* TTabManager::ActiveTab() const {
    return TabAt(strip_->ActivePageIndex());
}

QList<TBrowserTab*> TTabManager::AllTabs() const {
    // A snapshot in page order. Pages without a browser tab are left out, so a position in this
    // list need not be a page index.
    QList<TBrowserTab*> tabs;
    for (int i = 0; i < Count(); ++i) {
        if (TBrowserTab* tab = TabAt(i)) tabs << tab;
    }
    return tabs;
}

TBrowserTab* TTabManager::HomeTab() const {
    for (TBrowserTab* tab : AllTabs()) {
        if (tab->IsHomeTab()) return tab;
    }
    return nullptr;
}

void TTabManager::ActivatePage(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= Count()) return;
    // The strip is not asked to switch to the page it already shows. TabActivated is called
    // directly instead, so activation work runs in this case too.
    if (strip_->ActivePageIndex() == pageIndex) {
        TabActivated();
        return;
    }
    strip_->SetActivePageIndex(pageIndex);  // runs TabActivated through the strip's signal
}

void TTabManager::ActivateTab(TBrowserTab* tab) {
    // A null tab or one no longer on the strip gives index -1, which ActivatePage ignores.
    ActivatePage(IndexOf(tab));
}

bool TTabManager::IsBlankAndIdle(const TBrowserTab* tab) const {
    // Only such a tab may be taken over for another address. A tab without an engine, or one whose
    // engine is busy, does not count, so a load that has begun is not replaced.
    if (!tab || tab->CurrentURL() != QLatin1String("about:blank")) return false;
    const TKeeperBrowser* browser = tab->Browser();
    return browser && browser->Engine() && !browser->Engine()->busy();
}

int TTabManager::InsertPosition() const {
    // The result is -1 with OpenNewAtEnd; otherwise the new page goes right of the active one.
    // Active page 2 gives 3, and no active page gives 0.
    if (switches_.OpenNewAtEnd) return -1;
    const int active = strip_->ActivePageIndex();
    return active < 0 ? 0 : active + 1;
}

TBrowserTab* TTabManager::CreateTab(bool hidden) {
    const int position = InsertPosition();
    // The flag covers the constructor only. After it the widget joins the page stack, and
    // SyncPages then finds it there if the strip has already made it active.
    creating_ = true;
    auto* tab = new TBrowserTab(host_, strip_, position, hidden, pages_);
    creating_ = false;
    pages_->addWidget(tab);
    FollowTab(tab);
    SyncPages();
    // A page asked whether it may go is answered where the user can see it, whichever tab the
    // closing started from.
    connect(tab, &TBrowserTab::LeaveQuestionShown, this, [this](TBrowserTab* asking) {
        ActivateTab(asking);
        asking->UIActivate();
    });
    emit tabCreated(tab);
    return tab;
}

void TTabManager::SyncPages() {
    TBrowserTab* tab = ActiveTab();
    // An active tab that is not in the stack yet is passed over, and the stack keeps showing its
    // current page.
    if (tab && pages_->indexOf(tab) >= 0) pages_->setCurrentWidget(tab);
}

TBrowserTab* TTabManager::NewOrReuseTab() {
    TBrowserTab* active = ActiveTab();
    if (IsBlankAndIdle(active)) {
        // The tab is already active, so this only runs TabActivated again.
        ActivatePage(IndexOf(active));
        return active;
    }
    TBrowserTab* tab = CreateTab(false);
    TabActivated();
    return tab;
}

TBrowserTab* TTabManager::TabForNewWindow() {
    QPointer<TBrowserTab> previous = ActiveTab();
    // Repainting of the strip is held back so that a brief switch to the new tab and back does not
    // show.
    strip_->setUpdatesEnabled(false);
    TBrowserTab* tab = CreateTab(true);
    if (previous) {
        // Remembers which tab the window came from, so that LeaveDiscardedActiveTab can return
        // there if the new tab is refused. The entry goes when the new tab is destroyed; by then
        // its pointer serves only as a key and is not followed.
        openedFrom_.insert(tab, previous);
        connect(tab, &QObject::destroyed, this, [this, tab] { openedFrom_.remove(tab); });
    }
    if (switches_.OpenNewInForeground) {
        tab->SetFocusOnLoad(true);
        TabActivated();
    } else if (previous) {
        ActivateTab(previous);
    }
    strip_->setUpdatesEnabled(true);
    return tab;
}

TBrowserTab* TTabManager::BackgroundTab() {
    TBrowserTab* active = ActiveTab();
    // A blank, idle active tab is used as it is, whatever the foreground setting says.
    if (IsBlankAndIdle(active)) return active;
    QPointer<TBrowserTab> previous = active;
    strip_->setUpdatesEnabled(false);
    TBrowserTab* tab = CreateTab(false);
    if (!switches_.OpenNewInForeground) {
        tab->SetFocusOnLoad(true);
        if (previous) ActivateTab(previous);
    } else {
        TabActivated();
    }
    strip_->setUpdatesEnabled(true);
    return tab;
}

// --- Opening addresses -------------------------------------------------------------------------

void TTabManager::OpenAddress(const QString& text, bool newTab) {
    if (text.isEmpty()) return;
    // Asks for the keys held down right now, not those of the last event handled.
    const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    // Ctrl+Shift with a new tab wanted goes straight to a new or reused tab; it is tested first
    // because the plain Shift rule below would turn the choice round.
    if (newTab && shift && mods.testFlag(Qt::ControlModifier)) {
        if (TBrowserTab* tab = NewOrReuseTab()) tab->OpenInTab(text);
        return;
    }
    // A one-time flag: it makes this call ignore Shift and is then cleared. Otherwise Shift
    // inverts the choice, so an address meant for the active tab opens in a new one and the other
    // way round.
    if (keepCallersChoice_)
        keepCallersChoice_ = false;
    else if (shift)
        newTab = !newTab;
    if (newTab) {
        TBrowserTab* tab = ActiveTab();
        if (!IsBlankAndIdle(tab)) tab = NewOrReuseTab();
        if (tab) tab->OpenInTab(text);
    } else if (TBrowserTab* tab = ActiveTab()) {
        tab->NavigateTab(text);
    }
}

TBrowserTab* TTabManager::OpenListedUrl(const QString& url, const QString& name, TBrowserTab* tab,
                                        bool completeIcon) {
    // Views and lists come from files anybody may have written: never script in a page.
    if (RefuseScriptAddress(window_, url.startsWith(QLatin1Char('*')) ? url.mid(1) : url))
        return nullptr;
    // A tab given by the caller is used as it is; the foreground setting decides only when one has
    // to be found.
    if (!tab) tab = switches_.OpenNewInForeground ? NewOrReuseTab() : BackgroundTab();
    if (!tab) return nullptr;
    if (completeIcon) tab->SetCompleteIconOnLoad(true);
    if (!name.isEmpty()) tab->SetStickyName(name);
    // A leading star asks for a locked tab and is not part of the address: "*page.htm" opens
    // "page.htm" with lock-on-load set. Just one star is removed. Icon, name and lock are set
    // before OpenInTab, so they are in place when loading starts.
    QString address = url;
    if (address.startsWith(QLatin1Char('*'))) {
        address.remove(0, 1);
        tab->SetLockOnLoad(true);
    }
    tab->OpenInTab(address);
    return tab;
}

// --- Commands ----------------------------------------------------------------------------------

void TTabManager::NewTab(int newAction) {
    TBrowserTab* before = ActiveTab();
    // The address must be read before NewOrReuseTab, which may make another tab the active one.
    const QString previousUrl = before ? before->CurrentURL() : QString();
    TBrowserTab* tab = NewOrReuseTab();
    if (!tab) return;
    // Action 1 repeats the address of the tab that was active, action 2 goes to the engine's home
    // page, and every other value gives a blank page.
    switch (newAction) {
        case 1:
            tab->NavigateTab(previousUrl.isEmpty() ? QStringLiteral("about:blank") : previousUrl);
            break;
        case 2:
            if (tab->Browser() && tab->Browser()->Engine()) tab->Browser()->Engine()->goHome();
            break;
        default:
            tab->LoadBlank();
            break;
    }
}

void TTabManager::NewHome() {
    TBrowserTab* tab = NewOrReuseTab();
    if (tab && tab->Browser() && tab->Browser()->Engine()) tab->Browser()->Engine()->goHome();
}

void TTabManager::NewCurrent() {
    TBrowserTab* active = ActiveTab();
    if (!active) return;
    const QString url = active->CurrentURL();
    if (TBrowserTab* tab = NewOrReuseTab()) tab->OpenInTab(url);
}

void TTabManager::NewFromClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) OpenAddress(text, true);
}

void TTabManager::CloseActiveTab() {
    // While openingView_ is set, neither this nor CloseAllTabs closes anything.
    if (openingView_) return;
    TBrowserTab* tab = ActiveTab();
    if (!tab) return;
    // Remembering comes before closing, since the callback is handed the tab itself.
    RememberClosedTab(tab);
    tab->CloseTab();
}

void TTabManager::CloseAllKeepCurrent() {
    QPointer<TBrowserTab> tab = ActiveTab();
    if (!tab) return;
    // The tab is spared by marking it hidden from Close All for the length of the round. The
    // callback restores the old mark on each way out of CloseAllTabs, including a declined prompt
    // or a round already running, provided the tab still exists.
    const bool wasHidden = tab->HideFromCloseAll();
    tab->SetHideFromCloseAll(true);
    CloseAllTabs(true, [this, tab, wasHidden](bool completed) {
        if (!tab) return;
        tab->SetHideFromCloseAll(wasHidden);
        // When a page stayed, that page is in front.
        if (completed) ActivateTab(tab);
    });
}

void TTabManager::StopActive() {
    if (TBrowserTab* tab = ActiveTab()) {
        tab->PageCommands().Stop();
        emit activeIndicatorsChanged();
    }
}

void TTabManager::StopAll() {
    for (TBrowserTab* tab : AllTabs()) tab->PageCommands().Stop();
}

void TTabManager::RefreshActive() {
    if (TBrowserTab* tab = ActiveTab()) {
        tab->PageCommands().Refresh();
        emit activeIndicatorsChanged();
    }
}

void TTabManager::RefreshAll() {
    for (TBrowserTab* tab : AllTabs()) tab->PageCommands().Refresh();
}

void TTabManager::GoHomeActive() {
    TBrowserTab* tab = ActiveTab();
    if (tab && tab->Browser() && tab->Browser()->Engine()) tab->Browser()->Engine()->goHome();
}

void TTabManager::GoBackActive() {
    if (TBrowserTab* tab = ActiveTab()) tab->PageCommands().GoBack();
}

void TTabManager::GoForwardActive() {
    if (TBrowserTab* tab = ActiveTab()) tab->PageCommands().GoForward();
}

void TTabManager::SelectNextTab(bool forward) {
    strip_->SelectNextPage(forward);
}

void TTabManager::ConnectCommands(TCommands& commands) {
    // Several command names may share one action; each name is bound separately to its own copy of
    // the function. The reference to commands is used only while this method runs, as the bound
    // functions do not keep it.
    const auto bind = [&commands, this](const char* name, std::function<void()> run) {
        commands.Bind(name, this, std::move(run));
    };
    bind("tbNew", [this] { NewTab(newAction_); });
    for (const char* name : {"pmNewBlank", "pmFileNewBlank"}) bind(name, [this] { NewBlank(); });
    bind("pmNewHome", [this] { NewHome(); });
    bind("pmNewCurrent", [this] { NewCurrent(); });
    bind("pmNewClipboard", [this] { NewFromClipboard(); });
    for (const char* name : {"tbClose", "pmFileClose"}) bind(name, [this] { CloseActiveTab(); });
    for (const char* name : {"tbCloseAll", "pmCloseAllCloseAll", "pmFileCloseAllCloseAll"})
        bind(name, [this] { CloseAllTabs(true); });
    for (const char* name : {"pmCloseAllKeepCurrent", "pmFileCloseAllKeepCurrent"})
        bind(name, [this] { CloseAllKeepCurrent(); });
    for (const char* name : {"pmCloseAllShowList", "pmFileCloseAllShowList"})
        bind(name, [this] { emit closeAllListRequested(); });
    for (const char* name : {"pmViewStop", "tbStop"}) bind(name, [this] { StopActive(); });
    for (const char* name : {"pmStopAll", "tbStopAll"}) bind(name, [this] { StopAll(); });
    for (const char* name : {"pmViewRefresh", "tbRefresh"}) bind(name, [this] { RefreshActive(); });
    for (const char* name : {"pmRefreshAll", "tbRefreshAll"}) bind(name, [this] { RefreshAll(); });
    for (const char* name : {"pmMenuGoHome", "tbHome"}) bind(name, [this] { GoHomeActive(); });
    for (const char* name : {"pmMenuGoBack", "tbBack"}) bind(name, [this] { GoBackActive(); });
    for (const char* name : {"pmMenuGoForward", "tbForward"})
        bind(name, [this] { GoForwardActive(); });
    // The Open dialog: an address or a file, in the active tab or in a new one.
    for (const char* name : {"pmFileOpen", "tbOpen"}) {
        bind(name, [this] {
            // The dialog runs its own event loop, in which this object may be deleted, so nothing
            // of it is used before the guard is tested. The active tab is likewise looked up only
            // afterwards.
            QPointer<TTabManager> self(this);
            const TOpenRequest request = ShowOpenDialog(window_, QStringList());
            if (!self || !request.accepted) return;
            QString address = request.address;
            // A shortcut file stands for the address inside it, so that address is opened instead
            // of the file. It goes through the script check first.
            if (search::IsShortcutFile(address) && QFileInfo(address).isFile()) {
                address = search::ReadShortcutUrl(address);
                if (RefuseScriptAddress(window_, address)) return;
            }
            TBrowserTab* tab = ActiveTab();
            if (request.newTab) {
                tab = NewOrReuseTab();
                if (tab) {
                    tab->LoadBlank();
                    tab->SetFocusOnLoad(true);
                }
            }
            if (!tab) return;
            // Whatever the tab is still loading, the blank page included, is stopped before the
            // new address is given to it.
            tab->PageCommands().Stop();
            tab->NavigateTab(address);
        });
    }
    bind("pmMenuGoPrevious", [this] { SelectNextTab(false); });
    bind("pmMenuGoNext", [this] { SelectNextTab(true); });

    // The clipboard item is offered only while there is text to open.
    const auto updateClipboardItems = [this] {
        const bool hasText = !QGuiApplication::clipboard()->text().isEmpty();
        // The actions are looked up by name on every run, so ones created later are covered; that
        // is why this also runs after commands signals a rebound.
        for (QAction* action : window_->findChildren<QAction*>(QStringLiteral("pmNewClipboard")))
            action->setEnabled(hasText);
    };
    updateClipboardItems();
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, updateClipboardItems);
    connect(&commands, &TCommands::rebound, this, updateClipboardItems);

    commands.BindMenu("pmTabs", this, [this](QMenu* menu) { FillTabsMenu(menu); });
}

// --- Closing -----------------------------------------------------------------------------------

void TTabManager::RememberClosedTab(TBrowserTab* tab) {
    if (remember_ && tab) remember_(tab);
}

// The state of one closing round. It is shared between round_ and the pending callbacks, so it
// outlives round_ being cleared, and a late callback can tell by comparing the two whether its
// round is still the current one.
struct TTabManager::CloseRound {
    QList<QPointer<TBrowserTab>> toAsk;    // pages still to be asked, in order
    QList<QPointer<TBrowserTab>> toClose;  // closed once every page agreed
    bool keepOnePage = false;
    std::function<void(bool)> done;
    // The page being asked: its answer, or its tab going, moves on.
    QMetaObject::Connection answered;
    QMetaObject::Connection gone;
};

QList<QPointer<TBrowserTab>> TTabManager::TabsForCloseAll() const {
    // From the last page to the first, while more than one page would remain. The home tab
    // never closes here and so leaves the count as it is.
    QList<QPointer<TBrowserTab>> tabs;
    // Counts the pages that would be left. With three ordinary pages, page 2 takes it from 3 to 2
    // and page 1 to 1, so page 0 stays. If page 0 is the home tab, the same two are listed. Tabs
    // hidden from Close All are skipped without lowering the count.
    int remaining = Count();
    for (int i = Count() - 1; i >= 0; --i) {
        TBrowserTab* tab = TabAt(i);
        if (!tab || tab->HideFromCloseAll() || tab->IsHomeTab()) continue;
        if (remaining <= 1) break;
        tabs << QPointer<TBrowserTab>(tab);
        --remaining;
    }
    return tabs;
}

void TTabManager::CloseAllTabs(bool confirm, std::function<void(bool completed)> done) {
    TCVOptions* options = AppOptions();
    if (confirm && options && options->GetBool(TCVBoolOption::ConfirmCloseAll)) {
        const TConfirmResult answer = ShowConfirm(
            window_, window_->font(), Text("CONFIRM", "CloseAll"),
            Text("CONFIRM", "CloseAllPrompt"), Text("CONFIRM", "Proceed"), Text("GLOBAL", "Yes"),
            Text("GLOBAL", "No"), Text("CONFIRM", "DontAsk"), false);
        // The "don't ask" box is stored whichever button was pressed, so declining with it ticked
        // also turns later prompts off.
        if (answer.Checked) options->SetBool(TCVBoolOption::ConfirmCloseAll, false);
        if (!answer.Accepted) {
            if (done) done(false);
            return;
        }
    }
    // Tested after the prompt rather than before it, because a view or another round may have
    // started while the prompt was up. The caller is told at once that nothing was completed.
    if (openingView_ || round_) {
        if (done) done(false);
        return;
    }
    // Discarded tabs go first, so that they neither count as remaining pages nor get asked.
    SweepDiscardedTabs();

    TBrowserTab* kept = nullptr;
    // A tab that will stay is brought to the front before the others close: the first one hidden
    // from Close All, or else the home tab.
    for (TBrowserTab* tab : AllTabs()) {
        if (tab->HideFromCloseAll()) {
            kept = tab;
            break;
        }
    }
    if (kept)
        ActivateTab(kept);
    else
        ActivateHomeTab();

    const QList<QPointer<TBrowserTab>> closing = TabsForCloseAll();
    CloseTogether(closing, closing, true, std::move(done));
}

void TTabManager::CloseAllForShutdown(std::function<void(bool completed)> done) {
    // A round already in progress is not joined or replaced; the caller gets false and has to
    // start again.
    if (round_) {
        if (done) done(false);
        return;
    }
    SweepDiscardedTabs();
    // Every page goes with the window, so every page is asked.
    QList<QPointer<TBrowserTab>> asked;
    for (int i = Count() - 1; i >= 0; --i) asked << QPointer<TBrowserTab>(TabAt(i));
    // The two lists differ: all pages are asked, but only those TabsForCloseAll allows are closed,
    // so the home tab and tabs hidden from Close All are left on the strip.
    CloseTogether(asked, TabsForCloseAll(), true, std::move(done));
}

void TTabManager::CloseTogether(QList<QPointer<TBrowserTab>> ask,
                                QList<QPointer<TBrowserTab>> close, bool keepOnePage,
                                std::function<void(bool completed)> done) {
    auto round = std::make_shared<CloseRound>();
    round->toAsk = std::move(ask);
    round->toClose = std::move(close);
    round->keepOnePage = keepOnePage;
    round->done = std::move(done);
    round_ = round;
    closingMayGoOn_ = true;
    // With nobody to ask, this goes straight on to the closing.
    AskNextPage();
}

void TTabManager::AskNextPage() {
    // A local reference keeps the round alive even if round_ is cleared during a call made from
    // here.
    const std::shared_ptr<CloseRound> round = round_;
    if (!round) return;
    while (!round->toAsk.isEmpty()) {
        QPointer<TBrowserTab> tab = round->toAsk.takeFirst();
        // A tab that was deleted or has left the strip since the list was made needs no answer.
        if (!tab || IndexOf(tab) < 0) continue;
        // Go on from the event loop: the tab that answered may still be in its own event.
        const auto next = [this, round] {
            // Either signal ends the wait for this page, so both connections are dropped and the
            // round moves on once per page.
            disconnect(round->answered);
            disconnect(round->gone);
            QTimer::singleShot(0, this, [this, round] {
                // The round may have ended before the timer fires; a later round must not be
                // pushed on by it.
                if (round_ == round) AskNextPage();
            });
        };
        // Both connections are made before AskToLeave, so an answer given during that very call is
        // not missed.
        round->answered = connect(tab, &TBrowserTab::LeaveAnswered, this,
                                  [this, round, next](TBrowserTab* answering, bool leave) {
                                      if (leave) {
                                          next();
                                          return;
                                      }
                                      disconnect(round->answered);
                                      disconnect(round->gone);
                                      if (round_ == round) KeepEveryTab(answering);
                                  });
        // A tab destroyed while it is being asked counts as agreeing; otherwise the round would
        // wait forever.
        round->gone = connect(tab, &QObject::destroyed, this, next);
        tab->AskToLeave();
        // Leaves with the round still open; it continues when the page answers.
        return;
    }

    // Every page agreed: close without asking again.
    for (const QPointer<TBrowserTab>& tab : round->toClose) {
        if (!tab || IndexOf(tab) < 0 || tab->IsHomeTab()) continue;
        // Counts the strip again at each step, since pages may have come or gone while others were
        // being asked.
        if (round->keepOnePage && Count() <= 1) break;
        RememberClosedTab(tab);
        // The remember callback ran in between, so the guarded pointer is tested once more.
        if (tab) tab->CloseTabNow();
    }
    // The closing is over at once; it is reported from the event loop, once the closed tabs are
    // gone.
    round_.reset();
    QTimer::singleShot(0, this, [round] {
        if (round->done) round->done(true);
    });
}

void TTabManager::KeepEveryTab(TBrowserTab* stayed) {
    // Takes the round out of round_ first: pending timers then find it no longer current, and the
    // done callback is free to begin another one. No tab has been closed by this round at this
    // point.
    std::shared_ptr<CloseRound> round = std::move(round_);
    // The page that kept every tab open is the one the user wants to see.
    if (stayed && IndexOf(stayed) >= 0) ActivateTab(stayed);
    if (round && round->done) round->done(false);
}

TTabListLines TTabManager::TabListLines() const {
    TTabListLines lines;
    for (int i = 0; i < Count(); ++i) {
        TBrowserTab* tab = TabAt(i);
        if (!tab) continue;
        TTabListLine line;
        line.tab = tab;
        line.caption = tab->Caption();
        line.stickyName = tab->StickyName();
        line.address = tab->CurrentURL();
        line.isHomeTab = tab->IsHomeTab();
        line.hidden = !tab->TabVisible();
        line.hideFromCloseAll = tab->HideFromCloseAll();
        lines << line;
    }
    return lines;
}

void TTabManager::ShowCloseAllList() {
    // The home tab never closes while the program runs: it is not offered.
    TTabListLines lines;
    for (const TTabListLine& line : TabListLines()) {
        if (!line.isHomeTab) lines << line;
    }
    // Held by a guarded pointer: the window may go while the list is up.
    QPointer<TfrmCloseAll> dialog = new TfrmCloseAll(window_, lines);
    const int result = dialog->exec();
    // The dialog belongs to the window; if it is gone, this object may be gone as well, so nothing
    // more is touched.
    if (!dialog) return;
    QList<QPointer<TBrowserTab>> ticked;
    if (result == QDialog::Accepted) {
        // Tabs may have gone while the list was up; the dialog hands back only those still open.
        for (const QPointer<QObject>& object : dialog->TabsToClose())
            ticked << QPointer<TBrowserTab>(qobject_cast<TBrowserTab*>(object.data()));
    }
    delete dialog;
    if (ticked.isEmpty() || round_) return;
    // Unlike Close All, no page is held back: ticking every line closes every tab listed. The
    // dialog's order, last line to first, is also the order of asking and closing.
    CloseTogether(ticked, ticked, false, {});
}

void TTabManager::SweepDiscardedTabs() {
    // Goes from the last page to the first, so that closing one does not shift the pages still to
    // be visited.
    for (int i = Count() - 1; i >= 0; --i) {
        TBrowserTab* tab = TabAt(i);
        if (tab && tab->Discarded()) tab->CloseTab();
    }
}

void TTabManager::SweepDiscardedTabsAfter(int delayMs) {
    // A refused tab is never left in front until the sweep.
    LeaveDiscardedActiveTab();
    QTimer::singleShot(delayMs, this, &TTabManager::SweepDiscardedTabs);
}

void TTabManager::LeaveDiscardedActiveTab() {
    TBrowserTab* active = ActiveTab();
    if (!active || !active->Discarded()) return;
    // A tab to return to must exist, not be discarded itself, and be visible on the strip.
    const auto usable = [this](TBrowserTab* tab) {
        return tab && !tab->Discarded() && tab->TabVisible();
    };
    TBrowserTab* back = openedFrom_.value(active);
    if (!usable(back)) {
        // The tab the user was on has gone: its nearest neighbour, the left one first.
        back = nullptr;
        const int page = IndexOf(active);
        // Widens the search one step at a time. From page 3 of five pages (0 to 4) it tries 2, 4,
        // 1, then 0; indices past the ends give nullptr and are passed over. If nothing usable
        // turns up, the active tab stays.
        for (int distance = 1; !back && distance < Count(); ++distance) {
            if (usable(TabAt(page - distance)))
                back = TabAt(page - distance);
            else if (usable(TabAt(page + distance)))
                back = TabAt(page + distance);
        }
    }
    if (back) ActivateTab(back);
}

void TTabManager::ActivateHomeTab() {
    if (TBrowserTab* home = HomeTab()) ActivateTab(home);
}

// --- Strip mouse, menus and drops --------------------------------------------------------------

void TTabManager::OnTabPressed(int tabIndex, Qt::MouseButton button,
                               Qt::KeyboardModifiers modifiers) {
    // Stored for every button, even when the press misses the tabs (-1), as the menu and its items
    // work on the tab clicked last.
    clickedTab_ = tabIndex;
    if (tabIndex < 0) return;
    if (button == Qt::MiddleButton && switches_.CloseTabOnMiddleClick)
        CloseByClick(tabIndex, false);
    else if (button == Qt::RightButton && modifiers.testFlag(Qt::ControlModifier) &&
             switches_.CloseTabOnCtrlRightClick)
        CloseByClick(tabIndex, true);
}

void TTabManager::OnTabDoubleClicked(int tabIndex, Qt::KeyboardModifiers) {
    clickedTab_ = tabIndex;
    if (tabIndex >= 0 && switches_.CloseTabOnDoubleClick) CloseByClick(tabIndex, false);
}

void TTabManager::CloseByClick(int tabIndex, bool ctrlRight) {
    // The strip counts its tabs separately from its pages, so the clicked index has to be
    // translated before TabAt.
    TBrowserTab* tab = TabAt(strip_->PageOfTab(tabIndex));
    if (!tab || !tab->TabVisible()) return;
    // The same right click still brings a context menu request, which would open a menu for a tab
    // just closed; OnContextMenu drops that one request. The flag is set only when a tab really is
    // being closed.
    if (ctrlRight) suppressMenu_ = true;
    RememberClosedTab(tab);
    tab->CloseTab();
    clickedTab_ = -1;
}

void TTabManager::OnContextMenu(int tabIndex, const QPoint& globalPos) {
    if (suppressMenu_) {
        suppressMenu_ = false;
        return;
    }
    // A request without a tab index keeps the tab recorded by the last press or drag.
    if (tabIndex >= 0) clickedTab_ = tabIndex;
    UpdateTabMenu();
    // popup() returns at once, so the items act later and look up their tab at that time.
    pmTab_->popup(globalPos);
}

TBrowserTab* TTabManager::ClickedTabLookup() {
    SweepDiscardedTabs();
    if (clickedTab_ < 0) return nullptr;
    TBrowserTab* tab = TabAt(strip_->PageOfTab(clickedTab_));
    return tab && tab->TabVisible() ? tab : nullptr;
}

void TTabManager::OnLinkDropped(int tabIndex, const QString& text) {
    // The drop target is recorded first, so it is set even when the drop opens nothing.
    clickedTab_ = tabIndex;
    QString address = text.trimmed();
    if (search::IsShortcutFile(address) && QFileInfo(address).isFile()) {
        address = search::ReadShortcutUrl(address);
        if (RefuseScriptAddress(window_, address)) return;
    }
    if (address.isEmpty() || tabIndex < 0) return;
    TBrowserTab* tab = TabAt(strip_->PageOfTab(tabIndex));
    if (!tab) return;
    // A drop on the active tab keeps its page and opens the link in a new or blank tab; a drop on
    // any other tab loads the link in that tab.
    if (tab == ActiveTab()) {
        if (TBrowserTab* target = NewOrReuseTab()) target->OpenInTab(address);
    } else {
        tab->NavigateTab(address);
    }
}

void TTabManager::BuildTabMenu() {
    pmTab_ = new QMenu(window_);
    pmTab_->setObjectName(QStringLiteral("pmTab"));
    // Wraps an item so that its tab is looked up when the item is chosen, not when the menu is
    // built. If no visible tab is found under the recorded click, the item does nothing.
    const auto onClicked = [this](QAction* action, auto fn) {
        connect(action, &QAction::triggered, this, [this, fn] {
            if (TBrowserTab* tab = ClickedTabLookup()) fn(tab);
        });
    };

    // Close items first, then the tab's own items.
    QAction* close = AddItem(pmTab_, "pmTabClose", "TabClose", QKeySequence(Qt::CTRL | Qt::Key_W));
    onClicked(close, [this](TBrowserTab* tab) {
        RememberClosedTab(tab);
        tab->CloseTab();
    });
    QMenu* closeAll = AddSubmenu(pmTab_, "pmTabCloseAll", "TabCloseAll");
    QAction* closeAllDefault = AddItem(closeAll, "pmTabCloseAllDefault", "TabCloseAll");
    closeAll->setDefaultAction(closeAllDefault);
    // The Close All items are connected directly, without onClicked, because they do not depend on
    // the clicked tab.
    connect(closeAllDefault, &QAction::triggered, this, [this] { CloseAllTabs(true); });
    connect(AddItem(closeAll, "pmTabCloseAllKeepCurrent", "TabCloseAllKeepCurrent",
                    QKeySequence(Qt::CTRL | Qt::Key_K)),
            &QAction::triggered, this, [this] { CloseAllKeepCurrent(); });
    connect(AddItem(closeAll, "pmTabCloseAllShowList", "TabCloseAllShowList"), &QAction::triggered,
            this, [this] { emit closeAllListRequested(); });
    onClicked(AddItem(pmTab_, "pmHideFromCloseAll", "TabHideFromCloseAll", {}, true),
              [](TBrowserTab* tab) { tab->SetHideFromCloseAll(!tab->HideFromCloseAll()); });
    pmTab_->addSeparator();

    onClicked(AddItem(pmTab_, "pmTabLocked", "TabLocked", QKeySequence(Qt::Key_F12), true),
              [](TBrowserTab* tab) { tab->SetLocked(!tab->Locked()); });
    QAction* rename = AddItem(pmTab_, "pmStickyTitle", "StickyNameSet", QKeySequence(Qt::Key_F9));
    rename->setText(QStringLiteral("~~StickyNameSet"));
    rename->setToolTip(QString());
    onClicked(rename, [this](TBrowserTab* tab) {
        if (QInputDialog* prompt = tab->ShowRenamePrompt()) {
            // The prompt is not waited for; captions are refreshed when it finishes, whether it
            // was confirmed or cancelled.
            connect(prompt, &QDialog::finished, strip_, &TCVPageControl::RefreshTabCaptions);
        }
    });
    pmTab_->addSeparator();

    QMenu* addTo = AddSubmenu(pmTab_, "pmAddTo", "TabAddTo");
    onClicked(AddItem(addTo, "pmTabAddToFavorites", "TabAddToFavorites"),
              [](TBrowserTab* tab) { tab->PageCommands().AddToFavorites(GetFavoritesFolder()); });
    onClicked(AddItem(addTo, "pmTabAddToKeeperGroup", "TabAddToKeeperGroup"),
              [this](TBrowserTab* tab) { emit addToViewRequested(tab); });
    onClicked(AddItem(addTo, "pmAddToPopupKeeper", "TabAddToPopupKeeper", QKeySequence(Qt::Key_F8)),
              [this](TBrowserTab* tab) { emit addToPopupListRequested(tab); });
    QAction* beforeStop = pmTab_->addSeparator();
    beforeStop->setObjectName(QStringLiteral("pmTabStopSeparator"));

    onClicked(AddItem(pmTab_, "pmTabStop", "TabStop", QKeySequence(Qt::Key_Escape)),
              [](TBrowserTab* tab) { tab->PageCommands().Stop(); });
    onClicked(AddItem(pmTab_, "pmTabRefresh", "TabRefresh", QKeySequence(Qt::Key_F5)),
              [](TBrowserTab* tab) { tab->PageCommands().Refresh(); });
    onClicked(AddItem(pmTab_, "pmTabHome", "TabHome", QKeySequence(Qt::CTRL | Qt::Key_T)),
              [](TBrowserTab* tab) { tab->NavigateHome(); });
}

void TTabManager::UpdateTabMenu() {
    if (TStringLoader* loader = StringLoader())
        loader->LocalizeMenu(pmTab_, QStringLiteral("MAIN"));
    TBrowserTab* tab = ClickedTabLookup();
    if (!tab) return;  // nothing under the click: the items do nothing
    const auto item = [this](const char* name) {
        return pmTab_->findChild<QAction*>(QString::fromLatin1(name));
    };
    if (QAction* a = item("pmTabLocked")) a->setChecked(tab->Locked());
    if (QAction* a = item("pmHideFromCloseAll")) a->setChecked(tab->HideFromCloseAll());
    if (QAction* a = item("pmTabHome")) a->setEnabled(!tab->HomeURL().isEmpty());
}

void TTabManager::FillTabsMenu(QMenu* menu) {
    // The menu is rebuilt on each call. Clearing it deletes the old actions it owns, together with
    // their connections.
    menu->clear();
    SweepDiscardedTabs();
    const QList<QPixmap> images = strip_->Images();
    const int active = strip_->ActivePageIndex();
    for (int i = 0; i < Count(); ++i) {
        TBrowserTab* tab = TabAt(i);
        if (!tab) continue;
        // The sticky name comes first, then the strip's hint for the page; a hint of "about:blank"
        // is replaced by a translated word.
        QString text = tab->StickyName();
        if (text.isEmpty()) {
            text = strip_->Hint(i);
            if (text == QLatin1String("about:blank")) text = Text("GLOBAL", "Blank");
        }
        text = FittingMenuCaption(menu, text);
        const int number = i + 1;
        // The first nine pages get a digit as access key, so page index 0 shows as "&1"; later
        // ones are indented instead. The name is filled in last, so a "%1" inside it is not taken
        // for a placeholder.
        const QString caption = number <= 9 ? QStringLiteral("&%1    %2").arg(number).arg(text)
                                            : QStringLiteral("      ") + text;
        auto* action = new QAction(caption, menu);
        action->setStatusTip(pagetext::Line(tab->CurrentURL()));
        action->setToolTip(pagetext::ToolTip(tab->CurrentURL()));
        const int image = tab->ImageIndex();
        if (image >= 0 && image < images.size()) action->setIcon(QIcon(images.at(image)));
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] {
            // Pages may have closed since the menu was filled, so the index is checked again
            // before use.
            if (i < Count()) ActivatePage(i);
        });
        menu->addAction(action);
        if (i == active) menu->setDefaultAction(action);
    }
}
