#include "ui/main_window.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include "blocking/block_list_dialog.h"
#include "blocking/popup_policy.h"
#include "blocking/url_blocker.h"
#include "browser/keeper_browser.h"
#include "core/address_check.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/page_text.h"
#include "core/startup.h"
#include "core/string_loader.h"
#include "platform/engine/browser_engine.h"
#include "platform/engine/downloads.h"
#include "platform/engine/stored_data.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "platform/system/default_browser.h"
#include "platform/system/heap.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/popup_form.h"
#include "tabs/tab_manager.h"
#include "ui/auto_refresh.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "ui/bars/tool_bar.h"
#include "ui/closed_tabs.h"
#include "ui/dms_host.h"
#include "ui/downloads.h"
#include "ui/host_dialog.h"
#include "ui/key_filter.h"
#include "ui/page_command_wiring.h"
#include "ui/tray_icon.h"
#include "ui/window_features.h"
#include "ui/window_placement.h"
#include "widgets/commands.h"
#include "widgets/confirm.h"
#include "widgets/prompt_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <functional>

namespace {

const QString kProduct = QString::fromLatin1(kProductName);

// Each step of taking the window down runs on its own: one that fails does not keep the
// others from saving what they hold.
void Guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        qWarning("Brisklet: a closing step failed: %s", e.what());
    } catch (...) {
        qWarning("Brisklet: a closing step failed");
    }
}

}  // namespace

bool& TfrmMain::OtherInstanceRunningStore() {
    static bool running = false;
    return running;
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kProduct);
    setWindowIcon(AppIcon());
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // Tabs and downloads freed with the window's parts (a download still running is cancelled
    // then) show nothing in a window that is gone.
    if (tabs_) disconnect(tabs_, nullptr, this, nullptr);
    if (downloads_) disconnect(downloads_, nullptr, this, nullptr);
    FormDestroy();
}

// --- Creation ----------------------------------------------------------------------------------

void TfrmMain::ReadSettings() {
    TMainSettings& s = settings_;
    const TCVOptions* o = AppOptions();
    if (!o) return;
    s.AddressNewWin = o->GetBool(TCVBoolOption::AddressNewWin);
    s.FavoritesNewWin = o->GetBool(TCVBoolOption::FavoritesNewWin);
    s.HistoryNewWin = o->GetBool(TCVBoolOption::HistoryNewWin);
    s.SearchNewWin = o->GetBool(TCVBoolOption::SearchNewWin);
    s.LinksNewWin = o->GetBool(TCVBoolOption::LinksNewWin);
    s.CBAutoExpand = o->GetBool(TCVBoolOption::CBAutoExpand);
    s.PopupKeeperNotify = o->GetBool(TCVBoolOption::PopupKeeperNotify);
    s.ShowFavIcons = o->GetBool(TCVBoolOption::ShowFavIcons);
    s.UseFlatBrowserBorder = o->GetBool(TCVBoolOption::UseFlatBrowserBorder);
    s.LimitTitleLength = o->GetInt(TCVIntOption::LimitTitleLength);
    s.NewAction = std::clamp(o->GetInt(TCVIntOption::NewAction), 0, 2);
    s.AutoCompleteStyle = o->GetAutoCompleteStyle();
    s.ShowGo = o->GetBool(TCVBoolOption::ShowGo);
    s.StartupMode = o->GetStr(TCVStrOption::StartupMode);
    s.ViewToolbar = o->GetBool(TCVBoolOption::ViewToolbar);
    s.ViewAddressBar = o->GetBool(TCVBoolOption::ViewAddressBar);
    s.ViewLinksBar = o->GetBool(TCVBoolOption::ViewLinksBar);
    // The status bar is shown whatever was stored.
    s.ViewStatusBar = true;
}

