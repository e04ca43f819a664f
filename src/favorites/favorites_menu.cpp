/*
 * Fills the Favorites menu from a folder of files and opens what the user picks from it. A change
 * in the folder or in a display setting goes through MarkFavoritesStale, which clears a flag and
 * starts a zero-length timer; the timer, or the opening of the menu if that comes first, runs
 * RebuildMenu. Only the root level is read then, and each subfolder is read by LoadMe when its
 * submenu first opens. Entries carry their file and target as properties, and choosing one leads
 * through OpenFavoriteFile or LaunchLinkMenu to OpenTarget. The links bar and the floating window
 * follow the same folder through the favoritesChanged signal.
 */
#include "favorites/favorites_menu.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

#include "browser/browser_texts.h"
#include "browser/page_commands.h"
#include "core/address_check.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/startup.h"
#include "core/string_loader.h"
#include "favorites/bookmark_html.h"
#include "favorites/favorite_items.h"
#include "favorites/favorites_window.h"
#include "favorites/links_bar.h"
#include "favorites/organize_favorites_dialog.h"
#include "platform/shell/recursive_watcher.h"
#include "platform/system/bounded_file.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_list_dialogs.h"
#include "tabs/tab_manager.h"
#include "ui/bars/status_bar.h"
// After the status bar: its accessor needs the whole type.
#include "ui/bars/bars.h"
#include "ui/bars/cool_bar.h"
#include "widgets/commands.h"
#include "widgets/image_lists.h"

using browsertexts::GlobalText;
using browsertexts::MainText;

