/*
 * Builds the options dialog's frame and fills its controls when it opens. The constructor copies
 * the window's running switches, builds the tree, the page stack and the pages, and last of all
 * calls FormCreate, which needs every control to exist. Choosing a tree item switches the stack
 * through the page number kept in the item. While filling, Lock records each administrator-locked
 * setting in locked_, and the OK handling consults that same set before it writes, so a control
 * filled without Lock would lose that protection.
 */
#include "options/options_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "browser/ie_options.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "options/term_list_dialog.h"
#include "platform/system/associations.h"
#include "platform/system/default_browser.h"
#include "tabs/page_control.h"

namespace {

// Tree items in order: the page each shows, its text key, and whether it hangs below
// "Browser Tabs".
struct TreeEntry {
    // Serves both as the index into items_ and as the index of the page in pgOptions, so the stack
    // has to hold its pages in enum order.
    TfrmOptions::Page page;
    // Looked up through T, so it names a text in the "OPTIONS" section.
    const char* key;
    // True puts the item under the most recent BrowserTabs item instead of at the top level.
    bool child;
};
// BrowserTabs has to stand before its child entries: BuildFrame walks the table once and hangs
// children on the item it has already made. Every page needs an entry here too, or its slot in
// items_ stays null and ShowPage has nothing to select.
constexpr TreeEntry kTree[] = {
    {TfrmOptions::General, "SecGeneral", false},
    {TfrmOptions::BrowserTabs, "SecBrowserTabs", false},
    {TfrmOptions::TabColors, "SecTabColors", true},
    {TfrmOptions::NewTabs, "SecNewTabs", true},
    {TfrmOptions::CloseTabs, "SecCloseTabs", true},
    {TfrmOptions::Startup, "SecStartup", false},
    {TfrmOptions::DomainCompletion, "SecDomainCompletion", false},
    {TfrmOptions::AddressBar, "SecAddressBar", false},
    {TfrmOptions::Confirmations, "SecConfirmations", false},
    {TfrmOptions::Favorites, "SecFavorites", false},
    {TfrmOptions::DefaultBrowser, "SecDefBrowser", false},
    {TfrmOptions::Gestures, "SecGestures", false},
    {TfrmOptions::PrivacyScanner, "SecPrivacyScanner", false},
};

// Item data role that carries the page number; the selection handler reads it back to find the
// page to show.
constexpr int kPageRole = Qt::UserRole + 1;

// The three overloads turn an option of any kind into its stored name, because Lock and Locked
// work on names and not on the typed enums.
const char* Name(TCVBoolOption o) {
    return BoolOptionInfo(o).name;
}
const char* Name(TCVIntOption o) {
    return IntOptionInfo(o).name;
}
const char* Name(TCVStrOption o) {
    return StrOptionInfo(o).name;
}

}  // namespace

// Texts of this dialog share one section; those common to other dialogs, such as the OK button's,
// are fetched from "GLOBAL" with Text directly.
QString TfrmOptions::T(const char* key) {
    return Text("OPTIONS", key);
}

// Static because it depends on no dialog state; Lock and the locked rows of the new-tabs list show
// the same words.
QString TfrmOptions::LockedHint() {
    return QStringLiteral("Set by your administrator; it cannot be changed here.");
}

// The order matters: the switches are copied before FormCreate reads them, and FormCreate runs
// after all the Build methods because it dereferences their controls. The options object is held
// by reference and must outlive the dialog.
TfrmOptions::TfrmOptions(TOptionsWindow* window, TCVOptions& options, QWidget* parent)
    : QDialog(parent), window_(window), options_(options) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(T("Caption"));
    // Only the system menu and the close button, as a dialog border has them.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Without a window the dialog still opens, with switches_ left as default-constructed and OK
    // having no window to apply them to.
    if (window_) {
        switches_ = window_->Switches();
        // A top-level widget does not take its parent's font by default in Qt, so the font is
        // copied by hand; the child controls then inherit it from the dialog.
        if (QWidget* w = window_->Widget()) setFont(w->font());
    }
    BuildFrame();
    BuildGeneralPage();
    BuildBrowserTabsPage();
    BuildTabColorsPage();
    BuildNewTabsPage();
    BuildCloseTabsPage();
    BuildStartupPage();
    BuildDomainCompletionPage();
    BuildAddressBarPage();
    BuildConfirmationsPage();
    BuildFavoritesPage();
    BuildDefaultBrowserPage();
    BuildGesturesPage();
    BuildPrivacyScannerPage();
    FormCreate();
}