void TfrmMain::FormCreate() {
    ReadSettings();

    // A stored monitor that still exists: start on it (the stored placement then applies).
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (const TCVOptions* o = AppOptions()) {
        const int monitor = o->GetInt(TCVIntOption::MonitorNum);
        if (monitor > 0 && monitor < screens.size())
            move(screens.at(monitor)->availableGeometry().topLeft());
    }

    // The URL block list and its switch as stored; the popup switches start off every run.
    // Both need the settings store; without one nothing is blocked.
    if (AppOptions()) {
        StartUrlBlocking();
        popups_ = new PopupPolicy(nullptr, this);
    }

    TKeeperBrowser::SetUseFlatBrowserBorder(settings_.UseFlatBrowserBorder);
    TKeeperBrowser::SetSuppressScriptErrors(settings_.SuppressScriptErrors);

    // The tab pictures; the program's own icon is the default page icon.
    ilTabs_ = LoadImageList(ImageListId::Tabs);
    const int appIcon = ilTabs_.Add(AppIcon());
    iconCache_.Add(QString::fromLatin1(PageIconCache::kDefaultEntry), appIcon);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    pcPage_ = new TCVPageControl(central);
    pcPage_->setObjectName(QStringLiteral("pcPage"));
    pcPage_->SetPosition(TCVPageControl::TabPosition::Top);
    pcPage_->SetMultiLine(true);
    pcPage_->SetShowHints(true);
    pcPage_->SetAllowTabShifting(true);
    pcPage_->SetBoldActiveTab(settings_.BoldActiveTab);
    pcPage_->SetInactiveTabColor(QColor(167, 167, 167));
    pcPage_->SetInactiveFontColor(SystemWindowTextColor());
    pcPage_->SetShowFavIcons(settings_.ShowFavIcons);
    pcPage_->SetAcceptLinkDrops(true);
    pages_ = new QStackedWidget(central);
    pages_->setObjectName(QStringLiteral("pnlPages"));
    layout->addWidget(pcPage_);
    layout->addWidget(pages_, 1);
    setCentralWidget(central);
    RefreshStripImages();

    commands_ = new TCommands(this);
    tabs_ = new TTabManager(this, this, pcPage_, pages_);
    tabs_->SetNewAction(settings_.NewAction);
    FollowActiveTab();

    downloads_ = new DownloadManager(this);
    downloads_->AttachSource(platform::CreateDownloadSource(this));
    connect(downloads_, &DownloadManager::statusTextChanged, this,
            [this](const QString& text) { SetStatusPanelText(TextPanel, text); });

    // Page script reaches the program only from the DMS server's pages.
    QPointer<TfrmMain> self(this);
    platform::BrowserEngine::setExternalCallPolicy(
        [self](const QUrl& pageUrl) { return self && dmshost::IsDmsPage(pageUrl, self->host_); });
    host_ = dmshost::ReadHost();

    // The session ends: the window closes without questions, its settings still written.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { endingSession_ = true; });

    BuildBars();
    // The zone manager is there before the first tab asks for its zone.
    features_ = MakeWindowFeatures(this);
    if (features_) features_->BuildBeforeFirstTab();

    // The first tab; it becomes the home tab when the window is first shown.
    tabs_->NewOrReuseTab();

    PlaceWindow();
    if (TStringLoader* loader = StringLoader()) loader->LocalizeForm(this, QStringLiteral("MAIN"));
    ConnectCommands();
    WireBlocking();
    const TFeatureContext context = FeatureContext();
    new TPageCommands(context);
    if (features_) features_->BuildAfterCommands();
    trayIcon_ = new TTrayIcon(this);
    autoRefresh_ = new TAutoRefresh(this, tabs_, *commands_);
    closedTabs_ = new TClosedTabs(context);
    keyFilter_ = new TKeyFilter(context, closedTabs_);
    bars_->ApplyReducedCommandSet();

    trimTimer_.setInterval(kTrimIntervalMs);
    connect(&trimTimer_, &QTimer::timeout, this, &TfrmMain::TrimWorkingSet);
    // What closed pages leave behind goes back to the system once a batch of them is gone, and
    // again as the engine lets go of the rest of them over the next seconds.
    auto* trimSoon = new QTimer(this);
    trimSoon->setSingleShot(true);
    trimSoon->setInterval(1000);
    connect(trimSoon, &QTimer::timeout, this, [this] {
        TrimWorkingSet();
        for (const int laterMs : {5000, 15000})
            QTimer::singleShot(laterMs, this, &TfrmMain::TrimWorkingSet);
    });
    connect(tabs_, &TTabManager::tabCreated, this, [trimSoon](TBrowserTab* tab) {
        connect(tab, &QObject::destroyed, trimSoon, qOverload<>(&QTimer::start));
    });
}

void TfrmMain::RefreshStripImages() {
    QList<QPixmap> pixmaps;
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < ilTabs_.Count(); ++i) pixmaps << ilTabs_.Pixmap(i, ratio);
    pcPage_->SetImages(pixmaps);
}