namespace {

// Dynamic properties on the menu's actions: the file an entry came from, the target it stands for
// (an address or a path), and a mark on the Open All items that lets LoadFavsFolder pass over
// them.
constexpr const char* kFileProperty = "brisklet.favoriteFile";
constexpr const char* kHintProperty = "brisklet.favoriteHint";
constexpr const char* kOpenAllProperty = "brisklet.favoritesOpenAll";
// The tool bar's Favorites button.
constexpr int kFavoritesButton = 8;

// What an item's hint names: the text after the first CR LF when there is one.
QString TargetOfHint(const QString& hint) {
    const qsizetype crlf = hint.indexOf(QStringLiteral("\r\n"));
    return crlf < 0 ? hint : hint.mid(crlf + 2);
}

// A program or a desktop entry: shown, never started, whatever the desktop would do with it.
bool MayRunSomething(const QFileInfo& info) {
    // The desktop suffix is tested apart from the execute permission, so an entry without that
    // permission counts too, in any letter case.
    return info.isExecutable() ||
           info.suffix().compare(QStringLiteral("desktop"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// --- Folder items ------------------------------------------------------------------------------

TFavoriteMenuItem::TFavoriteMenuItem(const QString& folderName, const QString& parentFolder,
                                     QWidget* parent)
    : QMenu(parent), folderName_(folderName), parentFolder_(parentFolder) {
    // Folder names must never be taken for placeholders of the language file.
    TStringLoader::MarkMenuLocalized(this);
    // FillLevel inserts everything in front of this action. LoadMe then deletes it or turns it
    // into the "(Empty)" line; the guarded pointer becomes null after a deletion.
    placeholder_ = addAction(QStringLiteral("Place holder"));
}

QString TFavoriteMenuItem::Path() const {
    return WithBackslash(parentFolder_) + folderName_;
}

// --- Creation ----------------------------------------------------------------------------------

TFavoritesMenu::TFavoritesMenu(const TFeatureContext& context)
    : QObject(context.window->Widget()),
      context_(context),
      window_(context.window->Widget()),
      shellOpen_([](const QString& path) {
          return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }) {
    const ImageList pictures = LoadImageList(ImageListId::FavKG);
    favoriteIcon_ = pictures.Icon(FavImage::Favorite);
    folderIcon_ = pictures.Icon(FavImage::Folder);
    watcher_ = new platform::RecursiveWatcher(this);
    connect(watcher_, &platform::RecursiveWatcher::changed, this,
            &TFavoritesMenu::MarkFavoritesStale);
    // With interval 0 the timer fires once the events already waiting are handled. Starting it
    // again while it runs only restarts it, so a burst of folder changes ends in one rebuild.
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (!upToDate_) RebuildMenu();
    });
    if (QMenu* menu = Menu()) {
        // The fixed items take their texts now, so no favorite's name is ever taken for a key
        // of the language file.
        if (TStringLoader* loader = StringLoader())
            loader->LocalizeMenu(menu, QStringLiteral("MAIN"));
        connect(menu, &QMenu::aboutToShow, this, &TFavoritesMenu::pmFavoritesPopup);
        // The open menu offers Add to Favorites only away from the home tab; once it closes
        // the item is left enabled, so Ctrl+D keeps working on whatever tab is active later.
        connect(menu, &QMenu::aboutToHide, this, [menu] {
            for (QAction* item : menu->actions())
                if (item->objectName() == QLatin1String("mnuFavoritesAdd")) item->setEnabled(true);
        });
        for (QAction* item : menu->actions()) {
            // openAll_ starts as false, so the item stays hidden until a RebuildMenu finds the
            // option switched on.
            if (item->objectName() == QLatin1String("miOpenAll")) item->setVisible(false);
        }
    }
    if (TBars* bars = context_.bars) {
        // Without a "Links" band no links bar is made and linksBar_ stays null, which its users
        // have to check.
        if (TCoolBand* band = bars->FindBand(QStringLiteral("Links"))) {
            linksBar_ = new TLinksBar(this, band);
            band->SetControl(linksBar_);
            // The bar follows its folder.
            connect(this, &TFavoritesMenu::favoritesChanged, linksBar_, &TLinksBar::Refresh);
            connect(linksBar_, &TButtonRow::contentChanged, bars, &TBars::UpdateBandWidths);
            connect(bars, &TBars::linksChevronRequested, linksBar_,
                    &TLinksBar::pmLinksBarExtenderPopup);
            connect(bars, &TBars::organizeLinksClicked, linksBar_,
                    &TLinksBar::pmCustomizeOrganizeLinksClick);
            // Signals sent while the bar was being constructed came before the connection to
            // contentChanged, so the widths are worked out once here.
            bars->UpdateBandWidths();
        }
        connect(bars, &TBars::toolButtonClicked, this, [this](int id) {
            if (id == kFavoritesButton) tbFavoritesClick();
        });
    }
    // The first idle moment after the window is first shown builds the menu.
    window_->installEventFilter(this);
    ConnectCommands();
}

TFavoritesMenu::~TFavoritesMenu() {
    // The watcher is a child object, deleted only in the QObject destructor after this class's own
    // members are gone. Stopping it here ends the watching while they still exist.
    watcher_->Stop();
}

// Watches the main window without consuming anything: the base class result is returned, so the
// window still handles each event itself.
bool TFavoritesMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show && !shown_) {
        // Set at the first Show and never cleared. Until then MarkFavoritesStale only clears the
        // flag and starts no timer, so start-up is not held up by reading the folder.
        shown_ = true;
        if (!upToDate_) idle_.start();
    }
    // A click back into the main window hides the floating window, and the page takes the
    // keyboard.
    if (watched == window_ && event->type() == QEvent::WindowActivate && favoritesWindow_ &&
        favoritesWindow_->isVisible()) {
        favoritesWindow_->hide();
        if (TBars* bars = context_.bars) {
            // Both buttons are released because hiding the window from here does not involve a
            // click on either of them.
            for (const char* name : {"tbFavorites", "tbMenuFavorites"})
                if (QToolButton* b = bars->FindToolButton(QString::fromLatin1(name)))
                    b->setDown(false);
        }
        if (TBrowserTab* tab = context_.tabs->ActiveTab()) tab->setFocus();
    }
    return QObject::eventFilter(watched, event);
}

