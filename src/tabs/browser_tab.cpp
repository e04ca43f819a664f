#include "tabs/browser_tab.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QInputDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "browser/browser_texts.h"
#include "browser/keeper_browser.h"
#include "browser/script_dialog_panel.h"
#include "core/getter.h"
#include "core/page_text.h"
#include "core/string_loader.h"
#include "core/url_cache.h"
#include "tabs/external_window.h"
#include "tabs/page_control.h"
#include "tabs/page_icon_cache.h"
#include "tabs/tab_host.h"
#include "widgets/prompt_window.h"
#include "widgets/status_panels.h"

namespace {

constexpr int kSweepDelayMs = 2000;
constexpr int kMaxTitleWithoutLimit = 50;
// The longest name a user can give a tab.
constexpr int kMaxStickyNameChars = pagetext::kLineChars;
const QLatin1String kBlankUrl("about:blank");

QString GlobalText(const char* key) {
    const QString name = QString::fromLatin1(key);
    if (TStringLoader* loader = StringLoader()) return loader->GetGlobalText(name);
    return QStringLiteral("UNDEFINED: GLOBAL > ") + name;
}

bool CtrlHeld() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

// The first `count` characters, without cutting a character made of two code units in half.
QString LeftChars(const QString& text, int count) {
    if (count < text.size() && count > 0 && text.at(count - 1).isHighSurrogate()) --count;
    return text.left(count);
}

// The nearest whole percentage, halves to even, at most 100.
int Percent(int progress, int maximum) {
    if (progress <= 0 || maximum <= 0) return 0;
    if (progress == maximum) return 100;
    const double value = std::nearbyint(static_cast<double>(progress) * 100.0 / maximum);
    return static_cast<int>(std::min(100.0, value));
}

}  // namespace

QString TBrowserTab::BlankPageHtml() {
    return QStringLiteral(
        "<html><body background=\"ffffff\"><div style=\"float: right; text-align: right; "
        "font-size: 11px; font-family: verdana, tahoma, arial; color: #333366}\"><div "
        "style=\"font-weight: bold;\">Brisklet</div></div></body></html>");
}

TBrowserTab::TBrowserTab(TTabHost* host, TCVPageControl* strip, int position, bool hidden,
                         QWidget* parent)
    : QFrame(parent), host_(host), strip_(strip) {
    AwaitingFirstNavigation_ = hidden;
    ApplyBorder();

    // The browser exists before the tab enters the strip: activating the page tells the window,
    // which may look at the tab's browser at once.
    browser_ = new TKeeperBrowser(this, host_->AddOnClassIds());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(browser_);
    Connect();

    if (strip_) {
        strip_->InsertPage(position, QString(), !hidden, this);
        strip_->SetActivePageIndex(strip_->IndexOfData(this));
    }
}

TBrowserTab::~TBrowserTab() {
    // A tab freed with the window (not through CloseTabNow) leaves the strip here.
    if (strip_) {
        const int index = strip_->IndexOfData(this);
        if (index >= 0) strip_->RemovePage(index);
    }
}

platform::BrowserEngine* TBrowserTab::Engine() const {
    return browser_ ? browser_->Engine() : nullptr;
}

void TBrowserTab::ApplyBorder() {
    // A flat browser has no border of its own; the tab draws the thin frame it lacks.
    if (host_->UseFlatBrowserBorder()) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::NoFrame);
    }
}

