/*
 * Builds the main window's bars, wires them together and keeps their shared state: the lock, the
 * Back and Forward states and whether the window has been shown. The menus come first, since the
 * rest finds its items by object name among the window's children. User actions leave as signals,
 * while state comes in through the setters and is passed to the bars concerned. Changes of
 * buttons, grippers or visibility end in a new layout of the cool bar. An event filter on the
 * application routes hints to the status bar.
 */
#include "ui/bars/bars.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStatusTipEvent>
#include <QToolButton>

#include "core/options.h"
#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"
#include "ui/bars/button_row.h"
#include "ui/bars/cool_bar.h"
#include "ui/bars/language_menu.h"
#include "ui/bars/main_menus.h"
#include "ui/bars/menu_bar.h"
#include "ui/bars/reduced_commands.h"
#include "ui/bars/status_bar.h"
#include "ui/bars/tool_bar.h"
#include "ui/bars/top_panel.h"
#include "widgets/accessibility.h"
#include "widgets/image_lists.h"

namespace {
// These names are also the keys for FindBand, so a band is added and looked up under the same
// string.
const QString kMenu = QStringLiteral("Menu");
const QString kLinks = QStringLiteral("Links");
const QString kTool = QStringLiteral("Tool");
const QString kAddress = QStringLiteral("Address");
}  // namespace

const QStringList& TBars::BandNames() {
    // The constructor adds the bands in this order, which makes it their order in the cool bar.
    static const QStringList names = {
        kMenu, kLinks, kTool, kAddress, QStringLiteral("Google"), QStringLiteral("RoboForm")};
    return names;
}