void TFavoritesMenu::ConnectCommands() {
    TCommands* commands = context_.commands;
    // Without a command table nothing is bound; the menu itself is still built and its favorites
    // still open.
    if (!commands) return;
    const auto bind = [this, commands](const char* name, std::function<void()> run) {
        commands->Bind(name, this, std::move(run));
    };
    bind("mnuFavoritesOrganize", [this] { actOrganizeFavoritesExecute(); });
    bind("miOpenAll", [this] {
        // RebuildMenu stores the folder in this item's status tip. Passed on with an empty path,
        // it makes LaunchLinkMenu see a folder and open the favorites of the root level.
        const QAction* item = window_->findChild<QAction*>(QStringLiteral("miOpenAll"));
        LaunchLinkMenu(item ? item->statusTip() : Folder(), QString(), Menu(), LinksNewTab());
    });
    bind("miImportBookmarks", [this] { miImportBookmarksClick(); });
    bind("miExportFavorites", [this] { miExportFavoritesClick(); });
}

// Looked up by object name on each call and null when the window has no such menu, so callers must
// be ready for null.
QMenu* TFavoritesMenu::Menu() const {
    return window_->findChild<QMenu*>(QStringLiteral("pmFavorites"));
}

QString TFavoritesMenu::Folder() {
    return GetFavoritesFolder();
}

void TFavoritesMenu::SetOpenAll(bool on) {
    // An unchanged value returns early and so costs no rebuild. A new one needs all levels made
    // again, because the option decides which items each submenu starts with.
    if (openAll_ == on) return;
    openAll_ = on;
    MarkFavoritesStale();
}

void TFavoritesMenu::SetSystemIcons(bool on) {
    if (systemIcons_ == on) return;
    systemIcons_ = on;
    // The bar gets the setting before MarkFavoritesStale emits favoritesChanged, to which its
    // Refresh is connected; the other order would refresh it with the old setting.
    if (linksBar_) linksBar_->SetSystemIcons(on);
    MarkFavoritesStale();
}

bool TFavoritesMenu::FavoritesNewTab() const {
    return context_.window->Settings().FavoritesNewWin;
}

TfrmFavorites* TFavoritesMenu::FavoritesWindow() const {
    return favoritesWindow_;
}

void TFavoritesMenu::tbFavoritesClick() {
    // The pointer is guarded: if the window has been destroyed, the next click makes and connects
    // a new one. CBAutoExpand is read only at that moment.
    if (!favoritesWindow_) {
        favoritesWindow_ =
            new TfrmFavorites(this, window_, context_.window->Settings().CBAutoExpand);
        connect(this, &TFavoritesMenu::favoritesChanged, favoritesWindow_, &TfrmFavorites::Refresh);
    }
    TBars* bars = context_.bars;
    QToolButton* button = bars ? bars->FindToolButton(QStringLiteral("tbFavorites")) : nullptr;
    // Global position of the button's lower left corner; without the button, the window's own
    // upper left corner is used.
    const QPoint at = button ? button->mapToGlobal(button->rect().bottomLeft())
                             : window_->mapToGlobal(QPoint(0, 0));
    favoritesWindow_->ShowAt(at);
}

bool TFavoritesMenu::LinksNewTab() const {
    return context_.window->Settings().LinksNewWin;
}

int TFavoritesMenu::PerColumnFor(int screenHeight, int itemHeight) {
    // A screen fewer than seven items high still gets one item per column.
    if (itemHeight <= 0) return 1;
    // Whole items that fit, less six: 1080 / 24 is 45, giving 39. With 120 / 24 the result would
    // be -1 and is raised to 1, as it is for the height 0 that RebuildMenu passes when there is no
    // screen.
    return std::max(1, screenHeight / itemHeight - 6);
}

// --- Keeping the menu current ------------------------------------------------------------------

void TFavoritesMenu::MarkFavoritesStale() {
    // Cleared before the timer starts, since the timer's handler rebuilds only while this is
    // false.
    upToDate_ = false;
    if (shown_) idle_.start();
    emit favoritesChanged();
}

void TFavoritesMenu::pmFavoritesPopup() {
    // aboutToShow comes before the menu is displayed, so a change still waiting for the idle timer
    // already shows in this opening.
    if (!upToDate_) RebuildMenu();
}

