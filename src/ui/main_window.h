#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "tabs/page_icon_cache.h"
#include "tabs/tab_host.h"
#include "ui/main_settings.h"
#include "ui/window_services.h"
#include "widgets/confirm.h"
#include "widgets/image_lists.h"

class QAction;
class QInputDialog;
class PopupPolicy;
class QStackedWidget;
class TBars;
class TCVPageControl;
class TAutoRefresh;
class TClosedTabs;
class TKeyFilter;
class TTabManager;
class TTrayIcon;
class TCommands;
class TWindowFeatures;
class DownloadManager;

// The program's one browser window: the tab strip with the DMS home tab first, the bars, the
// logged-on state that gates views and favorites, the closing questions and the settings it
// writes back when it goes.
class TfrmMain : public QMainWindow,
                 public TTabHost,
                 public TAddressOpener,
                 public TWindowServices {
    Q_OBJECT
public:
    // Object name of the box that asks for the DMS server.
    static constexpr const char* kHostDialogName = "dlgDmsHost";
    // How often the process gives unused memory back to the system.
    static constexpr int kTrimIntervalMs = 300000;

    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Opens what another process handed over: the window is restored and brought to the front,
    // then the text is opened (an address, a view, or a file shown in a tab).
    void OpenHandedOver(const QString& text, bool newTab);

    // --- The DMS and the logged-on gate ---
    // Opens the DMS in `tab`, asking for the server first when none is stored.
    void OpenStartPage(TBrowserTab* tab);
    // Asks for the DMS server (the File menu's "Change DMS Server..."); the answer is stored,
    // every other tab closed and `tab` taken to the new server. The box does not block.
    void AskForHost(TBrowserTab* tab, const QString& problem = QString());
    QString DmsHost() const { return host_; }
    bool LoggedOn() const { return loggedOn_; }
    // True when views and favorites may be opened; otherwise tells the user and gives false.
    bool CheckLoggedOn() override;

    // --- Closing ---
    // Set when the session ends: the window then closes without questions.
    void SetEndingSession(bool ending) { endingSession_ = ending; }
    bool IsClosingRunning() const { return closeQueryRunning_; }
    // True while a download of the engine is not settled: still arriving, or complete but
    // still waiting in its save dialog for a place. Closing now would lose it.
    bool FindDownloadDialog() const;

    void ShowAbout();
    // The engine's version the About box names (supplied by whoever knows the engine).
    static void SetEngineVersion(const QString& version) { EngineVersionStore() = version; }
    static QString EngineVersion() { return EngineVersionStore(); }
    // How pages are drawn, as the About box tells it ("software (llvmpipe)").
    static void SetDrawingPath(const QString& text) { DrawingPathStore() = text; }
    // Gives freed memory back to the system.
    static void TrimWorkingSet();
    // Whether another instance of the program already shows its window (set before the window
    // is made): this one then opens offset from the stored place.
    static void SetOtherInstanceRunning(bool running) { OtherInstanceRunningStore() = running; }
    static bool OtherInstanceRunning() { return OtherInstanceRunningStore(); }

    TTabManager* Tabs() const { return tabs_; }
    TBars* Bars() const { return bars_; }
    // The window's commands by name, and what each runs.
    TCommands* Commands() const { return commands_; }
    TCVPageControl* pcPage() const { return pcPage_; }
    DownloadManager* Downloads() const { return downloads_; }
    // The tray icon and the minimise-to-tray switch.
    TTrayIcon* TrayIcon() const { return trayIcon_; }
    // The timer that refreshes all tabs, and the View menu's interval items.
    TAutoRefresh* AutoRefresh() const { return autoRefresh_; }
    // The recently closed tabs (File > Reopen, Ctrl+Q) and the window's keys.
    TClosedTabs* ClosedTabs() const { return closedTabs_; }
    TKeyFilter* KeyFilter() const { return keyFilter_; }
    // The zones, views, favorites and clean-up the program built around this window; null
    // when it built none.
    TWindowFeatures* Features() const { return features_.get(); }
    const TMainSettings& Settings() const override { return settings_; }
    // The copies and switches as the options dialog changes them for the rest of the run.
    TMainSettings& EditSettings() { return settings_; }
    // The caption follows the active tab's title (or is the program's name, as the settings
    // say).
    void UpdateCaption();
    // --- TWindowServices ---
    QWidget* Widget() override { return this; }
    // What each feature built around the window is handed.
    TFeatureContext FeatureContext() { return {this, tabs_, bars_, commands_}; }
    ImageList& TabImages() { return ilTabs_; }
    QTimer* TrimTimer() { return &trimTimer_; }
    // The popup list, its switches and the count of blocked popups.
    PopupPolicy* Popups() const { return popups_; }
    // The Tools menu's list dialogs (modal): the popup list, and the URL block list.
    void OpenPopupListDialog();
    void OpenUrlBlockingDialog();
    // "Add to PopupKeeper": asks for the address (the tab's first popup address, else its own,
    // without the query), stores it in the popup list and closes the tab; the list is reloaded
    // either way. The box is modal.
    void AddTabToPopupList(TBrowserTab* tab);
    static constexpr const char* kPopupUrlDialogName = "dlgPopupKeeperUrl";

    // Zone, padlock, privacy and loading indicators of the status bar, from the active tab.
    void UpdateStatusIndicators();

    // A confirmation box's link opens here.
    void OpenAddressInTab(const QString& address) override;

    // --- TTabHost ---
    TBrowserTab* TabForNewWindow() override;
    TBrowserTab* BackgroundTab() override;
    TBrowserTab* NewOrReuseTab() override;
    platform::BrowserEngine* OpenPopupWindow(TBrowserTab* opener,
                                             const platform::NewWindowRequest& request) override;
    void OpenInExternalBrowser(const QString& url) override;
    TListMatch CheckPopupUrl(const QString& url) override;
    void NoteUnrequestedPopup(const QString& url) override;
    void NoteUnrequestedPopups(int count) override;
    void SweepDiscardedTabsAfter(int delayMs) override;
    void SetLoggedOn(bool loggedOn) override;
    bool IsShuttingDown() const override { return shuttingDown_; }
    void ClearClosingMayGoOn() override;
    PageIconCache& IconCache() override { return iconCache_; }
    int AddTabImage(const QIcon& icon) override;
    int ZoneOfUrl(const QString& url) override;
    int LimitTitleLength() const override { return settings_.LimitTitleLength; }
    bool ShowFavIcons() const override { return settings_.ShowFavIcons; }
    bool UseFlatBrowserBorder() const override { return settings_.UseFlatBrowserBorder; }
    bool NextTabOnClose() const override;
    QStringList AddOnClassIds() const override { return QStringList(); }

signals:
    // A view file handed over by another program (the view commands open it).
    void viewRequested(const QString& path);
    // The window has closed (the run ends).
    void closed();
    // The text of a status bar panel changed (0 status text, 4 progress).
    void statusPanelTextChanged(int panel, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static QString& EngineVersionStore();
    static QString& DrawingPathStore();
    static bool& OtherInstanceRunningStore();
    void FormCreate();
    void RefreshStripImages();
    // The window shows the active tab: its title in the caption, its Back and Forward states,
    // its status texts and indicators.
    void FollowActiveTab();
    void UpdateNavigationButtons();
    // Text of a status bar panel (TextPanel, ProgressPanel, ...); empty clears it.
    void SetStatusPanelText(int panel, const QString& text);
    void FormShow();
    void ReadSettings();
    void PlaceWindow();
    void BuildBars();
    // Binds the window's own commands, the tabs' and the features' in the registry; once.
    void ConnectCommands();
    void WireBlocking();
    void ShowPopupNotice(const QString& address);
    void RunCloseQuery();
    void FinishCloseQuery(bool mayClose);
    void FormDestroy();
    void WriteSettings();
    void NavigateToHost(TBrowserTab* tab, const QString& host);
    QAction* FindAction(const char* name) const;

    TMainSettings settings_;
    QString host_;
    bool loggedOn_ = false;
    bool firstShowDone_ = false;
    bool startMaximized_ = false;
    bool endingSession_ = false;
    bool closeQueryRunning_ = false;
    bool closeAllowed_ = false;
    bool shuttingDown_ = false;
    bool mayUnload_ = true;

    TCVPageControl* pcPage_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    TTabManager* tabs_ = nullptr;
    TBars* bars_ = nullptr;
    PopupPolicy* popups_ = nullptr;
    DownloadManager* downloads_ = nullptr;
    TTrayIcon* trayIcon_ = nullptr;
    TAutoRefresh* autoRefresh_ = nullptr;
    TClosedTabs* closedTabs_ = nullptr;
    TKeyFilter* keyFilter_ = nullptr;
    std::unique_ptr<TWindowFeatures> features_;
    TCommands* commands_ = nullptr;
    QPointer<QInputDialog> hostDialog_;
    PageIconCache iconCache_;
    ImageList ilTabs_;
    QTimer trimTimer_;
    QMap<int, QString> statusTexts_;
};