void TBrowserTab::Connect() {
    platform::BrowserEngine* engine = browser_->Engine();
    ScriptDialogPanel* dialogs = browser_->ScriptDialogs();
    connect(dialogs, &ScriptDialogPanel::questionShown, this, [this, dialogs] {
        const platform::ScriptDialogRequest* shown = dialogs->Current();
        if (closePending_ && shown && shown->kind() == platform::ScriptDialogKind::Unload)
            emit LeaveQuestionShown(this);
    });
    connect(engine, &platform::BrowserEngine::NewWindow2, this, &TBrowserTab::HandleNewWindow2);
    connect(engine, &platform::BrowserEngine::UnrequestedWindowsRefused, this,
            [this](int count) { host_->NoteUnrequestedPopups(count); });
    connect(engine, &platform::BrowserEngine::WindowRefused, this, [this] {
        host_->NoteUnrequestedPopup(QString());
        Discard();
    });
    connect(engine, &platform::BrowserEngine::ProgressChange, this,
            &TBrowserTab::HandleProgressChange);
    connect(engine, &platform::BrowserEngine::StatusTextChange, this,
            &TBrowserTab::HandleStatusText);
    connect(engine, &platform::BrowserEngine::SetSecureLockIcon, this,
            [this](int state) { LockIconState_ = state; });
    connect(engine, &platform::BrowserEngine::WindowSetResizable, this,
            [this](bool resizable) { Resizable_ = resizable; });
    // The page's own size requests: the browser takes the size asked for last, not the value
    // the engine passes on.
    connect(engine, &platform::BrowserEngine::WindowSetWidth, this,
            [this](int) { browser_->resize(RequestedWidth_, browser_->height()); });
    connect(engine, &platform::BrowserEngine::WindowSetHeight, this,
            [this](int) { browser_->resize(browser_->width(), RequestedHeight_); });
    connect(engine, &platform::BrowserEngine::ClientToHostWindow, this,
            &TBrowserTab::HandleClientToHostWindow);
    connect(engine, &platform::BrowserEngine::PrivacyImpactedStateChange, this,
            &TBrowserTab::HandlePrivacyImpacted);
    connect(engine, &platform::BrowserEngine::CloseRequestAnswered, this,
            &TBrowserTab::HandleCloseAnswer);
    // A failed navigation needs nothing here: the engine shows its own error page.

    connect(browser_, &TKeeperBrowser::OnNextNewExternal, this,
            [this] { NextNewExternal_ = true; });
    connect(browser_, &TKeeperBrowser::OnNextNewPopup, this, [this] { NextNewPopup_ = true; });
    // What the DMS page asked for its next window is for that page only: another page shown in
    // the tab (another site perhaps) must not have its window sent out of the program.
    WhenDocumentLeft(engine, this, [this] {
        NextNewExternal_ = false;
        NextNewPopup_ = false;
    });
    connect(browser_, &TKeeperBrowser::OnUserLoggedOn, this, &TBrowserTab::HandleUserLoggedOn);
    connect(browser_, &TKeeperBrowser::OnUserLoggedOff, this, &TBrowserTab::HandleUserLoggedOff);
    connect(browser_, &TKeeperBrowser::OnDocumentCompleteWrapper, this,
            &TBrowserTab::HandleDocumentComplete);
    connect(browser_, &TKeeperBrowser::OnTitleChangeWrapper, this, &TBrowserTab::HandleTitleChange);
    connect(browser_, &TKeeperBrowser::OnBeforeNavigate2Wrapper, this,
            &TBrowserTab::HandleBeforeNavigate2);
    connect(browser_, &TKeeperBrowser::OnCommandStateChangeWrapper, this,
            &TBrowserTab::HandleCommandStateChange);
    connect(browser_, &TKeeperBrowser::OnNavigateComplete2Wrapper, this,
            &TBrowserTab::HandleNavigateComplete2);
}

// --- Strip ---

TCVPageControl* TBrowserTab::Strip() const {
    return strip_.data();
}

int TBrowserTab::PageIndex() const {
    if (!strip_ || leaving_) return -1;
    return strip_->IndexOfData(this);
}

bool TBrowserTab::IsActiveTab() const {
    const int index = PageIndex();
    return index >= 0 && strip_->ActivePageIndex() == index;
}

bool TBrowserTab::TabVisible() const {
    const int index = PageIndex();
    return index >= 0 && strip_->TabVisible(index);
}

int TBrowserTab::ImageIndex() const {
    const int index = PageIndex();
    return index >= 0 ? strip_->ImageIndex(index) : -1;
}

void TBrowserTab::SetStripImage(int image) {
    const int index = PageIndex();
    if (index >= 0 && strip_->ImageIndex(index) != image) strip_->SetImageIndex(index, image);
}