TBars::TBars(QMainWindow* window, bool oldEngine)
    : QObject(window), window_(window), oldEngine_(oldEngine) {
    setObjectName(QStringLiteral("bars"));
    // Must come before everything below: menu() and action() find only what already exists in the
    // window, and many of their results are used here without a null test.
    bars::BuildMainMenus(window_);

    top_ = new TTopPanel(menu(QStringLiteral("pmCloseAll")), window_);
    TCoolBar* coolBar = top_->CoolBar();
    // The bands have to exist before FindBand can hand them out for their controls and captions.
    for (const QString& name : BandNames()) coolBar->AddBand(name);

    menuBar_ = bars::MakeMenuBar([this](const QString& name) { return menu(name); });
    menuBar_->SetContextMenu(menu(QStringLiteral("pmCustomize")));
    FindBand(kMenu)->SetControl(menuBar_);
    accessibility::SetAccessibleRole(menuBar_, QAccessible::MenuBar);
    menuBar_->setAccessibleName(QStringLiteral("__BarMenuName"));

    toolBar_ = new TButtonRow(QStringLiteral("tbMain"));
    toolBar_->SetContextMenu(menu(QStringLiteral("pmCustomize")));
    FindBand(kTool)->SetControl(toolBar_);
    accessibility::SetAccessibleRole(toolBar_, QAccessible::ToolBar);
    toolBar_->setAccessibleName(QStringLiteral("__BarToolName"));

    // The links bar is put into its band by the window; the band's caption is set here.
    FindBand(kLinks)->SetCaption(bars::GlobalText(QStringLiteral("Links")));
    // A caption has no use for the mnemonic mark: "A&ddress" becomes "Address".
    FindBand(kAddress)->SetCaption(
        bars::MainText(QStringLiteral("AddressBarCaption")).remove(u'&'));

    menuChevron_ =
        new bars::TMenuBarChevron(menuBar_, menu(QStringLiteral("pmMenuExtender")), this);
    languages_ =
        new bars::TLanguageMenu(menu(QStringLiteral("pmMenuViewLanguages")), window_, this);

    status_ = new TStatusBar(window_);
    status_->SetStatusText(TStatusBar::PrivacyPanel,
                           bars::MainText(QStringLiteral("PrivacyReportHint")));
    // These panels start at width 0 and so take no room in the status bar at first.
    for (int panel : {TStatusBar::PopupPanel, TStatusBar::SecurePanel, TStatusBar::PrivacyPanel})
        status_->PanelAt(panel)->SetPanelWidth(0);
    connect(status_, &TStatusBar::panelDoubleClicked, this, &TBars::panelDoubleClicked);
    connect(status_, &TStatusBar::securitySettingsRequested, this,
            &TBars::securitySettingsRequested);
    connect(status_, &TStatusBar::privacyReportRequested, this, &TBars::privacyReportRequested);

    TTopRightPanel* right = top_->RightPanel();
    connect(right->CloseButton()->defaultAction(), &QAction::triggered, this,
            &TBars::closeTabClicked);
    connect(right->CloseAllButton()->defaultAction(), &QAction::triggered, this,
            &TBars::closeAllClicked);
    connect(right->Logo(), &LogoAnimation::clicked, this, &TBars::logoClicked);

    connect(coolBar, &TCoolBar::chevronClicked, this, &TBars::ShowChevronMenu);
    connect(menuBar_, &TButtonRow::contextRequested, this, [this](QToolButton*, const QPoint& pos) {
        if (QMenu* context = menuBar_->ContextMenu()) context->popup(pos);
    });
    connect(toolBar_, &TButtonRow::contextRequested, this, &TBars::ToolBarContext);
    // Filled each time it opens, so it matches the tool bar of that moment. The menu bar's chevron
    // menu is built in ShowChevronMenu instead.
    connect(menu(QStringLiteral("pmToolBarExtender")), &QMenu::aboutToShow, this, [this] {
        bars::FillToolBarChevron(menu(QStringLiteral("pmToolBarExtender")), toolBar_);
    });
    // Connected before the tool bar gets its buttons; UpdateBandWidths skips a row that is still
    // empty.
    connect(toolBar_, &TButtonRow::contentChanged, this, &TBars::UpdateBandWidths);
    connect(menuBar_, &TButtonRow::contentChanged, this, &TBars::UpdateBandWidths);

    WireCustomize();
    // Set before ApplyBandVisibility reads the toolbar mark. setChecked does not emit triggered,
    // so the handlers from WireCustomize do not run here.
    action(QStringLiteral("pmViewToolbar"))->setChecked(true);
    action(QStringLiteral("pmViewStatusBar"))->setChecked(true);

    window_->setMenuWidget(top_);
    window_->setStatusBar(status_);
    if (TStringLoader* loader = StringLoader()) {
        loader->LocalizeForm(top_, QString::fromLatin1(bars::kMainSection));
        loader->LocalizeForm(status_, QString::fromLatin1(bars::kMainSection));
    }
    BuildToolBar();
    // The bars stay unlocked until FirstShow locks them.
    SetLocked(false);
    ApplyBandVisibility();
    // Installed on the application, the filter sees the events of every object, which is why
    // eventFilter asks BelongsToWindow.
    qApp->installEventFilter(this);
}

TBars::~TBars() {
    // qApp is null once the application object is gone.
    if (qApp) qApp->removeEventFilter(this);
}

QAction* TBars::action(const QString& name) const {
    // With an empty name findChild could return an arbitrary or unnamed child instead of nothing.
    if (name.isEmpty()) return nullptr;
    if (auto* item = window_->findChild<QAction*>(name)) return item;
    // A submenu's name yields the action that opens it, so callers can enable or check items and
    // submenus through the same lookup.
    auto* submenu = window_->findChild<QMenu*>(name);
    return submenu ? submenu->menuAction() : nullptr;
}

QMenu* TBars::menu(const QString& name) const {
    return name.isEmpty() ? nullptr : window_->findChild<QMenu*>(name);
}

TCoolBar* TBars::CoolBar() const {
    return top_->CoolBar();
}

TCoolBand* TBars::FindBand(const QString& name) const {
    return top_->CoolBar()->FindBand(name);
}

QToolButton* TBars::FindToolButton(const QString& name) const {
    // The first match wins: tool bar, then menu bar, then close bar.
    for (TButtonRow* row : {toolBar_, menuBar_, top_->RightPanel()->CloseBar()})
        if (QToolButton* button = row->FindButton(name)) return button;
    return nullptr;
}

LogoAnimation* TBars::Logo() const {
    return top_->RightPanel()->Logo();
}