TfrmOptions::~TfrmOptions() = default;

// Lays out the tree beside the page stack, with the restart note and the buttons below. The stack
// is still empty here, and the signal is connected only after the tree is filled, so no page is
// switched while items are being added.
void TfrmOptions::BuildFrame() {
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    tvOptions = new QTreeWidget(this);
    tvOptions->setObjectName(QStringLiteral("tvOptions"));
    tvOptions->setHeaderHidden(true);
    tvOptions->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvOptions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvOptions->setFixedWidth(217);
    // Null until the loop reaches BrowserTabs; a child entry met earlier would be created with no
    // parent and never appear in the tree.
    QTreeWidgetItem* tabsItem = nullptr;
    for (const TreeEntry& entry : kTree) {
        // The parent passed to the constructor also takes ownership, so the pointers in items_
        // must not be deleted separately.
        auto* item = entry.child ? new QTreeWidgetItem(tabsItem) : new QTreeWidgetItem(tvOptions);
        item->setText(0, T(entry.key));
        item->setData(0, kPageRole, int(entry.page));
        items_[entry.page] = item;
        if (entry.page == BrowserTabs) tabsItem = item;
    }
    pgOptions = new QStackedWidget(this);
    pgOptions->setObjectName(QStringLiteral("pgOptions"));
    pgOptions->setMinimumSize(414, 364);
    body->addWidget(tvOptions);
    body->addWidget(pgOptions, 1);
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    // Indents the note to line up with the pages: the fixed tree width of 217 plus 6 gives 223
    // pixels.
    buttons->addSpacing(tvOptions->width() + 6);
    Label8 = new QLabel(T("StarRestart"), this);
    Label8->setObjectName(QStringLiteral("Label8"));
    buttons->addWidget(Label8, 1);
    cmdOK = new QPushButton(Text("GLOBAL", "OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    // Makes Enter press OK when no other button takes the key.
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(Text("GLOBAL", "Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    outer->addLayout(buttons);

    connect(tvOptions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The new item is null when the tree loses its current item; the page on show then simply
        // stays.
        if (item) pgOptions->setCurrentIndex(item->data(0, kPageRole).toInt());
    });
    // OK goes through its own handler, since it may refuse to close the dialog, while Cancel
    // rejects at once.
    connect(cmdOK, &QPushButton::clicked, this, &TfrmOptions::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Moves the tree selection and lets the currentItemChanged handler switch the stack, which keeps
// tree and page in step. Calling pgOptions directly would leave the tree pointing at the old page.
void TfrmOptions::ShowPage(Page page) {
    tvOptions->setCurrentItem(items_[page]);
    tvOptions->scrollToItem(items_[page]);
}

// Relies on the stack index being equal to the enum value.
TfrmOptions::Page TfrmOptions::CurrentPage() const {
    return Page(pgOptions->currentIndex());
}

void TfrmOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres over the window only when the program shows the dialog. A spontaneous event comes
    // from the window system, for instance on restoring a minimised window, and must not undo a
    // move made by the user.
    if (window_ && window_->Widget() && !event->spontaneous()) {
        const QRect area = window_->Widget()->frameGeometry();
        // With the window's centre at (500, 400) and a dialog of 640 by 480, rect().center() is
        // (319, 239), so the top left corner goes to (181, 161).
        move(area.center() - rect().center());
    }
}

// --- Locked settings ----------------------------------------------------------------------------

void TfrmOptions::Lock(QWidget* control, const char* optionName) {
    // An unlocked setting leaves the control as it is. This method never enables anything, so a
    // control disabled for another reason stays disabled.
    if (!options_.IsLocked(QLatin1String(optionName))) return;
    // Names are lower-cased here and in Locked, so the lookup does not depend on how a caller
    // spells the case.
    locked_.insert(QLatin1String(optionName).toString().toLower());
    control->setEnabled(false);
    control->setToolTip(LockedHint());
}

// Answers from the names gathered while the dialog was filled, not from the options object, so OK
// follows the locks the user was shown even if the policy changes meanwhile.
bool TfrmOptions::Locked(const char* optionName) const {
    return locked_.contains(QLatin1String(optionName).toString().toLower());
}

// --- Opening ------------------------------------------------------------------------------------

void TfrmOptions::FormCreate() {
    const TCVOptions& o = options_;
    const TOptionsSwitches& s = switches_;
    items_[BrowserTabs]->setExpanded(true);
    ShowPage(General);

    // A check box from a running switch, or from the stored value while the administrator
    // locked the setting (then the running value is the locked one too).
    const auto fromSwitch = [&](QCheckBox* box, bool running, TCVBoolOption option) {
        // The check state is set even for a locked box, because OK later copies it into the
        // running switches.
        box->setChecked(o.IsLocked(option) ? o.GetBool(option) : running);
        Lock(box, Name(option));
    };
    const auto fromOption = [&](QCheckBox* box, TCVBoolOption option) {
        box->setChecked(o.GetBool(option));
        Lock(box, Name(option));
    };

    // General.
    fromOption(chkAllowMultiInstance, TCVBoolOption::AllowMultiInstance);
    fromSwitch(chkMinToTray, s.MinToTray, TCVBoolOption::MinToTray);
    fromSwitch(chkCBAutoExpand, s.CBAutoExpand, TCVBoolOption::CBAutoExpand);
    // The setting is an integer, but only the value 1 ticks the box; OK writes back 1 or 0.
    chkVersionCheck->setChecked(o.GetInt(TCVIntOption::VersionCheck) == 1);
    Lock(chkVersionCheck, Name(TCVIntOption::VersionCheck));
    fromOption(chkLoadBHOs, TCVBoolOption::LoadBHOs);
    fromSwitch(chkSuppressScriptErrors, s.SuppressScriptErrors,
               TCVBoolOption::SuppressScriptErrors);
    fromOption(chkShowActiveTitleInCaption, TCVBoolOption::ShowActiveTitleInCaption);
    fromSwitch(chkUseFlatBrowserBorder, s.UseFlatBrowserBorder,
               TCVBoolOption::UseFlatBrowserBorder);
    fromSwitch(chkDataEntryMode, s.DataEntryMode, TCVBoolOption::DataEntryMode);
    fromOption(chkAddCorvaneUA, TCVBoolOption::AddCorvaneUA);
    fromOption(chkAutoOpenKeeperBar, TCVBoolOption::AutoOpenKeeperBar);
    fromOption(chkCleanOnClose, TCVBoolOption::CleanOnClose);

    // Browser tabs.
    fromSwitch(chkOpenInFront, s.OpenInFront, TCVBoolOption::OpenNewInForeground);
    fromSwitch(chkAmbixGroupsCloseOthersFirst, s.KGCloseFirst, TCVBoolOption::KGCloseFirst);
    // One integer drives two controls, 0 meaning no limit. A stored 250 becomes 100 with the box
    // ticked; a stored -5 becomes 0, which clears the box and disables the spin box.
    const int limit = std::clamp(o.GetInt(TCVIntOption::LimitTitleLength), 0, 100);
    chkLimitTitles->setChecked(limit != 0);
    spnMaxTitle->setValue(limit);
    spnMaxTitle->setEnabled(limit != 0);
    // Comes after the setEnabled call above, which would otherwise switch a locked spin box back
    // on.
    Lock(chkLimitTitles, Name(TCVIntOption::LimitTitleLength));
    Lock(spnMaxTitle, Name(TCVIntOption::LimitTitleLength));
    fromSwitch(chkOpenNewAtEnd, s.OpenNewAtEnd, TCVBoolOption::OpenNewAtEnd);
    fromOption(chkTabsDown, TCVBoolOption::TabsDown);
    fromOption(chkMultipleLines, TCVBoolOption::MultipleLines);
    fromSwitch(chkShowFavIcons, s.ShowFavIcons, TCVBoolOption::ShowFavIcons);
    fromSwitch(chkNextTabOnClose, s.NextTabOnClose, TCVBoolOption::NextTabOnClose);

    // Tab colours: the custom colours are the stored ones only for a stored custom scheme.
    const QString scheme = o.GetStr(TCVStrOption::TabColorScheme);
    const bool custom = scheme == QLatin1String("custom");
    // Under another scheme the stored colours are ignored, and the panels start from a neutral
    // grey and the system's window text colour.
    customTab_ = custom ? ColorFromColorRef(o.GetInt(TCVIntOption::InactiveTabColor))
                        : ColorFromColorRef(0xAAAAAA);
    customFont_ = custom ? ColorFromColorRef(o.GetInt(TCVIntOption::InactiveFontColor))
                         : SystemWindowTextColor();
    PaintColorPanel(pnlTabColor, customTab_);
    PaintColorPanel(pnlFontColor, customFont_);
    // Any scheme other than "custom" or "std", an empty one included, selects the reverse button.
    QRadioButton* schemeButton = custom                           ? radColorCustom
                                 : scheme == QLatin1String("std") ? radColorStandard
                                                                  : radColorReverse;
    schemeButton->setChecked(true);
    ColorSchemeClicked();
    if (o.IsLocked(TCVStrOption::TabColorScheme)) {
        Lock(radColorReverse, Name(TCVStrOption::TabColorScheme));
        Lock(radColorStandard, Name(TCVStrOption::TabColorScheme));
        Lock(radColorCustom, Name(TCVStrOption::TabColorScheme));
    }
    Lock(btnGetTabColor, Name(TCVIntOption::InactiveTabColor));
    Lock(btnGetFontColor, Name(TCVIntOption::InactiveFontColor));
    fromSwitch(chkBoldActiveTab, s.BoldActiveTab, TCVBoolOption::BoldActiveTab);

    // New tabs: the items from the store.
    const TCVBoolOption newWin[] = {
        TCVBoolOption::FavoritesNewWin, TCVBoolOption::HistoryNewWin,
        TCVBoolOption::SearchNewWin,    TCVBoolOption::LinksNewWin,
        TCVBoolOption::AddressNewWin,   TCVBoolOption::QuickSearchNewWin,
        TCVBoolOption::AliasesNewWin};
    // The array order has to match the rows of clbNewTabs, since OK reads the rows by number as
    // well. Row 4 is the address bar setting, which is used again further down.
    for (int i = 0; i < 7; ++i) {
        QListWidgetItem* item = clbNewTabs->item(i);
        item->setCheckState(o.GetBool(newWin[i]) ? Qt::Checked : Qt::Unchecked);
        if (o.IsLocked(newWin[i])) {
            // A list row is not a widget and cannot go through Lock, so its name is recorded, its
            // enabled flag cleared and its hint set by hand.
            locked_.insert(QString::fromLatin1(Name(newWin[i])).toLower());
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
            item->setToolTip(LockedHint());
        }
    }
    // Out-of-range values are pulled to the nearest choice: -1 selects blank and 7 selects home.
    const int newAction = std::clamp(o.GetInt(TCVIntOption::NewAction), 0, 2);
    (newAction == 0   ? radNewActionBlank
     : newAction == 1 ? radNewActionCurrent
                      : radNewActionHome)
        ->setChecked(true);
    for (QRadioButton* r : {radNewActionBlank, radNewActionCurrent, radNewActionHome})
        Lock(r, Name(TCVIntOption::NewAction));

    // Close tabs.
    fromSwitch(chkCloseOnMiddleClick, s.CloseOnMiddleClick, TCVBoolOption::CloseTabOnMiddleClick);
    fromSwitch(chkCloseOnDoubleClick, s.CloseOnDoubleClick, TCVBoolOption::CloseTabOnDoubleClick);
    fromSwitch(chkCloseOnCtrlRightClick, s.CloseOnCtrlRightClick,
               TCVBoolOption::CloseTabOnCtrlRightClick);

    // Start-up.
    const QString mode = o.GetStr(TCVStrOption::StartupMode);
    // An unknown or empty mode falls to the group button, which OK then treats like a deliberate
    // choice and checks for an existing file.
    QRadioButton* modeButton = mode == QLatin1String("Last")    ? rdoStartupLast
                               : mode == QLatin1String("Home")  ? rdoStartupHome
                               : mode == QLatin1String("Blank") ? rdoStartupBlank
                                                                : rdoStartupAmbixGroup;
    modeButton->setChecked(true);
    // The stored group path is shown only when that mode is active; otherwise the box starts
    // empty.
    edtStartupAmbixGroup->setText(modeButton == rdoStartupAmbixGroup
                                      ? o.GetStr(TCVStrOption::StartupKeeperGroup)
                                      : QString());
    for (QRadioButton* r : {rdoStartupBlank, rdoStartupHome, rdoStartupLast, rdoStartupAmbixGroup})
        Lock(r, Name(TCVStrOption::StartupMode));
    Lock(edtStartupAmbixGroup, Name(TCVStrOption::StartupKeeperGroup));
    Lock(cmdStartAmbixGroup, Name(TCVStrOption::StartupKeeperGroup));
    StartupChoiceChanged();
    fromOption(chkSkipStartupOnExternal, TCVBoolOption::SkipOnExternal);

    // Domain completion.
    const std::pair<QLineEdit*, TCVStrOption> texts[] = {
        {edtCtrlPre, TCVStrOption::CtrlPre},
        {edtCtrlPost, TCVStrOption::CtrlPost},
        {edtShiftPre, TCVStrOption::ShiftPre},
        {edtShiftPost, TCVStrOption::ShiftPost},
        {edtCtrlShiftPre, TCVStrOption::CtrlShiftPre},
        {edtCtrlShiftPost, TCVStrOption::CtrlShiftPost}};
    for (const auto& [box, option] : texts) {
        box->setText(o.GetStr(option));
        Lock(box, Name(option));
    }

    // Address bar.
    fromOption(chkShowGo, TCVBoolOption::ShowGo);
    // Taken from the list row and not from the store, so that the two controls for this one
    // setting start out equal.
    chkAddressNewWin->setChecked(clbNewTabs->item(4)->checkState() == Qt::Checked);
    Lock(chkAddressNewWin, Name(TCVBoolOption::AddressNewWin));
    // 0 and 1 have their own buttons; every other value shows as the third, which OK stores as 2.
    const int style = o.GetAutoCompleteStyle();
    (style == 0 ? rdoNoneAC : style == 1 ? rdoIE4AC : rdoIE5AC)->setChecked(true);
    for (QRadioButton* r : {rdoNoneAC, rdoIE4AC, rdoIE5AC}) Lock(r, "AutoCompleteStyle");

    // Confirmations.
    fromOption(chkConfirmCloseAll, TCVBoolOption::ConfirmCloseAll);
    fromOption(chkConfirmShutdown, TCVBoolOption::ConfirmShutdown);
    fromOption(chkPopupKeeperNotify, TCVBoolOption::PopupKeeperNotify);

    // Favorites.
    breakFavoritesStored_ = o.GetBool(TCVBoolOption::BreakFavorites);
    fromOption(chkBreakFavorites, TCVBoolOption::BreakFavorites);
    fromOption(chkUseCustomIcons, TCVBoolOption::UseCustomIcons);
    fromOption(chkShowOpenAllFavorites, TCVBoolOption::ShowOpenAllFavorites);

    // Default browser: one item per association class, ticked while the program owns it.
    fromOption(chkDefaultBrowser, TCVBoolOption::AskDefaultBrowser);
    for (const QString& type : platform::AssociationTypes()) {
        const platform::TAssociation a = platform::ReadAssociation(options_.store(), type);
        // The list owns the item. A type ".htm" described as "Web page" reads "Web page - .htm";
        // without a description the type stands alone.
        auto* item = new QListWidgetItem(
            a.Description.isEmpty() ? type : a.Description + QStringLiteral(" - ") + type,
            clbDefaultBrowser);
        // The bare type is kept as data because the visible text may include a description;
        // WriteAssociations uses this value.
        item->setData(Qt::UserRole, type);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(a.Verb == QLatin1String(platform::kShellVerb) ? Qt::Checked
                                                                          : Qt::Unchecked);
    }

    // Mouse gestures.
    fromSwitch(chkUseMouseGestures, s.UseMouseGestures, TCVBoolOption::UseMouseGestures);
    GestureSpin->setValue(o.IsLocked(TCVIntOption::GesturePixels)
                              ? o.GetInt(TCVIntOption::GesturePixels)
                              : s.GesturePixels);
    // The lock on the next line has to have the last word, so the enabling comes first.
    GestureSpin->setEnabled(chkUseMouseGestures->isChecked());
    Lock(GestureSpin, Name(TCVIntOption::GesturePixels));
}

// Mode 0 opens the good terms and any other value the bad ones. The list dialog works on the same
// options object, and exec keeps this method waiting until it is closed, so it can live on the
// stack.
void TfrmOptions::OpenTermList(int mode) {
    TfrmTermList dialog(mode == 0 ? TfrmTermList::GoodTerms : TfrmTermList::BadTerms, options_,
                        this);
    dialog.setFont(font());
    dialog.exec();
}