void TfrmMain::PlaceWindow() {
    const TCVOptions* o = AppOptions();
    if (!o) return;
    QRect placed(o->GetInt(TCVIntOption::Left), o->GetInt(TCVIntOption::Top),
                 std::max(200, o->GetInt(TCVIntOption::Width)),
                 std::max(150, o->GetInt(TCVIntOption::Height)));
    placed = placement::StartPlacement(placed, OtherInstanceRunning());
    move(placed.topLeft());
    resize(placed.size());
    // Maximised at the first show (see showEvent).
    startMaximized_ = o->GetBool(TCVBoolOption::Maximized);
}

void TfrmMain::BuildBars() {
    bars_ = new TBars(this);
    // The View menu's check marks follow the stored settings; the bands follow the marks.
    const std::pair<const char*, bool> marks[] = {{"pmViewToolbar", settings_.ViewToolbar},
                                                  {"pmViewAddressBar", settings_.ViewAddressBar},
                                                  {"pmViewLinksBar", settings_.ViewLinksBar},
                                                  {"pmViewStatusBar", settings_.ViewStatusBar}};
    for (const auto& [name, on] : marks) {
        if (QAction* a = bars_->action(QString::fromLatin1(name))) a->setChecked(on);
    }
    bars_->ApplyBandVisibility();
    connect(bars_, &TBars::logoClicked, this, [this] { tabs_->ActivateHomeTab(); });
    // A rebuilt tool bar has new buttons: their commands are wired again.
    connect(bars_->ToolBar(), &TButtonRow::contentChanged, commands_, &TCommands::Rebind);
}

QAction* TfrmMain::FindAction(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TfrmMain::ConnectCommands() {
    QStringList buttons;
    // Buttons a customised tool bar may show.
    for (int id = 0; id < 64; ++id) {
        if (const bars::TToolButtonDef* button = bars::ToolButtonDef(id))
            buttons << QString::fromLatin1(button->name);
    }
    commands_->AddKnownNames(buttons);
    tabs_->ConnectCommands(*commands_);
    if (features_) features_->ConnectCommands();
    const auto bind = [this](const char* name, std::function<void()> run) {
        commands_->Bind(name, this, std::move(run));
    };
    bind("pmChangeDMS", [this] { AskForHost(tabs_->ActiveTab()); });
    bind("mnuExit", [this] { close(); });
    bind("pmHelpAbout", [this] { ShowAbout(); });
    bind("mnuExploreDataFolder", [] { ExploreDataFolder(); });
    bind("mnuToolsCleanUp", [this] {
        if (features_) features_->OpenCleanUpWindow();
    });
    for (const char* name : {"mnuToolsPopupKeeper", "pmBlockingPopupKeeper"})
        bind(name, [this] { OpenPopupListDialog(); });
    for (const char* name : {"mnuToolsUrlBlocking", "pmBlockingUrlBlocking"})
        bind(name, [this] { OpenUrlBlockingDialog(); });
    bind("pmBlockingEnableUrlBlocking", [this] {
        const QAction* item = FindAction("pmBlockingEnableUrlBlocking");
        if (TCVOptions* o = AppOptions()) {
            o->SetBool(TCVBoolOption::UseUrlBlocking, item->isChecked());
            ApplyUrlBlocking();
        }
    });
    bind("pmBlockingPopupKeeperList", [this] {
        if (popups_)
            popups_->SetPopupListBlocking(FindAction("pmBlockingPopupKeeperList")->isChecked());
    });
    bind("pmBlockingPopupKeeperUnrequested", [this] {
        if (popups_)
            popups_->SetPopupUnrequestedBlocking(
                FindAction("pmBlockingPopupKeeperUnrequested")->isChecked());
    });
    // The user guide is a page of the program's own, shown in a tab.
    bind("pmHelpTopics", [this] {
        const QString help = platform::ProgramResourcePath(QStringLiteral("Help/index.html"));
        if (!QFileInfo(help).isFile()) {
            TCVOptions::ReportFailure(Text("MAIN", "HelpMissing").arg(help));
            return;
        }
        tabs_->KeepCallersChoiceOnce();
        tabs_->OpenAddress(QUrl::fromLocalFile(help).toString(), true);
    });
}

// --- First show, the DMS and the logged-on gate ------------------------------------------------

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstShowDone_) return;
    firstShowDone_ = true;
    // Maximised once the window is up: under a window manager, a state set before the first
    // show did not survive the window coming up with the engine's views.
    if (startMaximized_) {
        QTimer::singleShot(0, this,
                           [this] { setWindowState(windowState() | Qt::WindowMaximized); });
    }
    bars_->FirstShow();
    FormShow();
}