QString TBrowserTab::CurrentURL() const {
    if (showingBlank_) return kBlankUrl;
    return browser_ ? browser_->CurrentURL() : QString();
}

// --- Navigation ---

void TBrowserTab::NavigateTab(const QString& url) {
    if (!Locked_) SetTabTitle(url);
    if (!browser_) return;
    if (url != kBlankUrl)
        browser_->NavigateTo(url);
    else
        LoadBlank();
}

void TBrowserTab::OpenInTab(const QString& url) {
    HomeURL_ = url;
    NavigateTab(url);
}

void TBrowserTab::NavigateHome() {
    if (!HomeURL_.isEmpty()) NavigateTab(HomeURL_);
}

void TBrowserTab::LoadBlank() {
    platform::BrowserEngine* engine = Engine();
    if (!engine) return;
    // Written in place rather than navigated to: the page's address is known at once and no
    // wait for the engine is needed. It still counts as a page load of its own.
    if (engine->busy()) engine->stop();
    showingBlank_ = true;
    NoteNavigationStart(platform::kTopLevelFrame, kBlankUrl);
    engine->setHtml(BlankPageHtml(), QUrl(kBlankUrl));
}

// --- Events ---

void TBrowserTab::HandleUserLoggedOn() {
    // Only the home tab speaks for the DMS session.
    if (!IsHomeTab_) return;
    LoggedOn_ = true;
    host_->SetLoggedOn(true);
}

void TBrowserTab::HandleUserLoggedOff() {
    if (!IsHomeTab_) return;
    LoggedOn_ = false;
    host_->SetLoggedOn(false);
}

void TBrowserTab::HandleStatusText(const QString& text) {
    emit statusTextChanged(TextPanel, text);
}

void TBrowserTab::HandleTitleChange(const QString& text) {
    // The blank page written in place has no title of its own.
    const QString title =
        showingBlank_ && text.startsWith(QLatin1String("data:")) ? QString(kBlankUrl) : text;
    TitleText_ = title;
    emit titleChanged();
    SetTabTitle(title);
}

void TBrowserTab::HandleCommandStateChange(int command, bool enabled) {
    if (command == platform::kCommandForward)
        CanGoForward_ = enabled;
    else if (command == platform::kCommandBack)
        CanGoBack_ = enabled;
    emit navigationStateChanged();
}

void TBrowserTab::HandleClientToHostWindow(int* width, int* height) {
    RequestedWidth_ = *width;
    RequestedHeight_ = *height;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize();
    *width += screenSize.width() + 1;
    *height += screenSize.height() + 1;
}

void TBrowserTab::HandlePrivacyImpacted(bool impacted) {
    PrivacyImpacted_ = impacted;
    emit indicatorsChanged();
}

// --- New windows ---

void TBrowserTab::HandleNewWindow2(platform::NewWindowRequest* request) {
    if (NextNewPopup_) {
        // The page asked for a real popup window through the program's own channel.
        NextNewPopup_ = false;
        platform::BrowserEngine* target = host_->OpenPopupWindow(this, *request);
        if (target)
            request->openIn(target);
        else
            request->cancel();
        return;
    }
    if (NextNewExternal_) {
        NextNewExternal_ = false;
        OpenNewWindowExternally(request);
        return;
    }
    if (RefuseUnrequestedWindow(Engine(), host_, request)) return;

    QPointer<TBrowserTab> self(this);
    TBrowserTab* tab = host_->TabForNewWindow();
    if (!self) return;
    if (!tab || !tab->Browser()) {
        request->cancel();
        return;
    }
    tab->TakeNewWindow(request);
}

void TBrowserTab::TakeNewWindow(platform::NewWindowRequest* request) {
    request->openIn(Browser()->Engine());
    FocusOnLoad_ = true;
    const QString address = request->url();
    const bool script = address.startsWith(QLatin1String("javascript"));
    if ((address.isEmpty() || script) && AwaitingFirstNavigation_ && !Discarded_) {
        if (!ExamineFirstAddress(address)) request->cancel();
    }
}