void TFavoritesMenu::RebuildMenu() {
    QMenu* menu = Menu();
    if (!menu) return;
    // A rebuild started by opening the menu makes the pending one needless.
    idle_.stop();
    const QString folder = Folder();
    // Errors while watching are left: the menu is still built.
    // Started once: it follows the whole tree by itself, and starting it again reads the tree.
    if (!watcher_->IsRunning() || watcher_->Folder() != QDir(folder).absolutePath())
        watcher_->Start(folder);

    for (QAction* item : menu->actions()) {
        if (item->objectName() != QLatin1String("miOpenAll")) continue;
        item->setVisible(openAll_);
        // The miOpenAll command reads the folder back from here, so it must be set on each rebuild
        // in case the favorites folder is now another one.
        item->setStatusTip(folder);
    }
    // A copy of the list, so removing actions does not shift the indexes. The loop relies on
    // exactly kFixedItems fixed items standing first: with 4 of them and 3 favorites it removes
    // indexes 4 to 6.
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = kFixedItems; i < items.size(); ++i) {
        QAction* item = items[i];
        // The action leaves the menu at once, while its object is deleted only back in the event
        // loop. For a folder the submenu is deleted, because it owns its action and its whole
        // loaded level. The parent tests leave alone whatever this menu does not own.
        menu->removeAction(item);
        // Later: the menu may be about to show and still handling one of them.
        if (QMenu* sub = item->menu(); sub && sub->parent() == menu)
            sub->deleteLater();
        else if (item->parent() == menu)
            item->deleteLater();
    }

    const QScreen* screen =
        window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    const int itemHeight = menu->fontMetrics().height() +
                           2 * menu->style()->pixelMetric(QStyle::PM_MenuVMargin, nullptr, menu);
    perColumn_ = PerColumnFor(screen ? screen->geometry().height() : 0, itemHeight);

    FillLevel(menu, folder, true);
    // Set only after the level is filled and before menuRebuilt, so receivers of the signal see a
    // current menu. The early return above leaves it false.
    upToDate_ = true;
    emit menuRebuilt();
}

void TFavoritesMenu::LoadMe(TFavoriteMenuItem* item) {
    // A loaded level is not read again on later openings. Changes on disk reach it because
    // RebuildMenu replaces the folder items with new, unloaded ones.
    if (!item || item->Loaded()) return;
    FillLevel(item, item->Path(), false);
    if (QAction* placeholder = item->Placeholder()) {
        // Items present even in an empty folder: the placeholder alone, or with open-all also the
        // Open All item and its separator. With open-all and two favorites there are 5 actions,
        // not 3, so the placeholder goes.
        const qsizetype own = openAll_ ? 3 : 1;
        if (item->actions().size() == own) {
            placeholder->setText(
                GlobalText(QStringLiteral("EmptyFolder"), QStringLiteral("(Empty)")));
            // Disabled, so the line can be seen but not chosen.
            placeholder->setEnabled(false);
        } else {
            item->removeAction(placeholder);
            placeholder->deleteLater();
        }
    }
    item->SetLoaded();
}

QIcon TFavoritesMenu::IconFor(const QString& path, bool folder, const QString& iconFile) const {
    // System icons take precedence over everything else, including a picture the shortcut names;
    // iconFile is then ignored.
    if (systemIcons_) {
        static QFileIconProvider provider;
        return provider.icon(QFileInfo(path));
    }
    if (folder) return folderIcon_;
    // A shortcut that names a picture of its own shows it.
    if (!iconFile.isEmpty()) {
        const QIcon own(iconFile);
        // An icon made from a file name is not null even when the file cannot be decoded. The list
        // of sizes shows whether there is a picture; if not, the fixed one is used.
        if (!own.isNull() && !own.availableSizes().isEmpty()) return own;
    }
    return favoriteIcon_;
}