void TfrmMain::FormShow() {
    if (TBrowserTab* tab = tabs_->ActiveTab()) {
        tab->LoadBlank();
        tab->SetIsHomeTab(true);
        OpenStartPage(tab);
    }
    pcPage_->RefreshTabCaptions();
    trimTimer_.start();
    autoRefresh_->FirstShow();
}

void TfrmMain::OpenStartPage(TBrowserTab* tab) {
    host_ = dmshost::ReadHost();
    // A hand-edited host that is no server is asked again, saying why.
    const QString problem = addresscheck::HostProblem(host_);
    if (!host_.isEmpty() && problem.isEmpty())
        NavigateToHost(tab, host_);
    else
        AskForHost(tab, problem);
}

void TfrmMain::NavigateToHost(TBrowserTab* tab, const QString& host) {
    if (tab) tab->NavigateTab(dmshost::StartUrl(host));
}

void TfrmMain::AskForHost(TBrowserTab* tab, const QString& problem) {
    // A server the administrator has locked is the only one: nothing to ask, back to it.
    if (dmshost::IsHostLocked()) {
        host_ = dmshost::ReadHost();
        NavigateToHost(tab, host_);
        return;
    }
    if (hostDialog_) {
        hostDialog_->raise();
        hostDialog_->activateWindow();
        return;
    }
    // Not a blocking box: the engine and the hand-over keep running while it is open.
    auto* dialog = new THostDialog(Text("MAIN", "ChangeDMSPrompt"), this);
    dialog->setObjectName(QString::fromLatin1(kHostDialogName));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(kProduct);
    // The server in use is offered for editing.
    dialog->setTextValue(host_);
    MakeSimplePrompt(dialog);
    dialog->ShowProblem(problem);
    hostDialog_ = dialog;
    QPointer<TBrowserTab> target(tab);
    connect(dialog, &QInputDialog::finished, this, [this, dialog, target](int result) {
        const QString answer = dialog->textValue().trimmed();
        if (result != QDialog::Accepted || answer.isEmpty()) return;  // the tab keeps its page
        dmshost::WriteHost(answer);
        host_ = answer;
        tabs_->CloseAllTabs(false, [this, target, answer](bool) {
            // The DMS belongs in the home tab; the tab asked for may have been closed with the
            // others.
            TBrowserTab* home = tabs_->HomeTab();
            NavigateToHost(home ? home : target.data(), answer);
        });
    });
    dialog->open();
}

void TfrmMain::SetLoggedOn(bool loggedOn) {
    loggedOn_ = loggedOn;
    if (!loggedOn) tabs_->CloseAllTabs(false);
}

bool TfrmMain::CheckLoggedOn() {
    if (loggedOn_) return true;
    ShowConfirm(this, font(), kProduct, QString(), Text("MAIN", "NotLoggedOn"),
                Text("GLOBAL", "OK"), QString(), QString(), false);
    return false;
}

void TfrmMain::OpenHandedOver(const QString& text, bool newTab) {
    trayIcon_->RestoreFromTray();
    if (isHidden())
        show();
    else if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    BringToFront(this);

    const HandedOverItem item = ClassifyHandedOver(text);
    switch (item.kind) {
        case HandedOverItem::Kind::None:
            return;
        case HandedOverItem::Kind::Refused:
            RefuseScriptAddress(this, item.target);
            return;
        case HandedOverItem::Kind::NotAddress:
            RefuseNotAnAddress(this, item.target, item.reason);
            return;
        case HandedOverItem::Kind::Address:
            tabs_->OpenAddress(item.target, newTab);
            return;
        case HandedOverItem::Kind::View:
            emit viewRequested(item.target);
            return;
        case HandedOverItem::Kind::Document: {
            TBrowserTab* tab = newTab ? tabs_->NewOrReuseTab() : tabs_->ActiveTab();
            if (tab) tab->NavigateTab(item.target);
            return;
        }
    }
}

// --- What the window shows for the active tab --------------------------------------------------

