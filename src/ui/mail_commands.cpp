/*
 * Connects named menu and tool bar actions to mail, news and editor work, most of which is handed
 * to platform helpers. The constructor does the wiring through TCommands; after that, code runs
 * when an action triggers or one of the two bound menus opens. Those menus are filled from the
 * installed programs on first opening, and a flag for each stops a second filling. Commands that
 * need a page ask for the active tab at the time of the click and do nothing without one. A page
 * that must become a file is saved first, and a callback carries on with the path.
 */
#include "ui/mail_commands.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include "browser/browser_texts.h"
#include "browser/keeper_browser.h"
#include "core/string_loader.h"
#include "platform/system/desktop_entries.h"
#include "platform/system/mail.h"
#include "search/text_utils.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "widgets/commands.h"

// The window is the QObject parent, so this object is deleted with it and window_ stays valid for
// as long as commands can arrive.
TMailCommands::TMailCommands(const TFeatureContext& context)
    : QObject(context.window->Widget()), context_(context), window_(context.window->Widget()) {
    ConnectCommands();
}

void TMailCommands::ConnectCommands() {
    TCommands* commands = context_.commands;
    if (!commands) return;
    const auto bind = [this, commands](const char* name, void (TMailCommands::*slot)()) {
        commands->Bind(name, this, [this, slot] { (this->*slot)(); });
    };
    for (const char* name : {"pmMailReadMail", "tbMail"})
        bind(name, &TMailCommands::actReadMailExecute);
    bind("pmMailNewsNewMessage", &TMailCommands::pmMailNewsNewMessageClick);
    for (const char* name : {"pmMailNewsSendALink", "mnuFileSendLink"})
        bind(name, &TMailCommands::pmMailNewsSendALinkClick);
    for (const char* name : {"pmMailSendFile", "mnuFileSendPage"})
        bind(name, &TMailCommands::pmMailSendFileClick);
    bind("pmMailNewsReadNews", &TMailCommands::pmMailNewsReadNewsClick);
    bind("mnuToolsSynchOffline", &TMailCommands::actSynchSubscriptionsExecute);
    // Runs once now and again after each rebind, so an action of this name that was created in
    // between is disabled too. It searches for all matches because several actions may share the
    // name.
    const auto disableSynch = [this] {
        for (QAction* synch :
             window_->findChildren<QAction*>(QStringLiteral("mnuToolsSynchOffline")))
            synch->setEnabled(false);
    };
    disableSynch();
    connect(commands, &TCommands::rebound, this, disableSynch);

    const auto bindMenu = [this, commands](const char* name, void (TMailCommands::*slot)()) {
        commands->BindMenu(name, this, [this, slot](QMenu*) { (this->*slot)(); });
    };
    bindMenu("pmMail", &TMailCommands::pmMailPopup);
    bindMenu("pmEditDocument", &TMailCommands::pmEditDocumentPopup);
}

// Gives null when the window has no menu of that name. The popup methods check this before setting
// their flag, so a later opening tries again.
QMenu* TMailCommands::Menu(const char* name) const {
    return window_->findChild<QMenu*>(QString::fromLatin1(name));
}

void TMailCommands::actReadMailExecute() {
    platform::RunDefaultMailClient();
}

void TMailCommands::pmMailNewsNewMessageClick() {
    platform::OpenMailto(platform::MailtoUrl(QString(), QString()));
}

void TMailCommands::pmMailNewsSendALinkClick() {
    TTabManager* tabs = context_.tabs;
    TBrowserTab* tab = tabs ? tabs->ActiveTab() : nullptr;
    if (!tab || !tab->Browser()) return;
    platform::OpenMailto(
        platform::SendLinkMailtoUrl(tab->Browser()->PageTitle(), tab->Browser()->CurrentURL()));
}

