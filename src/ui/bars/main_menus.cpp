/*
 * Builds the window's menus from constant tables of names, captions, hints and shortcuts. Each
 * table is one flat list in which a Submenu row opens a level and its End row closes it; fill
 * walks the list with a running index and calls itself for each level. The texts in the tables are
 * keys, which the string loader replaces when a menu opens. BuildMainMenus makes the menus
 * children of the window, where they and their actions can be looked up by object name, so a
 * renamed row also needs its lookups changed.
 */
#include "ui/bars/main_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include <iterator>

#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"

namespace bars {

// Each entry is the object name of a menu that BuildMainMenus creates, so a name changed here must
// change there too.
const char* const kMenuBarMenus[9] = {
    "pmFile",  "pmEdit", "pmView",     "pmFavorites", "pmKeeperGroupsPopup",
    "pmTools", "pmTabs", "pmSecurity", "pmHelp"};

namespace {

using K = TItemKind;
// Not the same as a null hint: hintFor derives a key from null, while an empty text stays empty
// and leaves the action without tips.
constexpr const char* kNoHint = "";

// The fields are kind, name, caption, hint and shortcut. The null hint leaves the choice of key to
// hintFor.
#define ITEM(name, caption) \
    { K::Item, name, caption, nullptr, nullptr }
// The key is written in the form QKeySequence reads, such as "Ctrl+Shift+W".
#define KEYED(name, caption, key) \
    { K::Item, name, caption, nullptr, key }
// The item can be checked but starts unchecked; the tables carry no state.
#define CHECK(name, caption) \
    { K::Check, name, caption, nullptr, nullptr }
// Radio rows that follow each other directly form one exclusive group. A row of another kind
// between them, even a separator, splits them into two.
#define RADIO(name, caption) \
    { K::Radio, name, caption, nullptr, nullptr }
// Needs an END of its own even when the submenu is empty, or the rows after it would land inside
// the submenu.
#define SUB(name, caption) \
    { K::Submenu, name, caption, nullptr, nullptr }
#define SEP \
    { K::Separator, "", "", kNoHint, nullptr }
// Closes the innermost open submenu. The table itself needs none: fill stops at the row count, and
// an END outside a submenu would drop the rows after it.
#define END \
    { K::End, "", "", kNoHint, nullptr }

// Items hidden by the reduced command set stay in their places, so the chevron and the
// handlers find them.
const TMenuItemDef kFile[] = {
    SUB("pmFileNew", "__MenuFileNew"),
    ITEM("pmFileNewBlank", "__MenuFileNewBlank"),
    ITEM("pmFileNewCurrent", "__MenuFileNewCurrent"),
    ITEM("pmFileNewHome", "__MenuFileNewHome"),
    ITEM("pmFileNewClipboard", "__MenuFileNewClipboard"),
    END,
    ITEM("pmFileNewInstance", "__MenuFileNewInstance"),
    ITEM("pmFileOpen", "__MenuFileOpen"),
    ITEM("pmFileOpenFile", "__MenuFileOpenFile"),
    SUB("pmFileReopen", "__MenuFileReopen"),
    END,
    KEYED("pmFileClose", "__MenuFileClose", "Ctrl+W"),
    SUB("pmFileCloseAll", "__TabCloseAll"),
    KEYED("pmFileCloseAllCloseAll", "__TabCloseAll", "Ctrl+Shift+W"),
    ITEM("pmFileCloseAllKeepCurrent", "__TabCloseAllKeepCurrent"),
    ITEM("pmFileCloseAllShowList", "__TabCloseAllShowList"),
    END,
    ITEM("pmFileSaveAs", "__MenuFileSaveAs"),
    SEP,
    ITEM("pmFilePageSetup", "__MenuFilePageSetup"),
    ITEM("pmFilePrint", "__MenuFilePrint"),
    ITEM("pmFilePrintPreview", "__MenuFilePrintPreview"),
    SEP,
    ITEM("mnuFileSendLink", "__MailSendLink"),
    ITEM("mnuFileSendPage", "__MailSendFile"),
    ITEM("mnuFileSendDesktopShortcut", "__MenuFileSendDesktopShortcut"),
    {K::Item, "mnuFileSendKeeperGroup", "__MailSendKeeperGroup", "__MailSendKeeperGroup", nullptr},
    SEP,
    ITEM("mnuExploreDataFolder", "__MenuFileExploreDataFolder"),
    ITEM("mnuProperties", "__MenuFileProperties"),
    CHECK("pmWorkOffline", "__MenuFileOffline"),
    ITEM("pmChangeDMS", "__MenuFileChangeDMS"),
    ITEM("mnuExit", "__MenuFileExit"),
};

// These keys work while the menu is closed too, because fill also adds actions with a shortcut to
// the window.
const TMenuItemDef kEdit[] = {
    KEYED("pmEditCut", "__MenuEditCut", "Ctrl+X"),
    KEYED("pmEditCopy", "__MenuEditCopy", "Ctrl+C"),
    KEYED("pmEditPaste", "__MenuEditPaste", "Ctrl+V"),
    SEP,
    KEYED("pmEditSelectAll", "__MenuEditSelectAll", "Ctrl+A"),
    SEP,
    KEYED("pmEditFind", "__MenuEditFind", "Ctrl+F"),
};

// The radio rows of pmViewAutoRefresh and of pmFontSize stand in unbroken runs, so each submenu
// gets a single exclusive group. Keep other rows out of these runs. pmMenuViewLanguages is opened
// and closed at once and so starts empty.
const TMenuItemDef kView[] = {
    CHECK("pmViewKeeperBar", "__MenuViewKeeperBar"),
    CHECK("pmViewStatusBar", "__MenuViewStatusBar"),
    CHECK("pmViewAddressBar", "__MenuViewAddressBar"),
    CHECK("pmViewToolbar", "__MenuViewToolbar"),
    CHECK("pmViewMenuBar", "__MenuViewMenuBar"),
    CHECK("pmViewLinksBar", "__MenuViewLinksBar"),
    CHECK("pmViewGoogleBar", "__MenuViewGoogleBar"),
    CHECK("pmViewRoboFormBar", "__MenuViewRoboFormBar"),
    SEP,
    KEYED("pmViewStop", "__MenuViewStop", "Esc"),
    KEYED("pmStopAll", "__MenuViewStopAll", "Shift+Esc"),
    KEYED("pmViewRefresh", "__MenuViewRefresh", "F5"),
    ITEM("pmRefreshAll", "__MenuViewRefreshAll"),
    SUB("pmViewAutoRefresh", "__MenuViewAutoRefresh"),
    RADIO("pmARefNo", "__MenuViewAutoRefreshNone"),
    RADIO("pmARef15", "__MenuViewAutoRefresh15"),
    RADIO("pmARef30", "__MenuViewAutoRefresh30"),
    RADIO("pmARef60", "__MenuViewAutoRefresh60"),
    RADIO("pmARef120", "__MenuViewAutoRefresh120"),
    RADIO("pmARef300", "__MenuViewAutoRefresh300"),
    END,
    SEP,
    SUB("pmViewGoto", "__MenuViewGoto"),
    ITEM("pmMenuGoBack", "__MenuGoBack"),
    ITEM("pmMenuGoForward", "__MenuGoForward"),
    SEP,
    ITEM("pmMenuGoHome", "__MenuGoHome"),
    ITEM("pmMenuGoSearch", "__MenuGoSearch"),
    SEP,
    KEYED("pmMenuGoPrevious", "__MenuGoPrevious", "F2"),
    KEYED("pmMenuGoNext", "__MenuGoNext", "F3"),
    END,
    SEP,
    SUB("pmFontSize", "__FontSize"),
    RADIO("pmFontSizeLargest", "__FontLargest"),
    RADIO("pmFontSizeLarge", "__FontLarge"),
    RADIO("pmFontSizeMedium", "__FontMedium"),
    RADIO("pmFontSizeSmaller", "__FontSmaller"),
    RADIO("pmFontSizeSmallest", "__FontSmallest"),
    END,
    SUB("pmMenuViewLanguages", "__MenuViewLanguages"),
    END,
    SEP,
    ITEM("pmViewSource", "__MenuViewSource"),
    CHECK("pmFullScreen", "__MenuViewFullscreen"),
};

// Ends with a separator, so entries appended to the menu later stand apart from the fixed
// commands.
const TMenuItemDef kFavorites[] = {
    ITEM("mnuFavoritesAdd", "__MenuFavoritesAdd"),
    ITEM("mnuFavoritesOrganize", "__MenuFavoritesOrganize"),
    ITEM("miOpenAll", "~~OpenAllFavorites"),
    SEP,
};

// pmAmbixGroups shares its caption key with a row in kFile and one in kMail, so only the names
// tell these items apart. The closing separator sets off entries appended later.
const TMenuItemDef kKeeperGroups[] = {
    KEYED("pmAddToKeeperGroup", "__MenuKeeperGroupsAdd", "F6"),
    KEYED("pmAmbixGroupSaveAs2", "__MenuKeeperGroupsSaveAs", "F7"),
    ITEM("pmAmbixGroupsOrganize2", "__MenuKeeperGroupsOrganize"),
    ITEM("pmAmbixGroups", "__MailSendKeeperGroup"),
    ITEM("pmMenuKeeperGroupsExpand", "__MenuKeeperGroupsExpand"),
    SEP,
};

// A separator belongs to the level it stands in: the one after mnuToolsTranslatorsOrganize comes
// before the END and so closes the translate submenu, not the Tools menu. The check rows under
// pmOptionsLoad are independent of each other, unlike radio rows. mnuToolsMailNews starts empty.
const TMenuItemDef kTools[] = {
    SUB("mnuToolsFavorites", "__MenuToolsFavorites"),
    ITEM("miExportFavorites", "__MenuToolsExport"),
    ITEM("miImportBookmarks", "__MenuToolsImport"),
    ITEM("mnuToolsSynchOffline", "__MenuToolsSynchOffline"),
    END,
    SUB("mnuToolsMailNews", "__MailAndNews"),
    END,
    SUB("pmOptionsLoad", "__MenuOptionsLoad"),
    CHECK("pmOptionsLoadImages", "__MenuOptionsLoadImages"),
    CHECK("pmOptionsLoadVideos", "__MenuOptionsLoadVideos"),
    CHECK("pmOptionsLoadSounds", "__MenuOptionsLoadSounds"),
    CHECK("pmOptionsLoadAnimations", "__MenuOptionsLoadAnimations"),
    END,
    SUB("mnuToolsTranslatePage", "__MenuToolsTranslatePage"),
    ITEM("mnuToolsTranslatorsOrganize", "__TransToolsOrganize"),
    SEP,
    END,
    ITEM("mnuToolsClearAddressHistory", "__MenuToolsClearAddresses"),
    ITEM("pmOptionsQuickSearch", "__MenuOptionsQuickSearch"),
    ITEM("mnuToolsAliases", "__MenuToolsAliases"),
    ITEM("mnuToolsUrlBlocking", "__MenuToolsUrlBlocking"),
    ITEM("mnuToolsPopupKeeper", "__MenuToolsPopupKeeper"),
    ITEM("mnuToolsCleanUp", "__MenuToolsCleanUp"),
    SEP,
    ITEM("mnuToolsCorvane", "__MenuOptionsCorvane"),
    ITEM("mnuToolsInternetOptions", "__MenuOptionsInternetExplorer"),
};

// Captions with "%s" get the zone's name or the rule's choice as the menu opens.
const TMenuItemDef kSecurity[] = {
    {K::Item, "pmSecurityCurrent", "__SecurityCurrentZone", "__SecurityCurrentHint", nullptr},
    SEP,
    ITEM("pmSecurityAddIntra", "__SecurityAdd"),
    ITEM("pmSecurityAddRestricted", "__SecurityAdd"),
    ITEM("pmSecurityAddTrusted", "__SecurityAdd"),
    ITEM("pmSecurityRemove", "__SecurityRemove"),
    SEP,
    SUB("pmSecurityScripting", "__SecurityScripting"),
    RADIO("pmSecurityScriptingAllow", "__SecurityAllow"),
    RADIO("pmSecurityScriptingQuery", "__SecurityQuery"),
    RADIO("pmSecurityScriptingDisallow", "__SecurityDisallow"),
    END,
    SUB("pmSecurityActiveX", "__SecurityActiveX"),
    RADIO("pmSecurityActiveXAllow", "__SecurityAllow"),
    RADIO("pmSecurityActiveXQuery", "__SecurityQuery"),
    RADIO("pmSecurityActiveXDisallow", "__SecurityDisallow"),
    END,
    SUB("pmSecurityCookies", "__SecurityCookies"),
    RADIO("pmSecurityCookiesAllow", "__SecurityAllow"),
    RADIO("pmSecurityCookiesQuery", "__SecurityQuery"),
    RADIO("pmSecurityCookiesDisallow", "__SecurityDisallow"),
    END,
    SUB("pmSecuritySessionCookies", "__SecuritySessionCookies"),
    RADIO("pmSecuritySessionCookiesAllow", "__SecurityAllow"),
    RADIO("pmSecuritySessionCookiesQuery", "__SecurityQuery"),
    RADIO("pmSecuritySessionCookiesDisallow", "__SecurityDisallow"),
    END,
    SEP,
    ITEM("pmSecuritySettings", "__SecuritySettings"),
    ITEM("pmSecurityPrivacy", "__SecurityPrivacy"),
    ITEM("pmSecurityPrivacyReport", "__SecurityPrivacyReport"),
    ITEM("pmSecurityCookiesReport", "__SecurityCookiesReport"),
    ITEM("pmSecurityPrivacyScanner", "__SecurityPrivacyScanner"),
};

// The key on the first row goes to the window as well, so help opens without the menu.
const TMenuItemDef kHelp[] = {
    KEYED("pmHelpTopics", "__MenuHelpTopics", "F1"),
    ITEM("pmHelpSupport", "__MenuHelpSupport"),
    ITEM("pmHelpEmailUpdates", "__MenuHelpEmailUpdates"),
    SEP,
    ITEM("pmHelpAbout", "__MenuHelpAbout"),
};

// The captions are the keys of the pmFileNew submenu in kFile, so one translation serves both. The
// names differ because both menus sit below the same window, where a search by name must find the
// right action.
const TMenuItemDef kNew[] = {
    ITEM("pmNewBlank", "__MenuFileNewBlank"),
    ITEM("pmNewCurrent", "__MenuFileNewCurrent"),
    ITEM("pmNewHome", "__MenuFileNewHome"),
    ITEM("pmNewClipboard", "__MenuFileNewClipboard"),
};

// One fixed command and a separator; entries appended later follow below it.
const TMenuItemDef kSearch[] = {
    ITEM("mnuOrganizeSearchEngines", "__SearchButtonOrganize"),
    SEP,
};

// The last separator sets off entries appended later, while the one before it keeps the news
// command apart from the mail commands.
const TMenuItemDef kMail[] = {
    ITEM("pmMailReadMail", "__MailRead"),
    ITEM("pmMailNewsNewMessage", "__MailNew"),
    ITEM("pmMailNewsSendALink", "__MailSendLink"),
    ITEM("pmMailSendFile", "__MailSendFile"),
    ITEM("pmMailSendKeeperGroup", "__MailSendKeeperGroup"),
    SEP,
    ITEM("pmMailNewsReadNews", "__MailReadNews"),
    SEP,
};

// Has the captions of the pmFontSize submenu in kView but a group of its own: checking a size here
// does not move the mark there, so both must be set when the size changes.
const TMenuItemDef kFont[] = {
    RADIO("pmFontLargest", "__FontLargest"),   RADIO("pmFontLarge", "__FontLarge"),
    RADIO("pmFontMedium", "__FontMedium"),     RADIO("pmFontSmaller", "__FontSmaller"),
    RADIO("pmFontSmallest", "__FontSmallest"),
};

// The check rows are separate switches and can be on together. The last two rows use the caption
// keys of mnuToolsUrlBlocking and mnuToolsPopupKeeper in kTools under names of their own.
const TMenuItemDef kBlocking[] = {
    CHECK("pmBlockingEnableUrlBlocking", "__BlockingUrlBlocking"),
    CHECK("pmBlockingPopupKeeperList", "__BlockingPopupKeeperList"),
    CHECK("pmBlockingPopupKeeperUnrequested", "__BlockingPopupKeeperUnrequested"),
    SEP,
    ITEM("pmBlockingUrlBlocking", "__MenuToolsUrlBlocking"),
    ITEM("pmBlockingPopupKeeper", "__MenuToolsPopupKeeper"),
};

// The hints are spelled out because the derived key of the first row would be "__TabCloseAllHint",
// the one its counterpart in kFile already uses.
const TMenuItemDef kCloseAll[] = {
    {K::Item, "pmCloseAllCloseAll", "__TabCloseAll", "__CloseAllHint", nullptr},
    {K::Item, "pmCloseAllKeepCurrent", "__TabCloseAllKeepCurrent", "__CloseAllCurrentHint",
     nullptr},
    {K::Item, "pmCloseAllShowList", "__TabCloseAllShowList", "__CloseAllListHint", nullptr},
};

// The bar switches repeat those of kView under other names, so an action here and its twin there
// each keep a check mark of their own.
const TMenuItemDef kCustomize[] = {
    CHECK("pmCustomizeAddressBar", "__CustomizeViewAddressBar"),
    CHECK("pmCustomizeToolbar", "__CustomizeViewToolbar"),
    CHECK("pmCustomizeMenuBar", "__CustomizeViewMenubar"),
    CHECK("pmCustomizeLinksBar", "__CustomizeViewLinksBar"),
    CHECK("pmCustomizeGoogleBar", "__MenuViewGoogleBar"),
    CHECK("pmCustomizeRoboFormBar", "__MenuViewRoboFormBar"),
    SEP,
    CHECK("axLockToolbars", "__CustomizeLockToolbars"),
    SEP,
    ITEM("pmCustomizeCustomize", "__CustomizeToolbar"),
    ITEM("pmCustomizeOrganizeLinks", "__CustomizeLinks"),
    ITEM("mnuClearAddr", "__CustomizeClearAddresses"),
};

#undef ITEM
#undef KEYED
#undef CHECK
#undef RADIO
#undef SUB
#undef SEP
#undef END

// A null hint becomes the caption key with "Hint" added: "__FontLarge" gives "__FontLargeHint". A
// hint given in the table is used as it stands, even when empty.
QString hintFor(const TMenuItemDef& def) {
    if (def.hint) return QString::fromLatin1(def.hint);
    return QString::fromLatin1(def.caption) + QStringLiteral("Hint");
}

// Sets keys rather than readable texts; they stay visible if no string loader ever replaces them.
void setDesignTexts(QAction* action, const TMenuItemDef& def) {
    action->setObjectName(QString::fromLatin1(def.name));
    action->setText(QString::fromLatin1(def.caption));
    const QString hint = hintFor(def);
    // A hint of its own (not the caption), so the loader localises it into tool tip and
    // status tip.
    if (!hint.isEmpty()) {
        // A hint that is the caption itself leaves the tool tip to follow the caption.
        if (hint != action->text()) action->setToolTip(hint);
        // Set even when the hint equals the caption, as for mnuFileSendKeeperGroup, because
        // QAction falls back to its text for a missing tool tip but not for a missing status tip.
        action->setStatusTip(hint);
    }
}

// Fills `menu` from `items`, starting at `index`, up to the matching End; returns the index after.
std::size_t fill(QMenu* menu, const TMenuItemDef* items, std::size_t count, std::size_t index,
                 QWidget* shortcutOwner) {
    QActionGroup* group = nullptr;
    while (index < count) {
        // The index moves on before the row is handled, so a recursive call starts at the
        // submenu's first row.
        const TMenuItemDef& def = items[index++];
        // A row of another kind ends the run, and the next Radio row then starts a new group.
        if (def.kind != K::Radio) group = nullptr;
        switch (def.kind) {
            case K::End:
                // In kFile, row 0 opens pmFileNew, rows 1 to 4 are its items and row 5 is the END.
                // The inner call starts at 1 and returns 6, where the outer loop goes on with
                // pmFileNewInstance.
                return index;
            case K::Separator:
                menu->addSeparator();
                break;
            case K::Submenu: {
                auto* sub = new QMenu(menu);
                // The submenu and its menu action get the same name, so a search for either type
                // finds its object.
                sub->setObjectName(QString::fromLatin1(def.name));
                setDesignTexts(sub->menuAction(), def);
                sub->setTitle(sub->menuAction()->text());
                menu->addMenu(sub);
                // The returned index skips all rows the submenu used up; without it they would be
                // added to this menu a second time.
                index = fill(sub, items, count, index, shortcutOwner);
                break;
            }
            case K::Item:
            case K::Check:
            case K::Radio: {
                auto* action = new QAction(menu);
                setDesignTexts(action, def);
                if (def.kind != K::Item) action->setCheckable(true);
                if (def.kind == K::Radio) {
                    // Created with the first radio row of a run and owned by the menu.
                    // QActionGroup is exclusive by default, so checking one item clears the
                    // others.
                    if (!group) group = new QActionGroup(menu);
                    group->addAction(action);
                }
                if (def.shortcut) {
                    action->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut)));
                    // A shortcut needs its action on a widget of the active window. With the
                    // action on the owner as well, the key works while the menu is closed. Without
                    // an owner the action lives in the menu alone.
                    if (shortcutOwner) shortcutOwner->addAction(action);
                }
                menu->addAction(action);
                break;
            }
        }
    }
    // The rows ran out, which is the normal end of a table's top level.
    return index;
}

