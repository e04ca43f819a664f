#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "tabs/tab_list_dialogs.h"

class QMenu;
class QStackedWidget;
class QWidget;
class TBrowserTab;
class TCVPageControl;
class TCommands;
class TTabHost;

// Switches that steer where tabs go and what mouse clicks on the strip do. Every run starts with
// these values; the options dialog may change them for the run.
struct TTabSwitches {
    bool OpenNewAtEnd = false;
    bool OpenNewInForeground = true;
    bool NextTabOnClose = false;
    bool CloseTabOnDoubleClick = true;
    bool CloseTabOnMiddleClick = false;
    bool CloseTabOnCtrlRightClick = false;
};

// The main window's tab handling: where new tabs go and which becomes active, opening addresses,
// the tab commands, the strip's mouse rules and menus, dropped links, Close All, the sweep of
// discarded tabs. The strip shows the tabs; a stacked widget beside it shows the active tab's
// page. Tabs are held through guarded pointers wherever events may run in between.
class TTabManager : public QObject {
    Q_OBJECT
public:
    TTabManager(QWidget* window, TTabHost* host, TCVPageControl* strip, QStackedWidget* pages);
    ~TTabManager() override;

    TTabSwitches& Switches() { return switches_; }
    // The toolbar's New: 0 a blank page, 1 the current page, 2 the home page.
    void SetNewAction(int newAction) { newAction_ = newAction; }

    // --- Tabs ---
    int Count() const;
    TBrowserTab* TabAt(int pageIndex) const;  // nullptr outside the strip
    int IndexOf(const TBrowserTab* tab) const;
    TBrowserTab* ActiveTab() const;
    QList<TBrowserTab*> AllTabs() const;
    TBrowserTab* HomeTab() const;
    // Makes the page active and runs TabActivated.
    void ActivatePage(int pageIndex);
    void ActivateTab(TBrowserTab* tab);

    // --- Tabs for pages ---
    TBrowserTab* NewOrReuseTab();
    TBrowserTab* TabForNewWindow();
    TBrowserTab* BackgroundTab();
    // Creates a tab at the place new tabs go (the end, or right after the active tab).
    TBrowserTab* CreateTab(bool hidden);

    // --- Opening addresses ---
    void OpenAddress(const QString& text, bool newTab);
    // Keeps the caller's new-tab choice for the next OpenAddress (Shift does not invert it).
    void KeepCallersChoiceOnce() { keepCallersChoice_ = true; }
    TBrowserTab* OpenListedUrl(const QString& url, const QString& name, TBrowserTab* tab,
                               bool completeIcon);

    // --- Commands ---
    // The toolbar's New follows NewAction (0 blank, 1 current page, 2 home page); the menu items
    // always open a blank page.
    void NewTab(int newAction);
    void NewBlank() { NewTab(0); }
    void NewHome();
    void NewCurrent();
    void NewFromClipboard();
    void CloseActiveTab();
    void CloseAllKeepCurrent();
    void StopActive();
    void StopAll();
    void RefreshActive();
    void RefreshAll();
    void GoHomeActive();
    void GoBackActive();
    void GoForwardActive();
    void SelectNextTab(bool forward);
    // Binds the window's commands of these names to these operations.
    void ConnectCommands(TCommands& commands);

    // --- Closing ---
    // Several tabs close together, all or nothing: every page concerned is asked whether it may
    // go, one after another, before any tab closes; one page that stays keeps every tab (and is
    // brought to the front). Pages that agreed are then closed without being asked again.

    // Closes every tab but the home tab and those hidden from Close All. `done(true)` runs when
    // all went, `done(false)` when a page stayed, the user said no, a view is being opened or
    // another closing is still asking.
    void CloseAllTabs(bool confirm, std::function<void(bool completed)> done = {});
    // Closing the window: asks every page, the home tab's and those hidden from Close All too,
    // and when all agreed closes what Close All closes. `done(false)` when a page stayed or
    // another closing is still asking.
    void CloseAllForShutdown(std::function<void(bool completed)> done);
    // A closing of several tabs is asking its pages or closing them.
    bool IsClosingAll() const { return round_ != nullptr; }
    // The record kept of a tab the user closes (the recently closed list).
    using RememberClosedTabHandler = std::function<void(TBrowserTab* tab)>;
    void SetRememberClosedTab(RememberClosedTabHandler handler) { remember_ = std::move(handler); }
    void RememberClosedTab(TBrowserTab* tab);
    // The list of the tabs the user may close (every tab but the home tab) to tick the ones to
    // close; OK closes the ticked ones together.
    void ShowCloseAllList();
    // Every tab in strip order, as the tab list dialogs show them.
    TTabListLines TabListLines() const;
    // A page chose to stay: the closing in progress stops.
    void ClearClosingMayGoOn() { closingMayGoOn_ = false; }
    bool ClosingMayGoOn() const { return closingMayGoOn_; }
    void SetOpeningView(bool on) { openingView_ = on; }
    bool OpeningView() const { return openingView_; }