void TBrowserTab::OpenNewWindowExternally(platform::NewWindowRequest* request) {
    HandNewWindowToExternalBrowser(this, host_, request);
}

// --- Navigation events ---

bool TBrowserTab::ExamineFirstAddress(const QString& url) {
    FirstPopupUrl_ = url;
    AwaitingFirstNavigation_ = false;
    const bool js = url.startsWith(QLatin1String("javascript"));
    bool refused = js;
    if (!refused && !CtrlHeld()) {
        QPointer<TBrowserTab> self(this);
        refused = host_->CheckPopupUrl(url) == lmBlocked;
        if (!self) return false;
    }
    if (refused) {
        Discard();
        return false;
    }
    const int index = PageIndex();
    if (index >= 0) strip_->SetTabVisible(index, true);
    SetTabTitle(GlobalText("Loading"));
    return true;
}

void TBrowserTab::Discard() {
    Discarded_ = true;
    host_->SweepDiscardedTabsAfter(kSweepDelayMs);
}

void TBrowserTab::HandleBeforeNavigate2(const QString& url, platform::FrameId frame, const QString&,
                                        bool* cancel) {
    const bool js = url.startsWith(QLatin1String("javascript"));
    const bool topLevel = frame == platform::kTopLevelFrame;

    if (AwaitingFirstNavigation_ && !Discarded_) {
        if (!ExamineFirstAddress(url)) {
            *cancel = true;
            return;
        }
    } else if (Locked_ && topLevel) {
        // Frames of the locked page load as usual; only the page itself stays.
        *cancel = true;
        QPointer<TBrowserTab> self(this);
        TBrowserTab* tab = host_->BackgroundTab();
        // Never this tab again: the navigation would come straight back here.
        if (!self || !tab || tab == this) return;
        tab->FocusOnLoad_ = true;
        tab->NavigateTab(url);
        return;
    }

    if (js) return;

    if (topLevel) showingBlank_ = false;
    NoteNavigationStart(frame, url);
}

void TBrowserTab::NoteNavigationStart(platform::FrameId frame, const QString& url) {
    if (frame == platform::kTopLevelFrame) emit typedAddressCommitted(url);
    if (!PendingFrame_) {
        InsecureSeen_ = false;
        LoadState_ = TLoadState::Started;
        PendingFrame_ = frame;
        Progress_ = 0;
        SetImageKind(ImageKind::Loading);
        emit indicatorsChanged();
    }
}

void TBrowserTab::HandleNavigateComplete2(platform::FrameId frame, const QString& engineUrl) {
    const bool topLevel = frame == platform::kTopLevelFrame;
    const QString url = topLevel && showingBlank_ ? QString(kBlankUrl) : engineUrl;

    if (LockOnLoad_ && !Locked_) SetLocked(true);
    if (!url.startsWith(QLatin1String("https"))) InsecureSeen_ = true;
    if (topLevel && host_->ShowFavIcons()) LookForSiteIcon(url);
    if (topLevel) {
        emit addressChanged(url);
        // What the status bar said came from the document that has gone.
        emit statusTextChanged(TextPanel, QString());
    }
    if (topLevel && IsActiveTab()) {
        if (FocusOnLoad_) {
            FocusOnLoad_ = false;
            if (window()->isActiveWindow()) UIActivate();
        }
    }
    if (PendingFrame_ && *PendingFrame_ == frame) {
        LoadState_ = TLoadState::Committed;
        if (CompleteIconOnLoad_) {
            CompleteIconOnLoad_ = false;
            SetImageKind(ImageKind::Complete);
        } else {
            SetImageKind(ImageKind::Progress);
        }
        Secure_ = !InsecureSeen_;
        Zone_ = host_->ZoneOfUrl(url);
        emit indicatorsChanged();
        InsecureSeen_ = false;
    }
}

void TBrowserTab::HandleDocumentComplete(platform::FrameId frame, const QString& engineUrl) {
    const bool topLevel = frame == platform::kTopLevelFrame;
    if (topLevel) {
        emit addressChanged(showingBlank_ ? QString(kBlankUrl) : engineUrl);
        SetImageKind(ImageKind::Complete);
    }
    if (PendingFrame_ && *PendingFrame_ == frame) {
        MarkViewed(IsActiveTab());
        LoadState_ = TLoadState::Complete;
        PendingFrame_.reset();
        emit indicatorsChanged();
        SetImageKind(ImageKind::Complete);
    }
}

