#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

#include <optional>

#include "platform/engine/browser_engine.h"
#include "tabs/tab_page_commands.h"

class QInputDialog;
class AddFavoriteDialog;
class TCVPageControl;
class TKeeperBrowser;
class TTabHost;

namespace core {
class TGetter;
}

// How far the tab's page has come: asked for, its first document arrived, or complete.
enum class TLoadState { Started, Committed, Complete };

// One page of the main window's tab strip: a widget holding one browser, and the state the
// window shows of it outside the page itself (the tab's caption, hint and picture, loading and
// security state, title). It decides what becomes of a page's new-window requests, keeps a tab
// opened for one hidden until its first address has passed the popup check, sends every
// navigation of a locked tab to another tab, may carry a name of the user's choosing, answers
// the DMS page's log-on and log-off calls and closes itself, asking the page first.
//
// The strip holds only the tab's caption, picture and so on; the main window shows the widget
// of the active tab where pages are shown. Tabs are owned by the main window and freed through
// CloseTabNow (a deferred delete: a tab may be closed from inside one of its own events).
class TBrowserTab : public QFrame {
    Q_OBJECT
public:
    // The tab's picture in the strip.
    enum class ImageKind { None, Loading, Progress, Complete, Locked };
    // How a CloseTab request ended.
    enum class CloseOutcome {
        Closed,       // the tab has gone (or, as the home tab at shutdown, its page agreed to go)
        NotClosable,  // the home tab while the program runs: nothing happened
        Stayed,       // the page's unload question kept it open
    };
    Q_ENUM(CloseOutcome)

    // The page the program shows for an empty tab.
    static QString BlankPageHtml();

    // Creates the tab with its browser, puts it into the strip at page index `position` (-1: at
    // the end) and makes it the strip's active page. A hidden tab (one opened for a page's new
    // window) has no tab in the strip until its first navigation has passed the popup check.
    TBrowserTab(TTabHost* host, TCVPageControl* strip, int position, bool hidden,
                QWidget* parent = nullptr);
    ~TBrowserTab() override;

    TKeeperBrowser* Browser() const { return browser_; }
    TCVPageControl* Strip() const;
    // The tab's page index in the strip; -1 once it has left the strip.
    int PageIndex() const;
    bool IsActiveTab() const;
    bool IsLoading() const { return LoadState_ != TLoadState::Complete; }
    bool TabVisible() const;
    // The page's address ("about:blank" as soon as the blank page has been asked for).
    QString CurrentURL() const;

    // --- Navigation ---
    // Unless locked, the caption shows the address first; "about:blank" loads the blank page.
    void NavigateTab(const QString& url);
    // Opens the address and makes it the tab's home.
    void OpenInTab(const QString& url);
    // Back to HomeURL, when the tab has one.
    void NavigateHome();
    // Shows the program's blank page (no navigation: the page is written in place).
    void LoadBlank();

    // --- Closing ---
    // Asks the page whether it may be unloaded, then closes the tab (CloseTabNow). The answer
    // may come later; CloseTabFinished reports the outcome of every request. A discarded tab
    // or one that never loaded a page closes at once.
    void CloseTab();
    // Only asks the page whether it may be unloaded; the tab stays whatever the answer.
    // LeaveAnswered reports it (at once for a discarded tab or one that never loaded a page).
    // Closing several tabs together asks every page this way first and then closes them with
    // CloseTabNow, so no page is asked twice.
    void AskToLeave();
    // Closes without asking. The only visible tab is reset to a blank page instead; the home
    // tab is never closed here.
    void CloseTabNow();

    // --- Titles and pictures ---
    void SetTabTitle(const QString& text);
    void SetStickyName(const QString& name);
    // The value the rename prompt proposes.
    QString RenameProposal() const;
    // Opens the rename prompt (window-modal, returns at once); OK renames the tab.
    QInputDialog* ShowRenamePrompt();
    void SetImageKind(ImageKind kind);
    // The page has (true) or has not (false) been on screen since it completed.
    void MarkViewed(bool viewed);
    void SetLocked(bool locked);
    // The current picture number in the strip (-1 none).
    int ImageIndex() const;