void TBars::BuildToolBar() {
    bars::TToolContext context;
    context.findMenu = [this](const QString& name) { return menu(name); };
    context.findAction = [this](const QString& name) { return action(name); };
    context.onClick = [this](int id) { emit toolButtonClicked(id); };
    context.oldEngine = oldEngine_;
    // The qualifier is needed: inside the class the plain name finds this method, which takes no
    // arguments.
    bars::BuildToolBar(toolBar_, context);
    // The drop-downs of the split buttons are their children for a screen reader, which reads
    // their items before they ever open.
    if (TStringLoader* loader = StringLoader()) {
        for (QToolButton* button : top_->findChildren<QToolButton*>()) {
            // Only split buttons with a filled menu are handled. This is repeated on each rebuild,
            // because the buttons and their menus are new.
            if (button->menu() && !button->menu()->isEmpty() &&
                button->popupMode() == QToolButton::MenuButtonPopup)
                loader->LocalizeMenu(button->menu(), QString::fromLatin1(bars::kMainSection));
        }
    }
    // The new buttons know nothing of the page's history, so the last known states are applied to
    // them again.
    UpdateNavButtons(canGoBack_, canGoForward_);
    UpdateBandWidths();
}

void TBars::ApplyBandVisibility() {
    FindBand(kTool)->setVisible(action(QStringLiteral("pmViewToolbar"))->isChecked());
    FindBand(kAddress)->setVisible(false);
    FindBand(kLinks)->setVisible(false);
    FindBand(QStringLiteral("Google"))->setVisible(false);
    FindBand(QStringLiteral("RoboForm"))->setVisible(false);
    // The height is fitted last, once the bands have been laid out with their new visibility.
    CoolBar()->Relayout();
    top_->FitHeight();
}

void TBars::UpdateBandWidths() {
    for (const QString& name : {kMenu, kTool, kLinks}) {
        TCoolBand* band = FindBand(name);
        // A band without a control, or with one that is not a button row, gives null and keeps its
        // widths.
        auto* row = qobject_cast<TButtonRow*>(band ? band->Control() : nullptr);
        if (!row || row->Buttons().isEmpty()) continue;
        // Both widths are set to -1 before the ideal width is read, so that figures from an
        // earlier call do not enter the calculation.
        band->SetIdealWidth(-1);
        band->SetMinWidth(-1);
        // What the band needs besides its buttons. With an ideal width of 260 and a row of 200,
        // lead is 60; a first button of 40 makes the minimum 100, or just 60 for the links band.
        const int lead = band->IdealWidth() - row->sizeHint().width();
        band->SetMinWidth(name == kLinks ? lead : lead + row->FirstButtonWidth());
        // After the first show the menu band's minimum is its full ideal width, 260 in that
        // example, rather than room for one button.
        if (name == kMenu && firstShown_) band->SetMinWidth(band->IdealWidth());
    }
    CoolBar()->Relayout();
}

void TBars::FirstShow() {
    TCoolBand* menuBand = FindBand(kMenu);
    menuBand->show();
    menuBand->SetBreak(false);
    menuBand->SetGripperVisible(false);
    TCoolBand* toolBand = FindBand(kTool);
    toolBand->SetGripperVisible(false);
    toolBand->SetBreak(false);
    // Set before the calls below, because UpdateBandWidths gives the menu band its full minimum
    // width only when this is true.
    firstShown_ = true;
    SetLocked(true);
    ApplyBandVisibility();
    // Measured once more now that the grippers and the visibility are final.
    UpdateBandWidths();
}

void TBars::SetLocked(bool locked) {
    locked_ = locked;
    for (TCoolBand* band : CoolBar()->Bands()) band->SetGripperVisible(!locked);
    // setChecked does not emit triggered, to which ToggleLock is connected, so this cannot flip
    // the lock back.
    action(QStringLiteral("axLockToolbars"))->setChecked(locked);
    // Comes after the gripper change, so the widths are worked out for the bands as they now look.
    UpdateBandWidths();
}

void TBars::ToggleLock() {
    SetLocked(!locked_);
    // Only the user's toggle is stored; SetLocked on its own, as in the constructor and FirstShow,
    // leaves the option alone.
    if (TCVOptions* options = AppOptions()) options->SetBool(TCVBoolOption::LockToolbars, locked_);
}

void TBars::ApplyReducedCommandSet() {
    ::ApplyReducedCommandSet(window_);
    // Hidden items can change the menu bar's buttons, and with them the width its band needs.
    UpdateBandWidths();
}