void TBrowserTab::HandleProgressChange(int progress, int maximum) {
    Progress_ = Percent(progress, maximum);
    // The engine's load is over and nothing came of it for the page (the address was a file to
    // download, or the navigation was cancelled): the tab is no longer busy.
    if (progress < 0 && LoadState_ == TLoadState::Started && PendingFrame_ &&
        *PendingFrame_ == platform::kTopLevelFrame && Engine() && !Engine()->busy()) {
        LoadState_ = TLoadState::Complete;
        PendingFrame_.reset();
        emit indicatorsChanged();
    }
    switch (LoadState_) {
        case TLoadState::Started:
            SetImageKind(ImageKind::Loading);
            break;
        case TLoadState::Committed:
            SetImageKind(ImageKind::Progress);
            break;
        case TLoadState::Complete:
            SetImageKind(ImageKind::Complete);
            break;
    }
    if (progress != maximum) {
        const bool none = progress <= 0 || maximum <= 0;
        emit statusTextChanged(ProgressPanel,
                               none ? QString() : QString::number(Progress_) + QLatin1Char('%'));
    }
}

// --- Titles ---

void TBrowserTab::SetTabTitle(const QString& title) {
    const int index = PageIndex();
    if (index < 0) return;
    const QString text = pagetext::Line(title);
    strip_->SetHint(index, text);
    // A name the user gave is held to the same length as a title: a pasted page of text must
    // not make a tab as wide as the screen.
    const QString shown = StickyName_.isEmpty() ? text : pagetext::Line(StickyName_);
    QString caption;
    const int limit = host_->LimitTitleLength();
    if (limit > 0 && shown.size() > limit)
        caption = LeftChars(shown, limit) + QStringLiteral("...");
    else if (shown.size() <= kMaxTitleWithoutLimit)
        caption = shown;
    else
        caption = LeftChars(shown, kMaxTitleWithoutLimit) + QStringLiteral("...");
    if (caption == kBlankUrl) caption = GlobalText("Blank");
    Caption_ = caption;
    strip_->SetCaption(index, browsertexts::MenuText(caption));
    strip_->RefreshTabCaption(index);
}

void TBrowserTab::SetStickyName(const QString& name) {
    // One line of a length a name can have; a view stores it as it is kept here.
    StickyName_ = pagetext::Line(name, kMaxStickyNameChars);
    if (!name.isEmpty())
        SetTabTitle(name);
    else
        SetTabTitle(Engine() ? Engine()->locationName() : QString());
}

QString TBrowserTab::RenameProposal() const {
    if (!StickyName_.isEmpty()) return StickyName_;
    if (!Engine()) return QString();
    const QString name = Engine()->locationName();
    // A page without a title is known by its address; propose nothing then.
    return name == CurrentURL() ? QString() : name;
}