    // --- Page commands (edit, find, print, save, text size, history) ---
    TTabPageCommands& PageCommands() { return pageCommands_; }
    const TTabPageCommands& PageCommands() const { return pageCommands_; }
    // Gives the page the keyboard focus; to the page's dialog while one waits for an answer.
    void UIActivate();

    // --- Page state ---
    bool NextNewExternal() const { return NextNewExternal_; }
    bool NextNewPopup() const { return NextNewPopup_; }
    bool LoggedOn() const { return LoggedOn_; }
    bool IsHomeTab() const { return IsHomeTab_; }
    void SetIsHomeTab(bool on) { IsHomeTab_ = on; }
    bool SelectedForView() const { return SelectedForView_; }
    void SetSelectedForView(bool on) { SelectedForView_ = on; }
    bool SelectedForSaveAs() const { return SelectedForSaveAs_; }
    void SetSelectedForSaveAs(bool on) { SelectedForSaveAs_ = on; }
    int IconIndex() const { return IconIndex_; }
    bool PrivacyImpacted() const { return PrivacyImpacted_; }
    QString TitleText() const { return TitleText_; }
    // The caption the strip shows for the tab, as plain text (before "&" is doubled).
    QString Caption() const { return Caption_; }
    int RequestedWidth() const { return RequestedWidth_; }
    int RequestedHeight() const { return RequestedHeight_; }
    int Progress() const { return Progress_; }
    bool Resizable() const { return Resizable_; }
    int Zone() const { return Zone_; }
    void SetZone(int zone) { Zone_ = zone; }
    bool FocusOnLoad() const { return FocusOnLoad_; }
    void SetFocusOnLoad(bool on) { FocusOnLoad_ = on; }
    // Takes a new window that `request` asks for (from a tab's page or a popup window's): the
    // request opens in this tab's browser, which gets the focus once its page has loaded. A
    // window without an address, or with a script address, gets no first navigation to examine
    // (the page writes into it, and the engine runs script addresses without asking), so it is
    // examined at once and the request is cancelled when it is refused.
    void TakeNewWindow(platform::NewWindowRequest* request);
    bool LockOnLoad() const { return LockOnLoad_; }
    void SetLockOnLoad(bool on) { LockOnLoad_ = on; }
    bool Locked() const { return Locked_; }
    bool CanGoBack() const { return CanGoBack_; }
    bool CanGoForward() const { return CanGoForward_; }
    QString FirstPopupUrl() const { return FirstPopupUrl_; }
    QString HomeURL() const { return HomeURL_; }
    void SetHomeURL(const QString& url) { HomeURL_ = url; }
    bool AwaitingFirstNavigation() const { return AwaitingFirstNavigation_; }
    bool Discarded() const { return Discarded_; }
    void SetDiscarded(bool on) { Discarded_ = on; }
    bool Secure() const { return Secure_; }
    int LockIconState() const { return LockIconState_; }
    QString StickyName() const { return StickyName_; }
    bool Viewed() const { return Viewed_; }
    bool HideFromCloseAll() const { return HideFromCloseAll_; }
    void SetHideFromCloseAll(bool on) { HideFromCloseAll_ = on; }
    TLoadState LoadState() const { return LoadState_; }
    std::optional<platform::FrameId> PendingFrame() const { return PendingFrame_; }
    bool CompleteIconOnLoad() const { return CompleteIconOnLoad_; }
    void SetCompleteIconOnLoad(bool on) { CompleteIconOnLoad_ = on; }
    // A close request is waiting for the page's answer.
    bool ClosePending() const { return closePending_; }

signals:
    // The outcome of a CloseTab request (emitted once per request; at once or later).
    void CloseTabFinished(TBrowserTab* tab, TBrowserTab::CloseOutcome outcome);
    // The page's answer to its unload question (AskToLeave or CloseTab): true when it may go.
    // Comes before the tab closes on a CloseTab request.
    void LeaveAnswered(TBrowserTab* tab, bool leave);
    // The page's unload question is on the tab's page now, waiting for the user.
    void LeaveQuestionShown(TBrowserTab* tab);