void TBars::UpdateNavButtons(bool canGoBack, bool canGoForward) {
    // Remembered for BuildToolBar, which makes new buttons and has to restore these states.
    canGoBack_ = canGoBack;
    canGoForward_ = canGoForward;
    for (const auto& [name, enabled] :
         {std::pair{"tbBack", canGoBack}, std::pair{"tbForward", canGoForward}}) {
        if (QToolButton* button = FindToolButton(QString::fromLatin1(name))) {
            // A button with a default action takes its enabled state from that action, so the
            // action is set and the button follows. Without one the button is set directly.
            if (QAction* command = button->defaultAction())
                command->setEnabled(enabled);
            else
                button->setEnabled(enabled);
        }
    }
    if (QAction* back = action(QStringLiteral("pmMenuGoBack"))) back->setEnabled(canGoBack);
    if (QAction* forward = action(QStringLiteral("pmMenuGoForward")))
        forward->setEnabled(canGoForward);
}

void TBars::SetBusy(bool busy) {
    Logo()->SetActive(busy);
}

bool TBars::Busy() const {
    return Logo()->IsActive();
}

void TBars::BuildMenuBarChevron() {
    menuChevron_->Build();
}

void TBars::ReturnLentItems() {
    menuChevron_->ReturnLentItems();
}

void TBars::ShowChevronMenu(int visibleIndex, const QRect& rect) {
    const QList<TCoolBand*> visible = CoolBar()->VisibleBands();
    // The index counts visible bands only: with just the menu and tool bands showing, 1 is the
    // tool band and 2 is ignored.
    if (visibleIndex < 0 || visibleIndex >= visible.size()) return;
    const QWidget* control = visible[visibleIndex]->Control();
    // bottomLeft() lies on the last row inside the rectangle; for a top of 10 and a height of 20
    // that is 29, so the menu opens at 30.
    const QPoint at = rect.bottomLeft() + QPoint(0, 1);
    // A screen reader names the menu after the chevron.
    const QString title = visible[visibleIndex]->ChevronButton()->accessibleName();
    for (const char* name : {"pmToolBarExtender", "pmMenuExtender"})
        menu(QString::fromLatin1(name))->setWindowTitle(title);
    if (control == toolBar_) {
        menu(QStringLiteral("pmToolBarExtender"))->popup(at);
    } else if (control == menuBar_) {
        // This menu has no handler here that fills it on opening, so it is built just before it is
        // shown.
        BuildMenuBarChevron();
        menu(QStringLiteral("pmMenuExtender"))->popup(at);
    } else if (visible[visibleIndex]->Name() == kLinks) {
        // The links bar is not built here, so its menu is left to whoever receives the signal.
        emit linksChevronRequested(at);
    }
}

void TBars::SetStatusText(int panel, const QString& text) {
    // This and the status calls below use status_ without a null test, so they may only be made
    // while the status bar exists.
    status_->SetStatusText(panel, text);
}

void TBars::ShowProgress(qint64 current, qint64 maximum) {
    status_->ShowProgress(current, maximum);
}

void TBars::ShowZone(int zone, const QString& zoneName) {
    status_->ShowZone(zone, zoneName);
}

void TBars::ShowSecure(bool on, int lockLevel) {
    status_->ShowSecure(on, lockLevel);
}

void TBars::ShowPrivacy(bool on) {
    status_->ShowPrivacy(on);
}

void TBars::FlashPopupBlocked(bool on) {
    status_->FlashPopupBlocked(on);
}