void TFavoritesMenu::FillLevel(QMenu* menu, const QString& folder, bool root) {
    const favorites::TFolderLevel level =
        favorites::ReadLevel(folder, favorites::MenuCaptionOfFolder, favorites::MenuCaptionOfFile);
    // Folders come first, then the favorites; the placeholder of a folder item stays last.
    QAction* before =
        root ? nullptr : (menu->actions().isEmpty() ? nullptr : menu->actions().first());
    // The root has its own Open All among the fixed items, so only submenus get one here. LoadMe's
    // count of 3 depends on exactly these two additions.
    if (!root && openAll_) {
        auto* openAll = new QAction(
            GlobalText(QStringLiteral("OpenAllFavorites"), QStringLiteral("Open All Favorites")),
            menu);
        openAll->setObjectName(QStringLiteral("miFavoritesOpenAll"));
        // Keeps LoadFavsFolder from treating this item as one of the favorites it opens.
        openAll->setProperty(kOpenAllProperty, true);
        openAll->setStatusTip(folder);
        openAll->setProperty(kHintProperty, folder);
        // The empty path is what lets LaunchLinkMenu recognise a folder. The item belongs to the
        // menu it captures and is deleted with it, so the pointer stays valid.
        connect(openAll, &QAction::triggered, this,
                [this, folder, menu] { LaunchLinkMenu(folder, QString(), menu, LinksNewTab()); });
        menu->insertAction(before, openAll);
        menu->insertSeparator(before);
    }
    for (const QFileInfo& info : level.folders) {
        // Only the name is used here; the subfolder's contents are not read until aboutToShow
        // calls LoadMe. Inserting each item before the same action keeps the sorted order, and a
        // null action appends at the end.
        auto* item = new TFavoriteMenuItem(info.fileName(), folder, menu);
        item->setTitle(favorites::MenuCaptionOfFolder(info.fileName()));
        item->setIcon(IconFor(info.absoluteFilePath(), true, QString()));
        item->setObjectName(QStringLiteral("miFavoriteFolder"));
        item->menuAction()->setProperty(kHintProperty, info.absoluteFilePath());
        connect(item, &QMenu::aboutToShow, this, [this, item] { LoadMe(item); });
        menu->insertMenu(before, item);
    }
    for (const QFileInfo& info : level.files) {
        const QString path = info.absoluteFilePath();
        // One read gives both address and picture. A file that is no shortcut is its own target. A
        // damaged shortcut has an empty address but still gets an item, and choosing it reports
        // the problem.
        const favorites::TShortcut shortcut = favorites::IsShortcut(path)
                                                  ? favorites::ReadShortcutFile(path)
                                                  : favorites::TShortcut{path, QString()};
        const QString& hint = shortcut.url;
        auto* item = new QAction(IconFor(path, false, shortcut.iconFile),
                                 favorites::MenuCaptionOfFile(info.fileName()), menu);
        item->setObjectName(QStringLiteral("miFavorite"));
        item->setStatusTip(hint);
        item->setProperty(kFileProperty, path);
        item->setProperty(kHintProperty, hint);
        // Only the path is captured. The shortcut and the new-tab setting are read again at the
        // click, so an address edited since the menu was built opens in its new form.
        connect(item, &QAction::triggered, this, [this, path] {
            OpenFavoriteFile(path, context_.window->Settings().FavoritesNewWin);
        });
        menu->insertAction(before, item);
    }
}

QString TFavoritesMenu::ItemFile(const QAction* item) {
    // A null item and an item without the property both give an empty string, which LoadFavsFolder
    // takes to mean "not a favorite".
    return item ? item->property(kFileProperty).toString() : QString();
}

void TFavoritesMenu::SetItemEntry(QAction* item, const QString& file, const QString& hint) {
    item->setProperty(kFileProperty, file);
    item->setProperty(kHintProperty, hint);
}

QString TFavoritesMenu::ItemHint(const QAction* item) {
    return item ? item->property(kHintProperty).toString() : QString();
}

// --- Opening -----------------------------------------------------------------------------------