void TMailCommands::pmMailSendFileClick() {
    TTabManager* tabs = context_.tabs;
    TBrowserTab* tab = tabs ? tabs->ActiveTab() : nullptr;
    if (!tab || !tab->Browser()) return;
    // The temporary file stays behind for the mail client, which reads it after we hand it over.
    tab->Browser()->SaveWithBaseHref([](const QString& path) {
        // An empty path means there is no file, so no message is opened. The callback captures
        // nothing and MailFile is static, so it does not depend on this object still being there.
        if (!path.isEmpty()) MailFile(path, QFileInfo(path).fileName());
    });
}

void TMailCommands::pmMailNewsReadNewsClick() {
    platform::RunDefaultNewsClient();
}

void TMailCommands::MailFile(const QString& path, const QString& displayName) {
    platform::SendDocument(path, displayName);
}

void TMailCommands::pmMailPopup() {
    if (mailMenuBuilt_) return;
    QMenu* mail = Menu("pmMail");
    if (!mail) return;
    mailMenuBuilt_ = true;
    AddMailClientItems(mail);
    // The Tools menu shows the same items: the very actions, so captions, hints and commands
    // cannot drift apart.
    if (QMenu* tools = Menu("mnuToolsMailNews")) {
        // Must follow AddMailClientItems, because addActions takes only the actions present at
        // that moment. The mail menu stays the owner of the new items.
        tools->clear();
        tools->addActions(mail->actions());
    }
}

void TMailCommands::AddMailClientItems(QMenu* menu) {
    for (const platform::MailClientItem& client : platform::MailClientItems()) {
        auto* item = new QAction(browsertexts::MenuText(client.caption), menu);
        item->setToolTip(client.command);
        item->setStatusTip(client.command);
        // The lambda needs its own copy: `client` refers into a list that is gone after the loop.
        const QString command = client.command;
        connect(item, &QAction::triggered, this, [command] { platform::RunCommandLine(command); });
        menu->addAction(item);
    }
}

void TMailCommands::pmEditDocumentPopup() {
    if (editMenuBuilt_) return;
    QMenu* edit = Menu("pmEditDocument");
    if (!edit) return;
    editMenuBuilt_ = true;
    // Application names must never be taken for placeholders of the language file.
    TStringLoader::MarkMenuLocalized(edit);
    for (const platform::DesktopApplication& editor : platform::HtmlEditors()) {
        auto* item = new QAction(browsertexts::MenuText(editor.name), edit);
        item->setToolTip(editor.id);
        item->setStatusTip(editor.id);
        item->setData(editor.id);
        const QString id = editor.id;
        connect(item, &QAction::triggered, this, [this, id] { EditClick(id); });
        edit->addAction(item);
    }
}

void TMailCommands::EditClick(const QString& desktopId) {
    TTabManager* tabs = context_.tabs;
    TBrowserTab* tab = tabs ? tabs->ActiveTab() : nullptr;
    if (!tab) return;
    const QString address = tab->CurrentURL();
    if (QFileInfo::exists(address)) {
        StartEditor(desktopId, address);
        return;
    }
    if (address.startsWith(QLatin1String("file:///"))) {
        if (const auto path = search::FileUrlToPath(address)) StartEditor(desktopId, *path);
        return;
    }
    if (!tab->Browser()) return;
    // The save may finish after this object is gone; the guarded pointer is then null and the
    // result is dropped.
    QPointer<TMailCommands> self(this);
    tab->Browser()->SaveToTempFile([self, desktopId](const QString& path) {
        if (self && !path.isEmpty()) self->StartEditor(desktopId, path);
    });
}

void TMailCommands::StartEditor(const QString& desktopId, const QString& path) {
    QStringList command = platform::EditorCommand(desktopId, path);
    if (command.isEmpty()) return;
    // Copied before takeFirst removes the program: from {"edit", "/tmp/a.html"} the process gets
    // "edit" with one argument, while the signal carries both entries. The signal is sent only
    // when the start succeeds.
    const QStringList started = command;
    const QString program = command.takeFirst();
    if (platform::StartProcess(program, command)) emit editorStarted(started);
}

void TMailCommands::actSynchSubscriptionsExecute() {}