    void SweepDiscardedTabs();
    void SweepDiscardedTabsAfter(int delayMs);
    void ActivateHomeTab();
    void TabActivated();

    // --- Strip mouse and menus ---
    int ClickedTab() const { return clickedTab_; }
    // The visible tab under the last press (after a sweep); nullptr when none.
    TBrowserTab* ClickedTabLookup();
    QMenu* TabMenu() const { return pmTab_; }
    // Rebuilds the Tabs menu: every page, numbered, the active one the default item.
    void FillTabsMenu(QMenu* menu);

signals:
    // A tab was made (it is in the strip).
    void tabCreated(TBrowserTab* tab);
    // Another tab became active (or the active tab's state should be shown again).
    void activeTabChanged(TBrowserTab* tab);
    // What the window shows of the active tab: the tabs' signals of the same meaning, passed on
    // for the active tab only. When another tab becomes active each is signalled once for it
    // (the title even without an active tab; both status panels cleared).
    void activeTitleChanged();
    void activeIndicatorsChanged();
    void activeNavigationStateChanged();
    void activeStatusTextChanged(int panel, const QString& text);
    void activeAddressChanged(const QString& url);
    void activeTypedAddressCommitted(const QString& url);
    // Commands carried out by other parts of the window (the Close All list, views, the popup
    // list).
    void closeAllListRequested();
    void addToViewRequested(TBrowserTab* tab);
    void addToPopupListRequested(TBrowserTab* tab);

private:
    // Passes on the tab's signals of what the window shows while it is the active tab.
    void FollowTab(TBrowserTab* tab);
    void BuildTabMenu();
    void UpdateTabMenu();
    void OnTabPressed(int tabIndex, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void OnTabDoubleClicked(int tabIndex, Qt::KeyboardModifiers modifiers);
    void OnContextMenu(int tabIndex, const QPoint& globalPos);
    void OnLinkDropped(int tabIndex, const QString& text);
    void CloseByClick(int tabIndex, bool ctrlRight);
    // The tabs Close All closes, from the last page to the first.
    QList<QPointer<TBrowserTab>> TabsForCloseAll() const;
    struct CloseRound;
    // Asks the pages of `ask`, in order, then closes `close` (remembering each) once all agreed.
    // With `keepOnePage` the last page of the strip is never closed.
    void CloseTogether(QList<QPointer<TBrowserTab>> ask, QList<QPointer<TBrowserTab>> close,
                       bool keepOnePage, std::function<void(bool completed)> done);
    void AskNextPage();
    // A page stayed: the closing ends with every tab still open.
    void KeepEveryTab(TBrowserTab* stayed);
    // A discarded tab in front gives way at once to the tab the user was on.
    void LeaveDiscardedActiveTab();
    int InsertPosition() const;
    bool IsBlankAndIdle(const TBrowserTab* tab) const;
    void SyncPages();

    QWidget* window_;
    TTabHost* host_;
    TCVPageControl* strip_;
    QStackedWidget* pages_;
    TTabSwitches switches_;
    int newAction_ = 0;
    int clickedTab_ = -1;
    bool creating_ = false;
    bool suppressMenu_ = false;
    bool openingView_ = false;
    bool closingMayGoOn_ = true;
    bool keepCallersChoice_ = false;
    // The closing of several tabs in progress; nullptr when none.
    std::shared_ptr<CloseRound> round_;
    // The tab that was active when a tab was opened for a page's new window.
    QHash<const TBrowserTab*, QPointer<TBrowserTab>> openedFrom_;
    RememberClosedTabHandler remember_;
    QMenu* pmTab_ = nullptr;
};