    // What the window shows of a tab, signalled by every tab whether it is the active one or
    // not (the tab manager passes on the active tab's).
    // The page's title changed (TitleText).
    void titleChanged();
    // The loading, padlock, privacy or zone state changed (IsLoading, Secure, LockIconState,
    // PrivacyImpacted, Zone).
    void indicatorsChanged();
    // CanGoBack or CanGoForward may have changed.
    void navigationStateChanged();
    // Text for a status bar panel (TextPanel: what the page says or points at; ProgressPanel:
    // the load's percentage); empty clears it.
    void statusTextChanged(int panel, const QString& text);
    // The page's address, once it is known to be shown (committed or complete).
    void addressChanged(const QString& url);
    // A top-level navigation starts: the address it goes to.
    void typedAddressCommitted(const QString& url);

private:
    friend class TTabPageCommands;

    platform::BrowserEngine* Engine() const;
    // The load in progress was stopped: the tab counts it complete.
    void NoteLoadStopped();
    void ApplyBorder();
    void Connect();
    void SetStripImage(int image);
    // The popup check of a pending tab's first address; false when the tab was discarded.
    bool ExamineFirstAddress(const QString& url);
    void Discard();
    // The loading state of a navigation that starts (or of the blank page being written).
    void NoteNavigationStart(platform::FrameId frame, const QString& url);
    void OpenNewWindowExternally(platform::NewWindowRequest* request);

    void HandleNewWindow2(platform::NewWindowRequest* request);
    void HandleBeforeNavigate2(const QString& url, platform::FrameId frame,
                               const QString& targetFrame, bool* cancel);
    void HandleNavigateComplete2(platform::FrameId frame, const QString& url);
    void HandleDocumentComplete(platform::FrameId frame, const QString& url);
    void HandleProgressChange(int progress, int maximum);
    void HandleTitleChange(const QString& text);
    void HandleCommandStateChange(int command, bool enabled);
    void HandleStatusText(const QString& text);
    void HandleClientToHostWindow(int* width, int* height);
    void HandlePrivacyImpacted(bool impacted);
    void HandleCloseAnswer(bool leave);
    // The page's answer is in: reports it and, for a CloseTab request, closes or keeps the tab.
    void FinishLeaveQuestion(bool leave);
    void HandleUserLoggedOn();
    void HandleUserLoggedOff();

    // Site icons.
    void LookForSiteIcon(const QString& pageUrl);
    void LoadIcon(const QString& iconUrl, const QString& file);

    TTabHost* host_;
    QPointer<TCVPageControl> strip_;

    bool NextNewExternal_ = false;
    bool NextNewPopup_ = false;
    bool LoggedOn_ = false;
    bool IsHomeTab_ = false;
    bool SelectedForView_ = false;
    bool SelectedForSaveAs_ = false;
    core::TGetter* iconGetter_ = nullptr;
    int IconIndex_ = -1;
    bool PrivacyImpacted_ = false;
    QString TitleText_;
    QString Caption_;
    int RequestedWidth_ = 0;
    int RequestedHeight_ = 0;
    int Progress_ = 0;
    bool Resizable_ = true;
    int Zone_ = 0;
    bool FocusOnLoad_ = false;
    bool LockOnLoad_ = false;
    bool Locked_ = false;
    bool CanGoBack_ = false;
    bool CanGoForward_ = false;
    QString FirstPopupUrl_;
    QString HomeURL_;
    bool AwaitingFirstNavigation_ = false;
    bool Discarded_ = false;
    bool Secure_ = false;
    int LockIconState_ = 0;
    bool InsecureSeen_ = false;
    QString StickyName_;
    bool Viewed_ = false;
    bool HideFromCloseAll_ = false;
    TLoadState LoadState_ = TLoadState::Started;
    std::optional<platform::FrameId> PendingFrame_;
    bool CompleteIconOnLoad_ = false;
    TKeeperBrowser* browser_ = nullptr;
    TTabPageCommands pageCommands_{*this};

    // The blank page was written in place: its address is "about:blank" until the next
    // navigation, whatever the engine calls the written document.
    bool showingBlank_ = false;
    bool closePending_ = false;
    // A CloseTab request waits for the pending answer (not just an AskToLeave).
    bool closeAfterAnswer_ = false;
    // A page whose strip entry is gone is only waiting for its deferred delete.
    bool leaving_ = false;
};