QInputDialog* TBrowserTab::ShowRenamePrompt() {
    auto* dialog = new QInputDialog(window());
    dialog->setObjectName(QStringLiteral("dlgStickyName"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(GlobalText("StickyNameTitle"));
    dialog->setLabelText(GlobalText("StickyNamePrompt"));
    dialog->setTextValue(pagetext::Line(RenameProposal(), kMaxStickyNameChars));
    // What is typed or pasted is cut where the name would be.
    if (auto* edit = dialog->findChild<QLineEdit*>()) edit->setMaxLength(kMaxStickyNameChars);
    dialog->setOkButtonText(GlobalText("OK"));
    dialog->setCancelButtonText(GlobalText("Cancel"));
    MakeSimplePrompt(dialog);
    QPointer<TBrowserTab> self(this);
    connect(dialog, &QInputDialog::textValueSelected, this, [self](const QString& name) {
        if (self) self->SetStickyName(name);
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    return dialog;
}

// --- Closing ---

void TBrowserTab::CloseTab() {
    if (IsHomeTab_ && !host_->IsShuttingDown()) {
        emit CloseTabFinished(this, CloseOutcome::NotClosable);
        return;
    }
    closeAfterAnswer_ = true;
    AskToLeave();
}

void TBrowserTab::AskToLeave() {
    // One question at a time; its answer ends every request made meanwhile.
    if (closePending_) return;
    closePending_ = true;
    platform::BrowserEngine* engine = Engine();
    // Nothing to ask a page that was refused or never arrived.
    if (!engine || Discarded_ || !engine->hasDocument()) {
        FinishLeaveQuestion(true);
        return;
    }
    engine->requestClose();
}

void TBrowserTab::HandleCloseAnswer(bool leave) {
    if (!closePending_) return;
    FinishLeaveQuestion(leave);
}

void TBrowserTab::FinishLeaveQuestion(bool leave) {
    closePending_ = false;
    const bool close = std::exchange(closeAfterAnswer_, false);
    if (!leave) host_->ClearClosingMayGoOn();
    QPointer<TBrowserTab> self(this);
    emit LeaveAnswered(this, leave);
    if (!self || !close) return;
    if (leave) CloseTabNow();
    emit CloseTabFinished(this, leave ? CloseOutcome::Closed : CloseOutcome::Stayed);
}

void TBrowserTab::CloseTabNow() {
    if (IsHomeTab_ || leaving_) return;
    const int page = PageIndex();
    if (page < 0) return;
    const bool visible = strip_->TabVisible(page);
    const bool active = IsActiveTab();
    const int visibleTabs = strip_->TabCount();

    // A hidden tab never counts as the strip's only tab, even while it is the active page.
    if (!(visible && active && visibleTabs <= 1)) {
        if (active) {
            const int pages = strip_->PageCount();
            const auto visibleFrom = [this](int from, int step, int count) {
                for (int i = from; i >= 0 && i < count; i += step)
                    if (strip_->TabVisible(i)) return i;
                return -1;
            };
            const bool toRight = (host_->NextTabOnClose() || page == 0) && page != pages - 1;
            int neighbour =
                toRight ? visibleFrom(page + 1, 1, pages) : visibleFrom(page - 1, -1, pages);
            if (neighbour < 0)
                neighbour =
                    toRight ? visibleFrom(page - 1, -1, pages) : visibleFrom(page + 1, 1, pages);
            if (neighbour >= 0) strip_->SetActivePageIndex(neighbour);
        }
        Discarded_ = true;
        leaving_ = true;
        hide();
        const int index = strip_->IndexOfData(this);
        if (index >= 0) strip_->RemovePage(index);
        deleteLater();
        return;
    }

    Discarded_ = true;
    if (Resizable_) {
        // Reset in place. Unlocked first, so the blank page stays in this tab.
        LockOnLoad_ = false;
        SetLocked(false);
        LoadBlank();
        Discarded_ = false;
        HomeURL_.clear();
        SetStickyName(QString());
        SetTabTitle(GlobalText("Blank"));
        HideFromCloseAll_ = false;
        return;
    }
    QPointer<TBrowserTab> self(this);
    TBrowserTab* replacement = host_->NewOrReuseTab();
    if (!self) return;
    if (replacement == this || !replacement) {
        // Nothing else can stand in for it: keep this tab, blank.
        SetLocked(false);
        LoadBlank();
        Discarded_ = false;
        return;
    }
    replacement->LoadBlank();
    leaving_ = true;
    hide();
    const int index = strip_->IndexOfData(this);
    if (index >= 0) strip_->RemovePage(index);
    deleteLater();
}

// --- Page commands ---

void TBrowserTab::UIActivate() {
    if (browser_ && browser_->ScriptDialogs()->TakeKeyboard()) return;
    if (Engine()) Engine()->setFocus();
}

void TBrowserTab::NoteLoadStopped() {
    LoadState_ = TLoadState::Complete;
    // A stopped navigation never completes: the next one is followed from its start.
    PendingFrame_.reset();
    emit indicatorsChanged();
}
