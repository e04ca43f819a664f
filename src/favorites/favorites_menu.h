#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

#include "ui/window_services.h"

class QAction;
class TLinksBar;
class TfrmFavorites;

namespace platform {
class RecursiveWatcher;
}

// A folder of the Favorites menu. It holds one placeholder item until it is first opened, so it
// shows as a submenu; opening it fills it from its folder.
class TFavoriteMenuItem : public QMenu {
    Q_OBJECT
public:
    TFavoriteMenuItem(const QString& folderName, const QString& parentFolder, QWidget* parent);

    QString FolderName() const { return folderName_; }
    QString ParentFolder() const { return parentFolder_; }
    QString Path() const;
    bool IsFolder() const { return true; }
    bool Loaded() const { return loaded_; }
    void SetLoaded() { loaded_ = true; }
    QAction* Placeholder() const { return placeholder_; }

private:
    QString folderName_;
    QString parentFolder_;
    bool loaded_ = false;
    QPointer<QAction> placeholder_;
};

// The main window's Favorites menu, kept in step with the favorites folder: rebuilt when the
// window is idle after the folder changed (and at the latest when the menu opens), each folder
// filled when first opened; choosing a favorite opens it; Open All, Organize Favorites, and the
// import and export of bookmarks in the bookmark file format all browsers read and write.
//
// A shortcut's address is only ever opened as an address in a tab, never started as a program
// or run as script in a page.
class TFavoritesMenu : public QObject {
    Q_OBJECT
public:
    // Add to Favorites, Organize Favorites, Open All Favorites and a separator.
    static constexpr int kFixedItems = 4;
    // Object names of the boxes the import and export commands show.
    static constexpr const char* kImportDialogName = "dlgImportBookmarks";
    static constexpr const char* kExportDialogName = "dlgExportFavorites";

    explicit TFavoritesMenu(const TFeatureContext& context);
    ~TFavoritesMenu() override;

    QMenu* Menu() const;
    // The folder the menu shows (the program's favorites folder).
    static QString Folder();

    // "Open All Favorites" items; off at every start, the options switch it.
    void SetOpenAll(bool on);
    bool OpenAll() const { return openAll_; }
    // The shell's icons for the entries instead of the three fixed pictures.
    void SetSystemIcons(bool on);
    bool SystemIcons() const { return systemIcons_; }

    bool UpToDate() const { return upToDate_; }
    // Items per menu column for the screen, at least one.
    int PerColumn() const { return perColumn_; }
    static int PerColumnFor(int screenHeight, int itemHeight);

    // The folder changed, or how the menu looks: rebuilt at the next idle moment.
    void MarkFavoritesStale();
    // Builds the root level again from the folder.
    void RebuildMenu();
    // Fills a folder item the first time it opens.
    void LoadMe(TFavoriteMenuItem* item);
    // Fills one level from `folder`: folders, then favorites, each sorted; with open-all (and
    // not the root) an Open All item and a separator first.
    void FillLevel(QMenu* menu, const QString& folder, bool root);

    // Opens a favorite file as the menu, the links bar and the floating window do: a shortcut's
    // address in a tab, another file with the desktop (a program or a desktop entry is only
    // shown in a tab, never started). Nothing happens unless the DMS user is logged on.
    void OpenFavoriteFile(const QString& path, bool newTab);
    // Opens what an item stands for: `hint` is the target (the part after a CR LF counts), the
    // file it came from is `path` (empty when it is not a file); a folder opens every favorite
    // of `level`.
    void LaunchLinkMenu(const QString& hint, const QString& path, QMenu* level, bool newTab);
    // Opens every favorite of one menu level in tabs.
    void LoadFavsFolder(QMenu* level);

    void actOrganizeFavoritesExecute();
    void miImportBookmarksClick();
    void miExportFavoritesClick();

    // Hands a file to the desktop's default application; tests put their own in.
    using ShellOpen = std::function<bool(const QString& path)>;
    void SetShellOpen(ShellOpen open) { shellOpen_ = std::move(open); }

    // Hands a file or folder to the desktop (through the handler tests may put in).
    bool ShellOpenPath(const QString& path) { return shellOpen_ ? shellOpen_(path) : false; }
    // The window's copy of LinksNewWin.
    bool LinksNewTab() const;

    // The window's copy of FavoritesNewWin.
    bool FavoritesNewTab() const;
    // The floating favorites window, made on first use; none before.
    TfrmFavorites* FavoritesWindow() const;
    // The tool bar's Favorites button: the floating window drops down under it.
    void tbFavoritesClick();

    // The links bar in the window's "Links" band.
    TLinksBar* LinksBar() const { return linksBar_; }

    platform::RecursiveWatcher* Watcher() const { return watcher_; }

    // The item's file and target, as the menu stores them.
    static QString ItemFile(const QAction* item);
    static QString ItemHint(const QAction* item);
    static void SetItemEntry(QAction* item, const QString& file, const QString& hint);

signals:
    void menuRebuilt();
    // Something in the favorites folder changed.
    void favoritesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectCommands();
    void pmFavoritesPopup();
    void OpenTarget(const QString& target, const QString& path, bool newTab);
    QIcon IconFor(const QString& path, bool folder, const QString& iconFile) const;
    void ShowInfo(const QString& objectName, const QString& text);

    TFeatureContext context_;
    // The window as a widget.
    QWidget* window_;
    platform::RecursiveWatcher* watcher_ = nullptr;
    QTimer idle_;
    bool upToDate_ = false;
    bool openAll_ = false;
    bool systemIcons_ = false;
    bool shown_ = false;
    int perColumn_ = 1;
    QIcon favoriteIcon_;
    QIcon folderIcon_;
    ShellOpen shellOpen_;
    TLinksBar* linksBar_ = nullptr;
    QPointer<TfrmFavorites> favoritesWindow_;
};
