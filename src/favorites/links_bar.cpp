/*
 * Mirrors the links folder as a menu, items_, and derives the bar's buttons from the first level
 * of that menu. Refresh rebuilds both; subfolders are read by FillLevel when their menu first
 * opens. Launching is defined once, on the menu items: a button triggers its item, and an entry in
 * the chevron menu clicks its button. Properties on the items carry paths and hints across to the
 * buttons. Renaming, deleting and dropping change the files first and then call Refresh, so the
 * folder remains the source of what is shown.
 */
#include "favorites/links_bar.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include "browser/browser_texts.h"
#include "browser/page_commands.h"
#include "core/folders.h"
#include "core/startup.h"
#include "core/string_loader.h"
#include "favorites/bookmark_html.h"
#include "favorites/favorite_items.h"
#include "favorites/favorites_menu.h"
#include "platform/registry/registry_store.h"
#include "widgets/image_lists.h"

using browsertexts::GlobalText;
using browsertexts::MainText;

namespace {

// The file or folder an item stands for. It is copied to the button, where ButtonPath reads it for
// the context menu.
constexpr const char* kPathProperty = "brisklet.linkPath";
// Caption and target joined by a line break for a file, or just the path for a folder. Its
// presence also marks the items that Refresh turns into buttons.
constexpr const char* kHintProperty = "brisklet.linkHint";
// Set on a submenu once its folder has been read, so that it is read only once.
constexpr const char* kLoadedProperty = "brisklet.linkLoaded";

// A value that is missing from the registry becomes an empty name and so ends as "Links" too.
QString LinksFolderName() {
    const QString name =
        platform::RegistryStore::instance()
            .stringValue(platform::Hive::CurrentUser,
                         QStringLiteral("Software\\Microsoft\\Internet Explorer\\Toolbar"),
                         QStringLiteral("LinksFolderName"))
            .value_or(QString());
    // A name that would lead out of the favorites folder is not taken.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String("..") ||
        name == QLatin1String("."))
        return QStringLiteral("Links");
    return name;
}

// Captions on buttons and menu items: an "&" shows as itself.
QString Shown(const QString& caption) {
    return browsertexts::MenuText(caption);
}

}  // namespace

// The folder is settled once, here; a later change of the registry value does not move a bar that
// already exists. Refresh comes last because it reads folder_ and fills the bar.
TLinksBar::TLinksBar(TFavoritesMenu* favorites, QWidget* parent)
    : TButtonRow(QStringLiteral("tbLinks"), parent), favorites_(favorites) {
    folder_ = WithBackslash(TFavoritesMenu::Folder() + LinksFolderName());
    setAcceptDrops(true);
    extender_ = new QMenu(this);
    extender_->setObjectName(QStringLiteral("pmLinksBarExtender"));
    TStringLoader::MarkMenuLocalized(extender_);
    connect(this, &TButtonRow::contextRequested, this, &TLinksBar::LinksContextPopup);
    Refresh();
}

// The result is empty for a null button and for one without a path, and callers test for that.
QString TLinksBar::ButtonPath(const QToolButton* button) {
    return button ? button->property(kPathProperty).toString() : QString();
}

// Icons are chosen while the items are built, so a change needs a full rebuild; setting the same
// value again costs nothing.
void TLinksBar::SetSystemIcons(bool on) {
    if (systemIcons_ == on) return;
    systemIcons_ = on;
    Refresh();
}