void TBars::WireCustomize() {
    QMenu* customize = menu(QStringLiteral("pmCustomize"));
    connect(customize, &QMenu::aboutToShow, this, &TBars::CustomizePopup);
    // Each bar toggle of the customise menu is copied to the View menu, then bands are applied.
    const std::pair<const char*, const char*> toggles[] = {
        {"pmCustomizeAddressBar", "pmViewAddressBar"},
        {"pmCustomizeToolbar", "pmViewToolbar"},
        {"pmCustomizeMenuBar", "pmViewMenuBar"},
        {"pmCustomizeLinksBar", "pmViewLinksBar"}};
    for (const auto& [item, viewItem] : toggles) {
        // Both items must exist by now; the handlers keep these pointers for later clicks.
        QAction* source = action(QString::fromLatin1(item));
        QAction* target = action(QString::fromLatin1(viewItem));
        connect(source, &QAction::triggered, this, [this, source, target] {
            // The click has already flipped the source's mark. Copying it does not trigger the
            // View item, so the bands are applied once, by the next line.
            target->setChecked(source->isChecked());
            ApplyBandVisibility();
        });
        // A click on the View item applies the bands directly; the customise menu catches up when
        // it next opens.
        connect(target, &QAction::triggered, this, &TBars::ApplyBandVisibility);
    }
    connect(action(QStringLiteral("axLockToolbars")), &QAction::triggered, this, [this] {
        // The item's own check flip is replaced by the lock state.
        ToggleLock();
    });
    connect(action(QStringLiteral("pmCustomizeCustomize")), &QAction::triggered, this,
            &TBars::customizeClicked);
    connect(action(QStringLiteral("pmCustomizeOrganizeLinks")), &QAction::triggered, this,
            &TBars::organizeLinksClicked);
}

void TBars::CustomizePopup() {
    const auto check = [this](const char* item, bool on) {
        action(QString::fromLatin1(item))->setChecked(on);
    };
    // isHidden() tells whether the band itself was hidden, whereas isVisible() would also be false
    // while the window is not showing.
    check("pmCustomizeToolbar", !FindBand(kTool)->isHidden());
    check("pmCustomizeAddressBar", !FindBand(kAddress)->isHidden());
    check("pmCustomizeMenuBar", !FindBand(kMenu)->isHidden());
    check("pmCustomizeLinksBar", !FindBand(kLinks)->isHidden());
    // The window has no full-screen state: the menu bar item never shows, the toolbar item always.
    action(QStringLiteral("pmCustomizeMenuBar"))->setVisible(false);
    action(QStringLiteral("pmCustomizeToolbar"))->setVisible(true);
    for (const auto& [item, viewItem] :
         {std::pair{"pmCustomizeGoogleBar", "pmViewGoogleBar"},
          std::pair{"pmCustomizeRoboFormBar", "pmViewRoboFormBar"}}) {
        QAction* target = action(QString::fromLatin1(item));
        QAction* source = action(QString::fromLatin1(viewItem));
        // Here the View items are the source and the customise items follow, the opposite
        // direction to the toggles in WireCustomize.
        target->setEnabled(source->isEnabled());
        target->setChecked(source->isChecked());
    }
    action(QStringLiteral("axLockToolbars"))->setChecked(locked_);
}

void TBars::ToolBarContext(QToolButton* button, const QPoint& globalPos) {
    // Back and Forward show their history instead of the context menu.
    if (button && (button->objectName() == QLatin1String("tbBack") ||
                   button->objectName() == QLatin1String("tbForward"))) {
        // Back or Forward without a menu shows nothing at all; the return below keeps the context
        // menu away in both cases. A null button, a click beside the buttons, falls through to the
        // context menu.
        if (button->menu()) button->showMenu();
        return;
    }
    if (QMenu* context = toolBar_->ContextMenu()) context->popup(globalPos);
}

bool TBars::BelongsToWindow(QObject* object) const {
    // A menu is a window of its own, but its parentWidget() chain still leads to the main window,
    // so it counts. An object that is not a widget does not.
    for (auto* widget = qobject_cast<QWidget*>(object); widget; widget = widget->parentWidget())
        if (widget == window_) return true;
    return false;
}

bool TBars::eventFilter(QObject* watched, QEvent* event) {
    // The program's hint handler: the long part of every hint in this window or its menus goes
    // to the status bar's text panel.
    if (event->type() == QEvent::StatusTip && status_ && BelongsToWindow(watched)) {
        status_->ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        // Ends the event here; otherwise the main window would also show the tip as a message in
        // its status bar.
        return true;
    }
    // A menu that closes takes its item's hint with it, whether or not an item was chosen.
    if (event->type() == QEvent::Hide && status_ && qobject_cast<QMenu*>(watched) &&
        BelongsToWindow(watched))
        status_->ShowHint(QString());
    // A menu's Hide event is only observed and goes on to the menu as usual.
    return QObject::eventFilter(watched, event);
}
