#pragma once

#include <QObject>
#include <QString>

#include "ui/window_services.h"

class QMenu;

// The main window's mail, news and editor commands, and the engine's synchronise command.
//
// Commands are found by their actions' object names, in menus and tool bar alike, and wired once
// each; a rebuilt tool bar gets its new buttons wired.
class TMailCommands : public QObject {
    Q_OBJECT
public:
    explicit TMailCommands(const TFeatureContext& context);

    // "Read Mail" and the Mail button: the default mail client, when there is one.
    void actReadMailExecute();
    // A new, empty message.
    void pmMailNewsNewMessageClick();
    // A new message with the active tab's title as subject and its address as body.
    void pmMailNewsSendALinkClick();
    // The active tab's page saved to a temporary file and attached to a new message.
    void pmMailSendFileClick();
    void pmMailNewsReadNewsClick();
    // The mail menu opens: the first time in a run its mail client items are added and every item
    // is copied into the Tools menu's mail and news submenu.
    void pmMailPopup();
    // Appends an item per installed mail client: caption its name, hint its command, which a
    // click runs.
    void AddMailClientItems(QMenu* menu);
    // The edit menu opens: the first time in a run it lists the installed page editors.
    void pmEditDocumentPopup();
    // Opens the active tab's page in the editor `desktopId`.
    void EditClick(const QString& desktopId);
    // Offline favorites are not kept on this platform: the command does nothing and its item is
    // disabled.
    void actSynchSubscriptionsExecute();

    // Attaches a file to a new message (the view commands mail views with it).
    static void MailFile(const QString& path, const QString& displayName);

    bool MailMenuBuilt() const { return mailMenuBuilt_; }
    bool EditMenuBuilt() const { return editMenuBuilt_; }

signals:
    // An editor was started for a page (argv, program first); for tests and the status bar.
    void editorStarted(const QStringList& command);

private:
    // Binds the window's mail, news and editor commands; called once.
    void ConnectCommands();
    QMenu* Menu(const char* name) const;
    // Starts the editor once the page has a file.
    void StartEditor(const QString& desktopId, const QString& path);

    TFeatureContext context_;
    // The window as a widget.
    QWidget* window_;
    bool mailMenuBuilt_ = false;
    bool editMenuBuilt_ = false;
};