// Brings menu and buttons in line with the folder. It can be called at any time, including after
// the folder has appeared or gone.
void TLinksBar::Refresh() {
    if (!QFileInfo(folder_).isDir()) {
        // The folder went: nothing to show.
        ClearButtons();
        // items_ must be null while the folder is missing, since the next Refresh uses that to
        // decide whether to create the menu.
        delete items_;
        items_ = nullptr;
        return;
    }
    if (!items_) {
        items_ = new QMenu(this);
        items_->setObjectName(QStringLiteral("pmLinksItems"));
        TStringLoader::MarkMenuLocalized(items_);
    }
    items_->clear();
    // Clearing a menu does not delete its submenus, which are child objects of it. Only direct
    // children are deleted here because nested ones go with their parents; listing them too would
    // delete them twice.
    qDeleteAll(items_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    FillLevel(items_, folder_);

    // Painting is held back until the new buttons are in place, so the bar does not flicker.
    setUpdatesEnabled(false);
    ClearButtons();
    for (QAction* item : items_->actions()) {
        // An Open All item has a hint as well and so becomes a button, but it has no path, which
        // leaves that button without a context menu.
        if (item->isSeparator() || item->property(kHintProperty).isNull()) continue;
        auto* button = new QToolButton;
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setText(item->text());
        button->setIcon(item->icon());
        button->setProperty(kPathProperty, item->property(kPathProperty));
        if (QMenu* sub = item->menu()) {
            // The button shows the very submenu that items_ holds, so a folder read through one is
            // filled in the other too.
            button->setMenu(sub);
            button->setPopupMode(QToolButton::InstantPopup);
        } else {
            const QString hint = item->property(kHintProperty).toString();
            // Drops the caption and keeps what follows the first line break: "News\r\ntarget"
            // gives "target" as the tool tip.
            button->setToolTip(hint.section(QStringLiteral("\r\n"), 1));
            connect(button, &QToolButton::clicked, item, &QAction::trigger);
        }
        AddButton(button);
    }
    setUpdatesEnabled(true);

    // Added after the loop above, so that Customize is in the menu but gets no button.
    items_->addSeparator();
    QAction* customize =
        items_->addAction(GlobalText(QStringLiteral("Customize"), QStringLiteral("&Customize...")));
    customize->setObjectName(QStringLiteral("pmLinksCustomize"));
    connect(customize, &QAction::triggered, this, &TLinksBar::pmCustomizeOrganizeLinksClick);
}

// Appends one level of the folder to the menu: Open All if enabled, then subfolders, then files.
// It calls itself for a subfolder when that submenu is first opened, so a deep tree costs nothing
// until it is browsed.
void TLinksBar::FillLevel(QMenu* menu, const QString& folder) {
    const ImageList pictures = LoadImageList(ImageListId::FavKG);
    // Made on first use and kept for later calls, which also serves the levels filled long after
    // this one.
    static QFileIconProvider provider;
    const auto icon = [&](const QFileInfo& info, int picture) {
        return systemIcons_ ? provider.icon(info) : pictures.Icon(picture);
    };
    const QString base = WithBackslash(folder);
    if (favorites_->OpenAll()) {
        QAction* openAll = menu->addAction(
            GlobalText(QStringLiteral("OpenAllFavorites"), QStringLiteral("Open All Favorites")));
        openAll->setProperty(kHintProperty, base);
        // Open All passes the folder with an empty path and its menu; a single favorite below
        // passes its own path and no menu.
        connect(openAll, &QAction::triggered, this, [this, base, menu] {
            favorites_->LaunchLinkMenu(base, QString(), menu, favorites_->LinksNewTab());
        });
        menu->addSeparator();
    }
    const favorites::TFolderLevel level =
        favorites::ReadLevel(folder, favorites::ShortenName, favorites::LinksCaptionOfFile);
    for (const QFileInfo& info : level.folders) {
        const QString path = info.absoluteFilePath();
        auto* sub = new QMenu(menu);
        TStringLoader::MarkMenuLocalized(sub);
        sub->setTitle(Shown(favorites::ShortenName(info.fileName())));
        sub->setIcon(icon(info, FavImage::Folder));
        // Gives the submenu something to hold until its folder is read.
        QAction* placeholder = sub->addAction(QStringLiteral("Place holder"));
        connect(sub, &QMenu::aboutToShow, this, [this, sub, path, placeholder] {
            // A second opening stops here, which also keeps the code below from touching a
            // placeholder that is already deleted. Later changes in the folder appear after
            // Refresh, which makes new submenus.
            if (sub->property(kLoadedProperty).toBool()) return;
            // The new items join the placeholder, so a count of 1 afterwards means that nothing
            // was added. With Open All off, three favorites make four actions, and the placeholder
            // is removed.
            FillLevel(sub, path);
            // The placeholder stays only when nothing else came.
            if (sub->actions().size() > 1) {
                sub->removeAction(placeholder);
                placeholder->deleteLater();
            } else {
                placeholder->setText(
                    GlobalText(QStringLiteral("EmptyFolder"), QStringLiteral("(Empty)")));
                placeholder->setEnabled(false);
            }
            sub->setProperty(kLoadedProperty, true);
        });
        QAction* item = menu->addMenu(sub);
        item->setProperty(kHintProperty, path);
        item->setProperty(kPathProperty, path);
    }
    for (const QFileInfo& info : level.files) {
        const QString path = info.absoluteFilePath();
        const QString caption = favorites::LinksCaptionOfFile(info.fileName());
        // A shortcut shows the target it holds; any other file shows its own path.
        const QString target = favorites::IsShortcut(path) ? favorites::ShortcutTarget(path) : path;
        QAction* item = menu->addAction(icon(info, FavImage::Favorite), Shown(caption));
        // The line break is the separator that Refresh splits on to get the tool tip, so both
        // places must change together.
        const QString hint = caption + QStringLiteral("\r\n") + target;
        item->setProperty(kHintProperty, hint);
        item->setProperty(kPathProperty, path);
        item->setStatusTip(target);
        TFavoritesMenu::SetItemEntry(item, path, hint);
        connect(item, &QAction::triggered, this, [this, hint, path] {
            favorites_->LaunchLinkMenu(hint, path, nullptr, favorites_->LinksNewTab());
        });
    }
}

// Builds the chevron menu anew on each call, because which buttons are cut off depends on the
// bar's current width.
void TLinksBar::pmLinksBarExtenderPopup(const QPoint& globalPos) {
    extender_->clear();
    qDeleteAll(extender_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    for (QToolButton* button : CutOffButtons()) {
        if (QMenu* sub = button->menu()) {
            // The submenu is lent, not handed over: it still belongs to items_, and clearing
            // extender_ later only takes it out of this menu.
            QAction* item = extender_->addMenu(sub);
            item->setText(button->text());
            item->setIcon(button->icon());
        } else {
            QAction* item = extender_->addAction(button->icon(), button->text());
            item->setToolTip(button->toolTip());
            item->setStatusTip(button->toolTip());
            item->setEnabled(button->isEnabled());
            // Goes through the button, whose click triggers the item in items_, so the link is
            // launched the same way as from the bar.
            connect(item, &QAction::triggered, button, &QToolButton::click);
        }
    }
    if (!extender_->isEmpty()) {
        extender_->addSeparator();
        QAction* organize = extender_->addAction(
            MainText(QStringLiteral("CustomizeLinks"), QStringLiteral("&Organize Links...")));
        organize->setObjectName(QStringLiteral("pmLinksBarExtenderOrganize"));
        // Section -1 is the part after the last bar: "Short|Long" gives "Long" for the status tip.
        organize->setStatusTip(
            MainText(QStringLiteral("CustomizeLinksHint"), QString()).section(u'|', -1));
        connect(organize, &QAction::triggered, this, &TLinksBar::pmCustomizeOrganizeLinksClick);
    }
    // Still empty when all buttons fit, and then nothing pops up.
    if (!extender_->isEmpty()) extender_->popup(globalPos);
}

// Creates the folder first, so the command also works while the bar has nothing to show.
void TLinksBar::pmCustomizeOrganizeLinksClick() {
    QDir().mkpath(folder_);
    favorites_->ShellOpenPath(folder_);
}

// A null button means the bar itself was clicked: the menu then concerns the links folder and
// offers neither Rename nor Delete.
void TLinksBar::LinksContextPopup(QToolButton* button, const QPoint& globalPos) {
    const QString path = button ? ButtonPath(button) : folder_;
    if (path.isEmpty()) return;
    // The last menu lives until the next right click, so its actions can finish after it closes.
    // The guarded pointer is null if the menu is already gone, and deleting null does nothing.
    delete context_;
    context_ = new QMenu(this);
    context_->setObjectName(QStringLiteral("pmLinksContext"));
    QMenu* menu = context_;
    QAction* open = menu->addAction(MainText(QStringLiteral("LinksOpen"), QStringLiteral("&Open")));
    open->setObjectName(QStringLiteral("pmLinksOpen"));
    if (button) {
        // Bound to the button, so the connection ends if the button is deleted before Open is
        // chosen.
        connect(open, &QAction::triggered, button, [button] {
            if (button->menu())
                button->showMenu();
            else
                button->click();
        });
        QAction* rename =
            menu->addAction(MainText(QStringLiteral("RenameCaption"), QStringLiteral("Rename")) +
                            QStringLiteral("..."));
        rename->setObjectName(QStringLiteral("pmLinksRename"));
        const QString caption = browsertexts::PlainCaption(button->text());
        connect(rename, &QAction::triggered, this,
                [this, path, caption] { RenameEntry(path, caption); });
        QAction* remove =
            menu->addAction(GlobalText(QStringLiteral("Delete"), QStringLiteral("&Delete")));
        remove->setObjectName(QStringLiteral("pmLinksDelete"));
        connect(remove, &QAction::triggered, this, [this, path] {
            // A refusal leaves the entry as it is.
            if (QFile::moveToTrash(path)) Refresh();
        });
    } else {
        connect(open, &QAction::triggered, this, [this] { pmCustomizeOrganizeLinksClick(); });
    }
    QAction* containing = menu->addAction(
        MainText(QStringLiteral("LinksOpenFolder"), QStringLiteral("Open Containing &Folder")));
    containing->setObjectName(QStringLiteral("pmLinksOpenFolder"));
    // folder_ ends with a separator, and the parent of "/fav/Links/" would come out as
    // "/fav/Links". Cleaning the path first gives "/fav".
    const QString parentFolder = QFileInfo(QDir::cleanPath(path)).absolutePath();
    connect(containing, &QAction::triggered, this,
            [this, parentFolder] { favorites_->ShellOpenPath(parentFolder); });
    menu->popup(globalPos);
}

// Asks for a new name and renames the entry on disk. The bar is rebuilt only when the rename
// succeeds; otherwise nothing changes and no message appears.
void TLinksBar::RenameEntry(const QString& path, const QString& caption) {
    QInputDialog box(window());
    box.setObjectName(QString::fromLatin1(kRenameDialogName));
    box.setWindowTitle(MainText(QStringLiteral("RenameCaption"), QStringLiteral("Rename")));
    box.setLabelText(MainText(QStringLiteral("RenamePrompt"), QStringLiteral("New Name:")));
    box.setTextValue(caption);
    if (box.exec() != QDialog::Accepted) return;
    const QString name = box.textValue().trimmed();
    // A name that leads elsewhere, or names nothing, leaves the entry as it is.
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return;
    const QFileInfo info(path);
    QString target;
    if (info.isDir()) {
        target = info.absolutePath() + u'/' + name;
    } else {
        // The user edits the caption, so the extension is put back from the old file name:
        // "News.url" renamed to "Sport" becomes "Sport.url". The last dot counts, and a name
        // without one gets no extension.
        const qsizetype dot = info.fileName().lastIndexOf(u'.');
        target =
            info.absolutePath() + u'/' + name + (dot < 0 ? QString() : info.fileName().mid(dot));
    }
    // A name already in use is refused, so a rename does not replace another entry. Confirming an
    // unchanged name ends here as well.
    if (QFileInfo::exists(target)) return;
    if (QDir().rename(path, target)) Refresh();
}

// --- Links dropped on the bar ------------------------------------------------------------------

void TLinksBar::dragEnterEvent(QDragEnterEvent* event) {
    // With no links folder there is nowhere to write a shortcut, so the drag is turned away at the
    // edge of the bar.
    if (event->mimeData()->hasUrls() && QFileInfo(folder_).isDir()) event->acceptProposedAction();
}

void TLinksBar::dragMoveEvent(QDragMoveEvent* event) {
    // The folder is not checked again, because moves follow only after the enter event was
    // accepted.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Writes one shortcut file per dropped address, then rebuilds the bar once for the whole drop.
void TLinksBar::dropEvent(QDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls()) return;
    bool added = false;
    const QList<QUrl> urls = data->urls();
    for (const QUrl& url : urls) {
        const QString address = url.toString();
        // Empty and script addresses are passed over without stopping the rest of the drop.
        if (address.isEmpty() || IsScriptAddress(address)) continue;
        // A single link dragged from a page brings its text as its name.
        QString title = urls.size() == 1 && data->hasText() && data->text() != address
                            ? data->text()
                            : url.host() + url.path();
        const QString base = favorites::SafeFileName(title);
        QString path = folder_ + base + QStringLiteral(".url");
        // An existing favorite is kept: a second "News" becomes "News (2).url", a third "News
        // (3).url".
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = folder_ + QStringLiteral("%1 (%2).url").arg(base).arg(n);
        // One successful write is enough to accept the drop and rebuild the bar.
        added |= pagecommands::WriteInternetShortcut(path, address);
    }
    if (added) {
        event->acceptProposedAction();
        Refresh();
    }
}