void TfrmMain::FollowActiveTab() {
    connect(tabs_, &TTabManager::activeTitleChanged, this, &TfrmMain::UpdateCaption);
    connect(tabs_, &TTabManager::activeIndicatorsChanged, this, &TfrmMain::UpdateStatusIndicators);
    connect(tabs_, &TTabManager::activeNavigationStateChanged, this,
            &TfrmMain::UpdateNavigationButtons);
    connect(tabs_, &TTabManager::activeStatusTextChanged, this, &TfrmMain::SetStatusPanelText);
    // The address band is never shown in this edition: the active tab's address and the
    // addresses it is sent to have nowhere to go.
}

void TfrmMain::UpdateCaption() {
    const TBrowserTab* tab = tabs_ ? tabs_->ActiveTab() : nullptr;
    if (!settings_.ShowActiveTitleInCaption) return;
    const QString title = tab ? pagetext::WindowTitle(tab->TitleText()) : QString();
    setWindowTitle(title.isEmpty() ? kProduct : title + QStringLiteral(" - ") + kProduct);
}

void TfrmMain::UpdateStatusIndicators() {
    const TBrowserTab* tab = tabs_ ? tabs_->ActiveTab() : nullptr;
    if (!bars_) return;
    bars_->SetBusy(tab && tab->IsLoading());
    bars_->ShowSecure(tab && tab->Secure(), tab ? tab->LockIconState() : 0);
    bars_->ShowPrivacy(tab && tab->PrivacyImpacted());
    const int zone = tab && features_ ? features_->UpdateTabZone(tabs_->ActiveTab()) : -1;
    bars_->ShowZone(zone, features_ ? features_->ZoneDisplayName(zone) : QString());
}

void TfrmMain::UpdateNavigationButtons() {
    const TBrowserTab* tab = tabs_ ? tabs_->ActiveTab() : nullptr;
    const bool back = tab && tab->CanGoBack();
    const bool forward = tab && tab->CanGoForward();
    if (bars_) bars_->UpdateNavButtons(back, forward);
}

void TfrmMain::SetStatusPanelText(int panel, const QString& pageText) {
    const QString text = pagetext::Line(pageText);  // what a page says or points at, mostly
    if (statusTexts_.value(panel) == text && statusTexts_.contains(panel)) return;
    statusTexts_.insert(panel, text);
    if (bars_) bars_->SetStatusText(panel, text);
    emit statusPanelTextChanged(panel, text);
}

int TfrmMain::AddTabImage(const QIcon& icon) {
    const int index = ilTabs_.Add(icon);
    RefreshStripImages();
    return index;
}

int TfrmMain::ZoneOfUrl(const QString& url) {
    return features_ ? features_->ZoneOfUrl(url) : -1;
}

bool TfrmMain::NextTabOnClose() const {
    return tabs_ && tabs_->Switches().NextTabOnClose;
}

// --- Tabs the tabs ask for ---------------------------------------------------------------------

TBrowserTab* TfrmMain::TabForNewWindow() {
    return tabs_->TabForNewWindow();
}
TBrowserTab* TfrmMain::BackgroundTab() {
    return tabs_->BackgroundTab();
}
TBrowserTab* TfrmMain::NewOrReuseTab() {
    return tabs_->NewOrReuseTab();
}

void TfrmMain::OpenAddressInTab(const QString& address) {
    if (TBrowserTab* tab = NewOrReuseTab()) tab->OpenInTab(address);
}

platform::BrowserEngine* TfrmMain::OpenPopupWindow(TBrowserTab* opener,
                                                   const platform::NewWindowRequest& request) {
    // A window of its own, freed with the tab that opened it.
    return TPopupForm::OpenForNewWindow(opener, this, request);
}

void TfrmMain::OpenInExternalBrowser(const QString& url) {
    // Only web addresses leave the program; script, file and other addresses go nowhere.
    const QUrl address(url);
    if (!platform::IsWebAddress(address)) return;
    if (platform::OpenInOtherBrowser(platform::RegistryStore::instance(), address)) return;
    // Told once the engine's call that handed the address over has returned.
    QPointer<TfrmMain> self(this);
    QTimer::singleShot(0, this, [self, url] {
        if (!self) return;
        ShowConfirm(self, self->font(), kProduct, QString(),
                    Text("MAIN", "ExternalBrowserFailed").arg(pagetext::Html(url)),
                    Text("GLOBAL", "OK"), QString(), QString(), false);
    });
}