// Takes the row count from the array's type, so a table can grow without a number to keep in step.
// The window serves as both parent and shortcut owner.
template <std::size_t N>
QMenu* build(QWidget* window, const char* name, const TMenuItemDef (&items)[N]) {
    return BuildMenu(window, QString::fromLatin1(name), items, N, window);
}

// For menus whose entries are all added later. They still get their name and are localised on
// opening like the others.
QMenu* buildEmpty(QWidget* window, const char* name) {
    return BuildMenu(window, QString::fromLatin1(name), nullptr, 0, window);
}

}  // namespace

QMenu* BuildMenu(QWidget* parent, const QString& name, const TMenuItemDef* items, std::size_t count,
                 QWidget* shortcutOwner) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(name);
    // The action is what shows the menu in a menu bar; it carries the menu's name so that it can
    // be looked up too.
    menu->menuAction()->setObjectName(name);
    if (items) fill(menu, items, count, 0, shortcutOwner);
    // Captions and hints come from the language file the first time the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        // The loader is looked up at each opening, so menus can be built before there is one;
        // until then the keys show as captions. Submenus made by fill get no such connection, only
        // the menu built here.
        if (TStringLoader* loader = StringLoader())
            loader->LocalizeMenu(menu, QString::fromLatin1(kMainSection));
    });
    return menu;
}