void TFavoritesMenu::OpenTarget(const QString& target, const QString& path, bool newTab) {
    // The path decides first: a file that is not a shortcut is opened itself and target is
    // ignored. Only for a shortcut, or with no path at all, is target treated as an address.
    const QFileInfo file(path);
    if (!path.isEmpty() && !favorites::IsShortcut(path)) {
        // A favorite that is a file of its own.
        if (!file.isFile()) return;
        // These files go to a tab as a file address instead of to the desktop's default
        // application, which could start them.
        if (MayRunSomething(file))
            context_.tabs->OpenAddress(QUrl::fromLocalFile(file.absoluteFilePath()).toString(),
                                       newTab);
        else
            shellOpen_(file.absoluteFilePath());
        return;
    }
    // A shortcut's address: an address, whatever it names; script never runs in a page.
    if (!target.isEmpty() && RefuseScriptAddress(window_, target)) return;
    // A damaged shortcut, or one whose address is none, says so instead of doing nothing.
    const QString problem = target.isEmpty() && !path.isEmpty()
                                ? favorites::ShortcutProblem(path)
                                : addresscheck::AddressProblem(target);
    // An empty target never goes to a tab, even if no problem text was found. The message names
    // the shortcut's file, or the address itself when no file is known.
    if (target.isEmpty() || !problem.isEmpty()) {
        if (!problem.isEmpty())
            TCVOptions::ReportFailure(
                Text("MAIN", "FavoriteBroken")
                    .arg(QDir::toNativeSeparators(path.isEmpty() ? target : path), problem));
        return;
    }
    context_.tabs->OpenAddress(target, newTab);
}

void TFavoritesMenu::OpenFavoriteFile(const QString& path, bool newTab) {
    if (!context_.window->CheckLoggedOn()) return;
    // An unreadable shortcut gives an empty target here; OpenTarget then uses the path to find out
    // why.
    const QString target = favorites::IsShortcut(path) ? favorites::ShortcutTarget(path) : path;
    OpenTarget(target, path, newTab);
}

void TFavoritesMenu::LaunchLinkMenu(const QString& hint, const QString& path, QMenu* level,
                                    bool newTab) {
    // Neither LoadFavsFolder nor OpenTarget checks the logon, so it is done here ahead of both.
    if (!context_.window->CheckLoggedOn()) return;
    const QString target = TargetOfHint(hint);
    // A folder counts only when no file is given. newTab has no effect in that case, since
    // LoadFavsFolder chooses the tabs itself.
    if (path.isEmpty() && QFileInfo(target).isDir()) {
        LoadFavsFolder(level);
        return;
    }
    OpenTarget(target, path, newTab);
}

void TFavoritesMenu::LoadFavsFolder(QMenu* level) {
    if (!level) return;
    TTabManager* tabs = context_.tabs;
    bool first = true;
    for (QAction* item : level->actions()) {
        // Submenus are passed over, so only this level opens and not the folders beneath it.
        if (item->isSeparator() || item->menu() || item->property(kOpenAllProperty).toBool())
            continue;
        const QString path = ItemFile(item);
        // Passes over items that stand for no file, such as Add to Favorites or the "(Empty)"
        // line.
        if (path.isEmpty()) continue;
        if (!favorites::IsShortcut(path)) {
            OpenTarget(path, path, true);
            continue;
        }
        // Uses the address stored when the level was filled, without reading the file again.
        const QString target = TargetOfHint(ItemHint(item));
        // Unlike a single click, a shortcut without an address is skipped with no message. It
        // leaves first set, so the next shortcut may still take the blank tab.
        if (target.isEmpty() || RefuseScriptAddress(window_, target)) continue;
        TBrowserTab* tab = nullptr;
        // Only the first shortcut may take over the active tab, and only if that is blank and not
        // loading. With three shortcuts and such a tab, one opens in it and two go through
        // NewOrReuseTab.
        if (first) {
            TBrowserTab* active = tabs->ActiveTab();
            if (active && active->CurrentURL() == QLatin1String("about:blank") &&
                !active->IsLoading())
                tab = active;
        }
        if (!tab) tab = tabs->NewOrReuseTab();
        if (tab) tab->OpenInTab(target);
        first = false;
    }
}

// --- Organising, import and export -------------------------------------------------------------

void TFavoritesMenu::actOrganizeFavoritesExecute() {
    TOrganizeFavoritesDialog dialog(window_, Folder());
    dialog.setFont(window_->font());
    dialog.exec();
    // Done however the dialog was closed, so its changes show without waiting for the watcher.
    MarkFavoritesStale();
}

