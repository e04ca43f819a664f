/*
 * Routes the main window's named menu and tool bar actions to the page of whichever tab is active.
 * The constructor wires everything through the command registry, but the tab is looked up when a
 * command runs, so switching tabs needs no rewiring. Menu handlers, bound by name as well, fill
 * the history lists and set check marks and enabled states. Text-size names and levels come from
 * one table, which serves both the binding and the check marks.
 */
#include "ui/page_command_wiring.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>

#include <array>
#include <utility>

#include "browser/browser_texts.h"
#include "browser/keeper_browser.h"
#include "browser/nav_menus.h"
#include "core/folders.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "widgets/commands.h"

namespace {

// The text-size items of the View menu and of the Font size drop-down, largest first.
constexpr std::array<std::pair<const char*, int>, 10> kTextSizeItems = {{
    {"pmFontSizeLargest", 4},
    {"pmFontSizeLarge", 3},
    {"pmFontSizeMedium", 2},
    {"pmFontSizeSmaller", 1},
    {"pmFontSizeSmallest", 0},
    {"pmFontLargest", 4},
    {"pmFontLarge", 3},
    {"pmFontMedium", 2},
    {"pmFontSmaller", 1},
    {"pmFontSmallest", 0},
}};

// True for an action that belongs to a page (its context menu), not to the window's bars.
bool InsidePage(const QAction* action) {
    // The whole parent chain is searched, so an action deep inside a page's menu is still
    // recognised. An action without a parent counts as the window's.
    for (const QObject* o = action->parent(); o; o = o->parent())
        if (qobject_cast<const TKeeperBrowser*>(o)) return true;
    return false;
}

}  // namespace

// `context.window` must not be null: its widget becomes the parent that deletes this object, and
// is kept as the parent of the message box.
TPageCommands::TPageCommands(const TFeatureContext& context)
    : QObject(context.window->Widget()), context_(context), window_(context.window->Widget()) {
    setObjectName(QStringLiteral("pageCommands"));
    ConnectCommands();
}

TBrowserTab* TPageCommands::ActiveTab() const {
    // Null also covers a context without a tab manager, so callers need to test only this one
    // result.
    TTabManager* tabs = context_.tabs;
    return tabs ? tabs->ActiveTab() : nullptr;
}

void TPageCommands::ConnectCommands() {
    TCommands* commands = context_.commands;
    if (!commands) return;
    // Each command calls the active tab's operation of the same meaning.
    const auto bindSlot = [this, commands](const char* name, std::function<void()> run) {
        // A page's own context menu has items of the same names; they act on their page.
        commands->Bind(name, this, std::move(run),
                       [](QAction* action) { return !InsidePage(action); });
    };
    using Page = TTabPageCommands;
    // Takes a member pointer instead of a bound object, because the tab and its page commands are
    // resolved again at each call.
    const auto bind = [this, bindSlot](const char* name, void (Page::*operation)()) {
        bindSlot(name, [this, operation] {
            if (TBrowserTab* tab = ActiveTab()) (tab->PageCommands().*operation)();
        });
    };
    for (const char* name : {"pmEditCut", "tbCut"}) bind(name, &Page::Cut);
    for (const char* name : {"pmEditCopy", "tbCopy"}) bind(name, &Page::Copy);
    for (const char* name : {"pmEditPaste", "tbPaste"}) bind(name, &Page::Paste);
    bind("pmEditSelectAll", &Page::SelectAll);
    for (const char* name : {"pmEditFind", "tbFind"}) bind(name, &Page::Find);
    for (const char* name : {"pmFileSaveAs", "tbSaveAs"}) bind(name, &Page::SaveAs);
    bind("pmFilePageSetup", &Page::PageSetup);
    bind("pmFilePrintPreview", &Page::PrintPreview);
    bind("mnuProperties", &Page::ShowProperties);
    for (const char* name : {"pmViewSource", "tbViewSource"}) bind(name, &Page::ViewSource);

    // The print dialog comes first.
    for (const char* name : {"pmFilePrint", "tbPrint"}) {
        // `bind` accepts only operations without arguments, so Print gets its own lambda with the
        // same check for a tab.
        bindSlot(name, [this] {
            if (TBrowserTab* tab = ActiveTab()) tab->PageCommands().Print(true);
        });
    }
    bindSlot("mnuFileSendDesktopShortcut", [this] { mnuFileSendDesktopShortcutClick(); });
    bindSlot("tbFontSize", [this] { actSetMediumFontExecute(); });
    for (const char* name : {"mnuFavoritesAdd", "tbAddFavorite"})
        bindSlot(name, [this] { actAddToFavoritesExecute(); });
    // `level = level` copies the value, as a C++17 lambda cannot capture a structured binding by
    // name. Both "pmFontSizeLarge" and "pmFontLarge" end in ChangeFont(3).
    for (const auto& [name, level] : kTextSizeItems)
        bindSlot(name, [this, level = level] { ChangeFont(level); });

    const auto bindMenu = [this, commands](const char* name, void (TPageCommands::*popup)(QMenu*)) {
        commands->BindMenu(name, this, [this, popup](QMenu* menu) { (this->*popup)(menu); });
    };
    // One handler serves both text-size menus, since TextSizeOfItem knows the item names of
    // either.
    bindMenu("pmFont", &TPageCommands::pmFontPopup);
    bindMenu("pmFontSize", &TPageCommands::pmFontPopup);
    bindMenu("pmFavorites", &TPageCommands::pmFavoritesPopup);
    bindMenu("pmNavBack", &TPageCommands::pmNavBackPopup);
    bindMenu("pmNavForward", &TPageCommands::pmNavForwardPopup);
}