// Call it once per window: a second call would add another set under the same names, and a search
// by name would find only one of the two.
void BuildMainMenus(QWidget* window) {
    QMenu* file = build(window, "pmFile", kFile);
    // Shown only by the reduced command set of this edition.
    if (auto* changeDms = file->findChild<QAction*>(QStringLiteral("pmChangeDMS")))
        changeDms->setVisible(false);
    build(window, "pmEdit", kEdit);
    build(window, "pmView", kView);
    build(window, "pmFavorites", kFavorites);
    build(window, "pmKeeperGroupsPopup", kKeeperGroups);
    build(window, "pmTools", kTools);
    // Starts without entries although it is one of the menus listed in kMenuBarMenus.
    buildEmpty(window, "pmTabs");
    build(window, "pmSecurity", kSecurity);
    build(window, "pmHelp", kHelp);

    // The menus from here on are not in kMenuBarMenus, but they belong to the window in the same
    // way and go by their object names.
    build(window, "pmNew", kNew);
    buildEmpty(window, "pmNavBack");
    buildEmpty(window, "pmNavForward");
    build(window, "pmSearch", kSearch);
    build(window, "pmMail", kMail);
    build(window, "pmFont", kFont);
    buildEmpty(window, "pmEditDocument");
    build(window, "pmBlocking", kBlocking);
    build(window, "pmCloseAll", kCloseAll);
    build(window, "pmCustomize", kCustomize);
    // This menu and the next start empty, so their entries have to be added before they are shown.
    buildEmpty(window, "pmMenuExtender");
    buildEmpty(window, "pmToolBarExtender");
}

}  // namespace bars