void TFavoritesMenu::ShowInfo(const QString& objectName, const QString& text) {
    QMessageBox box(QMessageBox::Information, QString::fromLatin1(kProductName), text,
                    QMessageBox::Ok, window_);
    box.setObjectName(objectName);
    box.exec();
}

void TFavoritesMenu::miImportBookmarksClick() {
    QFileDialog dialog(window_,
                       browsertexts::PlainCaption(MainText(QStringLiteral("MenuToolsImport"),
                                                           QStringLiteral("Import Bookmarks"))));
    dialog.setObjectName(QString::fromLatin1(kImportDialogName));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::DontResolveSymlinks);
    dialog.setNameFilter(
        QtFileFilter(MainText(QStringLiteral("BookmarksFilter"),
                              QStringLiteral("Bookmark Files (*.html *.htm)|*.html;*.htm"))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    QByteArray bytes;
    const platform::FileReadResult read =
        platform::ReadRegularFile(path, platform::kMaxListFileBytes, bytes);
    if (!read.ok()) {
        // Only a refused file gets a message; after any other read failure the command just ends.
        if (read.refused()) TCVOptions::ReportRefusedFile(path, read.reason);
        return;
    }
    const favorites::TBookmarkNode tree = favorites::ParseBookmarkHtml(bytes);
    // Checked before anything is imported, so a file without bookmarks leaves the favorites folder
    // as it was.
    if (tree.children.isEmpty()) {
        ShowInfo(QStringLiteral("dlgImportResult"),
                 MainText(QStringLiteral("ImportBookmarksNone"),
                          QStringLiteral("No bookmarks were found in %1."))
                     .arg(path));
        return;
    }
    const favorites::TImportResult result = favorites::ImportBookmarkTree(tree, Folder());
    // Comes before the message box, whose own event loop lets the idle timer rebuild the menu
    // while the box is still open.
    MarkFavoritesStale();
    ShowInfo(QStringLiteral("dlgImportResult"),
             MainText(QStringLiteral("ImportBookmarksDone"),
                      QStringLiteral("%1 favorites in %2 folders were imported from %3; %4 "
                                     "bookmarks that were not web addresses were left out."))
                 .arg(result.links)
                 .arg(result.folders)
                 .arg(path)
                 .arg(result.refused));
}

void TFavoritesMenu::miExportFavoritesClick() {
    QFileDialog dialog(window_,
                       browsertexts::PlainCaption(MainText(QStringLiteral("MenuToolsExport"),
                                                           QStringLiteral("Export Favorites"))));
    dialog.setObjectName(QString::fromLatin1(kExportDialogName));
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "mine" is saved as "mine.html".
    dialog.setDefaultSuffix(QStringLiteral("html"));
    dialog.setNameFilter(
        QtFileFilter(MainText(QStringLiteral("BookmarksFilter"),
                              QStringLiteral("Bookmark Files (*.html *.htm)|*.html;*.htm"))));
    dialog.selectFile(QStringLiteral("bookmarks.html"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    // The whole tree is read and turned into text in memory before the chosen file is written.
    const QByteArray html = favorites::WriteBookmarkHtml(favorites::ReadFavoritesTree(Folder()),
                                                         QStringLiteral("Bookmarks"));
    QString error;
    if (pagecommands::WriteFileWhole(path, html, &error)) {
        ShowInfo(QStringLiteral("dlgExportResult"),
                 MainText(QStringLiteral("ExportFavoritesDone"),
                          QStringLiteral("Your favorites were exported to %1."))
                     .arg(path));
    } else {
        // Path and error go into one arg call, which fills both placeholders in a single pass; a
        // "%2" within the path is therefore not replaced by the error text.
        ShowInfo(QStringLiteral("dlgExportResult"),
                 MainText(QStringLiteral("ExportFavoritesFailed"),
                          QStringLiteral("The favorites could not be exported to %1 (%2)."))
                     .arg(path, error));
    }
}
