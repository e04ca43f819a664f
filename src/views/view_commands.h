#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QIcon>
#include <QVector>

#include "tabs/tab_list_dialogs.h"
#include "views/keeper_group.h"

#include "ui/window_services.h"

class QAction;
class TBrowserTab;

namespace platform {
class RecursiveWatcher;
}

// A folder of the Views menu. It starts with one empty placeholder item, so that it shows as a
// submenu, and is filled from its folder the first time it opens.
class TKeeperGroupMenuItem : public QMenu {
    Q_OBJECT
public:
    TKeeperGroupMenuItem(const QString& folder, QWidget* parent);

    QString Folder() const { return folder_; }
    bool Loaded() const { return loaded_; }
    void SetLoaded() { loaded_ = true; }
    QAction* Placeholder() const { return placeholder_; }

private:
    QString folder_;
    bool loaded_ = false;
    QPointer<QAction> placeholder_;
};

// The main window's view commands: saving tabs as a view, adding tabs to a view, opening a view,
// mailing one, organising one, and the Views menu kept in step with the Views folder.
class TViewCommands : public QObject {
    Q_OBJECT
public:
    // The Views menu's own items before the views: add, save as, organise, send, expand (always
    // hidden) and a separator.
    static constexpr int kFixedItems = 6;
    // Object name of the file dialog that picks an existing view.
    static constexpr const char* kOpenDialogName = "ofnKeeperGroup";

    explicit TViewCommands(const TFeatureContext& context);
    ~TViewCommands() override;

    // Opens every tab of the view file. With `closeFirst` every other tab is closed first (no
    // question) and the first entry goes into the tab that is active then. Nothing happens for a
    // view without entries, or while another view is still being opened.
    void OpenView(const QString& path, bool closeFirst);
    bool IsOpeningView() const { return viewPending_; }
    // A view file another program handed over: opened without the logged-on gate, closing the
    // other tabs first when the window's settings say so.
    void OpenHandedOverView(const QString& path);

    // The Views menu commands.
    void actSaveAsKeeperGroupExecute();
    void pmAddToKeeperGroupClick();
    void pmTabAddToKeeperGroupClick(TBrowserTab* tab);
    void mnuFileSendKeeperGroupClick();
    void actOrganizeKeeperGroupsExecute();
    // A view item of the menu: opens the view once the DMS user is logged on.
    void KeeperGroupClick(const QString& path);

    // The Views menu: rebuilt from the Views folder when it opens and is stale.
    QMenu* ViewsMenu() const;
    void mnuKeeperGroupsClick();
    // Fills a folder item the first time it opens.
    void LoadMe(TKeeperGroupMenuItem* item);
    bool ViewsMenuStale() const { return viewsMenuStale_; }
    void MarkViewsMenuStale() { viewsMenuStale_ = true; }
    platform::RecursiveWatcher* Watcher() const { return watcher_; }

    // Hands a view file to the mail client as an attachment (path, name shown for it); by
    // default the desktop's mail client. Tests put their own in.
    using MailFile = std::function<void(const QString& path, const QString& displayName)>;
    void SetMailFile(MailFile mailFile) { mailFile_ = std::move(mailFile); }

signals:
    // The Views menu was rebuilt from the folder.
    void viewsMenuRebuilt();
    // A view has been opened (all its entries handed to tabs).
    void viewOpened(const QString& path);

private:
    // Binds the window's view items; called once.
    void ConnectCommands();
    // The tab selection list, after sweeping and clearing the marks of `mode`. False when there
    // was nothing to offer or the user cancelled.
    bool ChooseTabs(TFlagTabForm::Mode mode);
    // The view file the user picks in the Views folder; empty when cancelled.
    // The view file to use; the dialog is titled after the command that asks (a [MAIN] key).
    QString ChooseViewFile(const char* titleKey);
    void AddTabTo(TKeeperGroup& group, const TBrowserTab* tab) const;
    // Saves, asking for a file for a new view; a failure is shown and the old file kept.
    bool SaveGroup(TKeeperGroup& group);
    void ShowSaveError(const QString& path, const QString& reason);
    // Opens the view's tabs one per turn of the event loop, so that a large view keeps the
    // window answering while it opens; viewOpened follows the last one.
    void OpenEntries(const QString& path, const QVector<TKeeperGroupEntry>& entries,
                     bool closeFirst, bool savedOpenNewAtEnd, qsizetype next = 0);
    void FillLevel(QMenu* menu, const QString& folder);

    TFeatureContext context_;
    // The window as a widget.
    QWidget* window_;
    platform::RecursiveWatcher* watcher_ = nullptr;
    bool viewsMenuStale_ = true;
    bool viewPending_ = false;
    MailFile mailFile_;
    QIcon folderIcon_;
    QIcon viewIcon_;
};