int TPageCommands::TextSizeOfItem(const QAction* item) {
    if (!item) return -1;
    // Names are compared exactly, case included: "pmFontLarge" gives 3, while the menu name
    // "pmFontSize" gives -1.
    for (const auto& [name, level] : kTextSizeItems)
        if (item->objectName() == QLatin1String(name)) return level;
    return -1;
}

void TPageCommands::ChangeFont(int level) {
    if (TBrowserTab* tab = ActiveTab()) tab->PageCommands().SetTextSize(level);
}

void TPageCommands::actSetMediumFontExecute() {
    // Must stay the level that kTextSizeItems gives the medium items.
    ChangeFont(2);
}

void TPageCommands::pmFontPopup(QMenu* menu) {
    if (!menu) return;
    const TBrowserTab* tab = ActiveTab();
    // No text-size item has level -1, so without a tab the second loop unchecks them all.
    const int level = tab ? tab->PageCommands().TextSize() : -1;
    // The items form a radio group, which keeps its checked item unless it may be left empty.
    QList<QActionGroup*> groups;
    // Every group is loosened before the first mark changes, and is listed once however many of
    // its items the menu holds.
    for (QAction* item : menu->actions()) {
        if (QActionGroup* group = item->actionGroup(); group && !groups.contains(group)) {
            groups.append(group);
            group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
    }
    for (QAction* item : menu->actions()) {
        const int itemLevel = TextSizeOfItem(item);
        // Actions that are not text sizes give -1 and keep their state. At level 3 the item for 3
        // is checked and the other sizes are cleared.
        if (itemLevel >= 0) item->setChecked(itemLevel == level);
    }
    // Tightened only after the marks are set; from then on a click on the checked item cannot
    // clear it. Each listed group ends as Exclusive, whatever its policy was before.
    for (QActionGroup* group : groups)
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
}

void TPageCommands::pmNavBackPopup(QMenu* menu) {
    const TBrowserTab* tab = ActiveTab();
    // The list comes from the tab active while the menu is filled, but the callback asks for the
    // active tab again. It holds no tab pointer that could outlive its tab.
    FillNavBackMenu(menu, tab ? tab->PageCommands().History() : nullptr, [this](int delta) {
        if (TBrowserTab* target = ActiveTab()) target->PageCommands().GoHistory(delta);
    });
}

void TPageCommands::pmNavForwardPopup(QMenu* menu) {
    const TBrowserTab* tab = ActiveTab();
    FillNavForwardMenu(menu, tab ? tab->PageCommands().History() : nullptr, [this](int delta) {
        if (TBrowserTab* target = ActiveTab()) target->PageCommands().GoHistory(delta);
    });
}

void TPageCommands::actAddToFavoritesExecute() {
    TBrowserTab* tab = ActiveTab();
    if (!tab) return;
    const QString folder = GetFavoritesFolder();
    // mkpath also succeeds for a folder that already exists, so the command stops here only when
    // the folder is unknown or cannot be made.
    if (folder.isEmpty() || !QDir().mkpath(folder)) return;
    tab->PageCommands().AddToFavorites(folder);
}

void TPageCommands::pmFavoritesPopup(QMenu* menu) {
    const TBrowserTab* tab = ActiveTab();
    // The item is found by name on each call and is disabled without a tab too; other items are
    // left alone.
    for (QAction* item : menu->actions()) {
        if (item->objectName() == QLatin1String("mnuFavoritesAdd"))
            item->setEnabled(tab && !tab->IsHomeTab());
    }
}

void TPageCommands::mnuFileSendDesktopShortcutClick() {
    TBrowserTab* tab = ActiveTab();
    // Without a loaded document there is no page to link to, so the command ends before any file
    // is tried.
    if (!tab || !tab->Browser() || !tab->Browser()->Engine()->hasDocument()) return;
    const QString path = tab->PageCommands().CreateDesktopShortcut();
    if (!path.isEmpty()) {
        emit desktopShortcutCreated(path);
        return;
    }
    // The user asked for a file that is not there: say so.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // open() returns at once, so the box must outlive this function: it deletes itself when
    // closed, or goes with its parent window.
    auto* box =
        new QMessageBox(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                        browsertexts::MainText(QStringLiteral("SaveFailed"),
                                               QStringLiteral("The page could not be saved as %1."))
                            .arg(desktop),
                        QMessageBox::Ok, window_);
    box->setObjectName(QStringLiteral("dlgDesktopShortcutFailed"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