TListMatch TfrmMain::CheckPopupUrl(const QString& url) {
    return popups_ ? popups_->CheckPopupUrl(url) : lmNone;
}

void TfrmMain::NoteUnrequestedPopup(const QString&) {
    // Told as an unrequested popup: the address is the page's choice and says nothing useful.
    if (popups_) popups_->NotePopupBlocked(QString());
}

void TfrmMain::NoteUnrequestedPopups(int count) {
    if (popups_) popups_->NotePopupBlocked(QString(), count);
}

void TfrmMain::SweepDiscardedTabsAfter(int delayMs) {
    tabs_->SweepDiscardedTabsAfter(delayMs);
}

void TfrmMain::ClearClosingMayGoOn() {
    mayUnload_ = false;
    tabs_->ClearClosingMayGoOn();
}

// --- Closing -----------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event) {
    // The session ends: no question is asked, and one still waiting does not hold the window.
    if (endingSession_ && closeQueryRunning_) closeAllowed_ = true;
    if (closeAllowed_) {
        QMainWindow::closeEvent(event);
        if (event->isAccepted()) emit closed();
        return;
    }
    // The questions and the pages' own unload questions are answered later; the window closes
    // again once they all said yes.
    event->ignore();
    if (closeQueryRunning_) return;
    closeQueryRunning_ = true;
    QTimer::singleShot(0, this, &TfrmMain::RunCloseQuery);
}

bool TfrmMain::FindDownloadDialog() const {
    return downloads_ && downloads_->count() > 0;
}

void TfrmMain::RunCloseQuery() {
    if (endingSession_) {
        FinishCloseQuery(true);
        return;
    }
    bool mayClose = true;
    if (FindDownloadDialog()) {
        const TConfirmResult answer = ShowConfirm(
            this, font(), Text("GLOBAL", "DownloadersFound"), Text("GLOBAL", "DownloadersFound"),
            Text("GLOBAL", "DownloadersFoundPrompt"), Text("GLOBAL", "Yes"), Text("GLOBAL", "No"),
            QString(), false);
        mayClose = answer.Accepted;
    } else if (TCVOptions* o = AppOptions(); o && o->GetBool(TCVBoolOption::ConfirmShutdown)) {
        const TConfirmResult answer = ShowConfirm(
            this, font(), Text("CONFIRM", "ShutDown"), Text("CONFIRM", "ShutDownPrompt"),
            Text("CONFIRM", "Proceed"), Text("GLOBAL", "Yes"), Text("GLOBAL", "No"),
            Text("CONFIRM", "DontAsk"), false);
        if (answer.Checked) o->SetBool(TCVBoolOption::ConfirmShutdown, false);
        mayClose = answer.Accepted;
    }
    if (!mayClose) {
        closeQueryRunning_ = false;
        return;
    }
    shuttingDown_ = true;
    mayUnload_ = true;
    // Every page is asked before any tab closes: one page that stays keeps every tab open.
    tabs_->CloseAllForShutdown(
        [this](bool completed) { FinishCloseQuery(completed && mayUnload_); });
}

void TfrmMain::FinishCloseQuery(bool mayClose) {
    shuttingDown_ = false;
    closeQueryRunning_ = false;
    if (!mayClose) return;
    closeAllowed_ = true;
    close();
}

// --- Destruction -------------------------------------------------------------------------------

void TfrmMain::FormDestroy() {
    trimTimer_.stop();
    // No key reaches a window that is going.
    delete keyFilter_;
    keyFilter_ = nullptr;
    // No page reaches a window that is going.
    platform::BrowserEngine::setExternalCallPolicy({});
    TCVOptions* o = AppOptions();
    if (!o) return;
    // Everything written from here on is one change, holding only what this window changed.
    TCVOptions::TChangeBatch exitChanges(*o);
    Guarded([&] {
        if (popups_) popups_->SaveOnExit();
    });
    Guarded([&] {
        o->SetBool(TCVBoolOption::ShowFavIcons, settings_.ShowFavIcons);
        AddUrlsBlockedToStoredCount(o);
    });
    Guarded([&] {
        const int monitor = QGuiApplication::screens().indexOf(screen());
        o->SetInt(TCVIntOption::MonitorNum, std::max(0, monitor));
    });
    Guarded([&] { autoRefresh_->WindowDestroyed(); });
    Guarded([&] { WriteSettings(); });
    Guarded([&] {
        // Negative places are kept: they are real places on screens left of or above the
        // primary one.
        if (isMaximized()) return;
        o->SetInt(TCVIntOption::Top, y());
        o->SetInt(TCVIntOption::Height, height());
        o->SetInt(TCVIntOption::Left, x());
        o->SetInt(TCVIntOption::Width, width());
    });
    Guarded([&] {
        // The View menu's marks as they stand now: the customise menu changes them too.
        const std::pair<const char*, bool*> marks[] = {
            {"pmViewToolbar", &settings_.ViewToolbar},
            {"pmViewAddressBar", &settings_.ViewAddressBar},
            {"pmViewLinksBar", &settings_.ViewLinksBar},
            {"pmViewStatusBar", &settings_.ViewStatusBar}};
        for (const auto& [name, copy] : marks) {
            if (const QAction* a = bars_->action(QString::fromLatin1(name))) *copy = a->isChecked();
        }
        o->SetBool(TCVBoolOption::ViewToolbar, settings_.ViewToolbar);
        o->SetBool(TCVBoolOption::ViewAddressBar, settings_.ViewAddressBar);
        o->SetBool(TCVBoolOption::ViewLinksBar, settings_.ViewLinksBar);
        o->SetBool(TCVBoolOption::ViewStatusBar, settings_.ViewStatusBar);
    });
    Guarded([&] { exitChanges.Commit(); });
    // Once the settings are written: the clean-up the user asked for at every close. Not when
    // the session ends, which leaves no time for it.
    Guarded([&] {
        if (endingSession_ || !o->GetBool(TCVBoolOption::CleanOnClose)) return;
        if (features_) features_->CleanUpAtClose();
    });
    // No page loads any more: what waited for that goes now.
    Guarded([] { platform::EngineStoredData::current().RemovePending(); });
}

void TfrmMain::WriteSettings() {
    TCVOptions* o = AppOptions();
    const TMainSettings& s = settings_;
    const TTabSwitches& t = tabs_->Switches();
    o->SetBool(TCVBoolOption::AddressNewWin, s.AddressNewWin);
    o->SetBool(TCVBoolOption::ShowGo, s.ShowGo);
    o->SetBool(TCVBoolOption::CBAutoExpand, s.CBAutoExpand);
    o->SetInt(TCVIntOption::LimitTitleLength, s.LimitTitleLength);
    o->SetBool(TCVBoolOption::BoldActiveTab, pcPage_->BoldActiveTab());
    o->SetBool(TCVBoolOption::OpenNewInForeground, t.OpenNewInForeground);
    o->SetBool(TCVBoolOption::AliasesNewWin, s.AliasesNewWin);
    o->SetBool(TCVBoolOption::QuickSearchNewWin, s.QuickSearchNewWin);
    o->SetBool(TCVBoolOption::OpenNewAtEnd, t.OpenNewAtEnd);
    o->SetBool(TCVBoolOption::KGCloseFirst, s.KGCloseFirst);
    o->SetAutoCompleteStyle(s.AutoCompleteStyle);
    o->SetBool(TCVBoolOption::FullScreen, false);
    o->SetBool(TCVBoolOption::Maximized, isMaximized());
    o->SetBool(TCVBoolOption::UsePopupKeeper, popups_ && popups_->PopupListBlocking());
}

// --- About and memory --------------------------------------------------------------------------

void TfrmMain::ShowAbout() {
    const QString html =
        kProduct + QStringLiteral(" &mdash; the desktop browser of the DMS") +
        QStringLiteral("<br><br>") +
        QStringLiteral("Copyright &copy; Marrowby. All rights reserved.") + QStringLiteral("<br>") +
        Text("GLOBAL", "IEVersion") + QStringLiteral(": ") + EngineVersion() +
        QStringLiteral(" [") + QCoreApplication::applicationVersion() + QStringLiteral("]") +
        (DrawingPathStore().isEmpty()
             ? QString()
             : QStringLiteral("<br>Drawing: ") + DrawingPathStore().toHtmlEscaped());
    ShowConfirm(this, font(), kProduct, QString(), html, Text("GLOBAL", "OK"), QString(), QString(),
                false);
}

QString& TfrmMain::EngineVersionStore() {
    static QString version;
    return version;
}

QString& TfrmMain::DrawingPathStore() {
    static QString text;
    return text;
}

void TfrmMain::TrimWorkingSet() {
    platform::ReturnFreeHeapMemory();
}
