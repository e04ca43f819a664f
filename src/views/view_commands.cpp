#include "views/view_commands.h"

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

#include "browser/browser_texts.h"
#include "core/address_check.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/page_text.h"
#include "core/startup.h"
#include "core/string_loader.h"
#include "platform/shell/recursive_watcher.h"
#include "platform/system/mail.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "views/organize_views_dialog.h"
#include "widgets/commands.h"
#include "widgets/confirm.h"
#include "widgets/image_lists.h"

using browsertexts::GlobalText;
using browsertexts::MainText;
using browsertexts::MenuText;
using browsertexts::Text;

namespace {

// Menu order: letter case ignored, the user's locale deciding the rest.
bool CaptionLess(const QString& a, const QString& b) {
    const int order = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
    return order != 0 ? order < 0 : a < b;
}

// The view files' filter for Qt's file dialogs.
QString ViewFileFilter() {
    return QtFileFilter(MainText("KeeperGroupFilter", "View Files (*.kgp)|*.kgp"));
}

struct MenuEntry {
    QString caption;
    QString path;
};

void SortEntries(QVector<MenuEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const MenuEntry& a, const MenuEntry& b) {
        return CaptionLess(a.caption, b.caption);
    });
}

// The entries of a view that can be opened. A view that holds none, and entries whose address
// is none (a blank in a server name), are told to the user rather than opening nothing or tabs that
// cannot load; a file that could not be read was told already. Script addresses stay for the tabs
// to refuse.
QVector<TKeeperGroupEntry> OpenableEntries(const QString& path) {
    const TKeeperGroup group(path);
    if (group.ReadRefused()) return {};
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        TCVOptions::ReportFailure(
            Text("MAIN", "ViewBroken").arg(shownPath, Text("MAIN", "FileMissing")));
        return {};
    }
    QVector<TKeeperGroupEntry> entries;
    QString firstProblem;
    int leftOut = 0;
    for (const TKeeperGroupEntry& entry : group.Entries()) {
        // An entry without an address is a blank tab.
        const QString problem = IsScriptAddress(entry.address)
                                    ? QString()
                                    : addresscheck::AddressProblem(entry.address);
        if (problem.isEmpty()) {
            entries.append(entry);
            continue;
        }
        if (leftOut++ == 0)
            firstProblem = pagetext::Line(entry.name) + QStringLiteral(": ") + problem;
    }
    if (entries.isEmpty()) {
        TCVOptions::ReportFailure(
            Text("MAIN", "ViewBroken")
                .arg(shownPath, leftOut ? firstProblem : Text("MAIN", "ViewWithoutTabs")));
    } else if (leftOut) {
        TCVOptions::ReportFailure(Text("MAIN", "ViewEntriesLeftOut")
                                      .arg(QString::number(leftOut), shownPath, firstProblem));
    }
    return entries;
}

}  // namespace

// --- Folder items ------------------------------------------------------------------------------

TKeeperGroupMenuItem::TKeeperGroupMenuItem(const QString& folder, QWidget* parent)
    : QMenu(parent), folder_(folder) {
    // View and folder names must never be taken for placeholders of the language file.
    TStringLoader::MarkMenuLocalized(this);
    placeholder_ = addAction(QString());
}

// --- Creation and wiring -----------------------------------------------------------------------

TViewCommands::TViewCommands(const TFeatureContext& context)
    : QObject(context.window->Widget()),
      context_(context),
      window_(context.window->Widget()),
      mailFile_(
          [](const QString& path, const QString& name) { platform::SendDocument(path, name); }) {
    const ImageList pictures = LoadImageList(ImageListId::FavKG);
    folderIcon_ = pictures.Icon(FavImage::Folder);
    viewIcon_ = pictures.Icon(FavImage::View);

    // Any change in the Views tree makes the menu stale; a watcher that cannot start leaves the
    // menu to be rebuilt after the program's own changes only.
    watcher_ = new platform::RecursiveWatcher(this);
    connect(watcher_, &platform::RecursiveWatcher::changed, this,
            &TViewCommands::MarkViewsMenuStale);
    watcher_->Start(GetViewsFolder());

    if (TTabManager* tabs = context_.tabs) {
        connect(tabs, &TTabManager::addToViewRequested, this,
                &TViewCommands::pmTabAddToKeeperGroupClick);
    }
    ConnectCommands();
}

TViewCommands::~TViewCommands() = default;

void TViewCommands::OpenHandedOverView(const QString& path) {
    OpenView(path, context_.window->Settings().KGCloseFirst);
}

void TViewCommands::ConnectCommands() {
    TCommands* commands = context_.commands;
    if (!commands) return;
    const auto bind = [this, commands](const char* name, void (TViewCommands::*slot)()) {
        commands->Bind(name, this, [this, slot] { (this->*slot)(); });
    };
    bind("pmAddToKeeperGroup", &TViewCommands::pmAddToKeeperGroupClick);
    bind("pmAmbixGroupSaveAs2", &TViewCommands::actSaveAsKeeperGroupExecute);
    bind("pmAmbixGroupsOrganize2", &TViewCommands::actOrganizeKeeperGroupsExecute);
    for (const char* name : {"pmAmbixGroups", "mnuFileSendKeeperGroup", "pmMailSendKeeperGroup"})
        bind(name, &TViewCommands::mnuFileSendKeeperGroupClick);

    commands->BindMenu("pmKeeperGroupsPopup", this, [this](QMenu*) { mnuKeeperGroupsClick(); });
}

// --- Opening a view ----------------------------------------------------------------------------

void TViewCommands::KeeperGroupClick(const QString& path) {
    if (!context_.window->CheckLoggedOn()) return;
    OpenView(path, context_.window->Settings().KGCloseFirst);
}

void TViewCommands::OpenView(const QString& path, bool closeFirst) {
    TTabManager* tabs = context_.tabs;
    if (!tabs || viewPending_) return;
    const QVector<TKeeperGroupEntry> entries = OpenableEntries(path);
    if (entries.isEmpty()) return;

    // The view's tabs follow one another at the end of the strip, in the file's order.
    TTabSwitches& switches = tabs->Switches();
    const bool savedOpenNewAtEnd = switches.OpenNewAtEnd;
    switches.OpenNewAtEnd = true;
    viewPending_ = true;
    if (!closeFirst) {
        OpenEntries(path, entries, false, savedOpenNewAtEnd);
        return;
    }
    // The pages may ask whether to leave; the view opens once every tab has had its answer.
    QPointer<TViewCommands> self(this);
    tabs->CloseAllTabs(false, [self, path, entries, savedOpenNewAtEnd](bool) {
        if (self) self->OpenEntries(path, entries, true, savedOpenNewAtEnd);
    });
}

void TViewCommands::OpenEntries(const QString& path, const QVector<TKeeperGroupEntry>& entries,
                                bool closeFirst, bool savedOpenNewAtEnd, qsizetype next) {
    TTabManager* tabs = context_.tabs;
    // A window that is closing takes no more tabs.
    const bool goOn = !context_.window->IsShuttingDown();
    tabs->SetOpeningView(goOn);
    if (goOn && next < entries.size()) {
        const TKeeperGroupEntry& entry = entries[next];
        TBrowserTab* target = next == 0 && closeFirst ? tabs->ActiveTab() : nullptr;
        const QString value = entry.locked ? QStringLiteral("*") + entry.address : entry.address;
        tabs->OpenListedUrl(value, entry.stickyName, target, false);
    }
    if (goOn && next + 1 < entries.size()) {
        // The next tab waits for what the window has to do in between (painting, keys, timers).
        QTimer::singleShot(0, this, [this, path, entries, closeFirst, savedOpenNewAtEnd, next] {
            OpenEntries(path, entries, closeFirst, savedOpenNewAtEnd, next + 1);
        });
        return;
    }
    tabs->SetOpeningView(false);
    tabs->Switches().OpenNewAtEnd = savedOpenNewAtEnd;
    viewPending_ = false;
    emit viewOpened(path);
}

// --- Saving and extending views ----------------------------------------------------------------

bool TViewCommands::ChooseTabs(TFlagTabForm::Mode mode) {
    TTabManager* tabs = context_.tabs;
    tabs->SweepDiscardedTabs();
    for (TBrowserTab* tab : tabs->AllTabs()) {
        if (mode == TFlagTabForm::SaveAsView)
            tab->SetSelectedForSaveAs(false);
        else
            tab->SetSelectedForView(false);
    }
    const TTabListLines lines = tabs->TabListLines();
    if (!TFlagTabForm::HasTabsToOffer(tabs->Count())) {
        TFlagTabForm::ShowNoTabsToAdd(window_);
        return false;
    }
    QPointer<TViewCommands> self(this);
    QPointer<TFlagTabForm> dialog = new TFlagTabForm(window_, mode, lines);
    const int result = dialog->exec();
    if (!self || !dialog) return false;
    const QVector<QPointer<QObject>> selected = dialog->SelectedTabs();
    delete dialog;
    if (result != QDialog::Accepted) return false;
    for (const QPointer<QObject>& object : selected) {
        auto* tab = qobject_cast<TBrowserTab*>(object.data());
        if (!tab) continue;
        if (mode == TFlagTabForm::SaveAsView)
            tab->SetSelectedForSaveAs(true);
        else
            tab->SetSelectedForView(true);
    }
    return true;
}

QString TViewCommands::ChooseViewFile(const char* titleKey) {
    QPointer<QFileDialog> dialog = new QFileDialog(
        window_, browsertexts::PlainCaption(MainText(titleKey, "View")), GetViewsFolder());
    dialog->setObjectName(QString::fromLatin1(kOpenDialogName));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDefaultSuffix(QStringLiteral("kgp"));
    // The same dialog on every desktop, and one that tests can answer.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setNameFilter(ViewFileFilter());
    const int result = dialog->exec();
    if (!dialog) return QString();
    const QStringList files = dialog->selectedFiles();
    delete dialog;
    if (result != QDialog::Accepted || files.isEmpty()) return QString();
    return files.constFirst();
}

void TViewCommands::AddTabTo(TKeeperGroup& group, const TBrowserTab* tab) const {
    const QString name = tab->StickyName().isEmpty() ? tab->TitleText() : tab->StickyName();
    // A view lists its tabs by these names: one line each.
    group.AddTab(pagetext::Line(name), tab->CurrentURL(), tab->Locked());
}

bool TViewCommands::SaveGroup(TKeeperGroup& group) {
    QString error;
    TKeeperGroup::SaveResult result = group.Save(&error);
    if (result == TKeeperGroup::SaveResult::NeedsFileName) {
        QPointer<TViewCommands> self(this);
        const QString path = TfrmKeeperGroup::AskViewFileName(window_);
        if (!self || path.isEmpty()) return false;
        result = group.SaveAs(path, &error) ? TKeeperGroup::SaveResult::Saved
                                            : TKeeperGroup::SaveResult::Failed;
    }
    if (result != TKeeperGroup::SaveResult::Saved) {
        ShowSaveError(group.FileName(), error);
        return false;
    }
    return true;
}

void TViewCommands::ShowSaveError(const QString& path, const QString& reason) {
    // The view file on disk is as it was; the user learns why nothing was written.
    QString text = MainText("KeeperGroupSaveFailed", "The view could not be saved as %1.")
                       .arg(QDir::toNativeSeparators(path).toHtmlEscaped());
    if (!reason.isEmpty()) text += QStringLiteral("<br>") + reason.toHtmlEscaped();
    ShowConfirm(window_, window_->font(), QString::fromLatin1(kProductName), QString(), text,
                GlobalText("OK", "OK"), QString(), QString(), false);
}

void TViewCommands::actSaveAsKeeperGroupExecute() {
    if (!ChooseTabs(TFlagTabForm::SaveAsView)) return;
    TKeeperGroup group;
    for (TBrowserTab* tab : context_.tabs->AllTabs()) {
        if (tab->TabVisible() && tab->SelectedForSaveAs()) AddTabTo(group, tab);
    }
    QPointer<TViewCommands> self(this);
    SaveGroup(group);
    if (self) MarkViewsMenuStale();
}

void TViewCommands::pmAddToKeeperGroupClick() {
    QPointer<TViewCommands> self(this);
    if (ChooseTabs(TFlagTabForm::AddToView)) {
        const QString path = ChooseViewFile("MenuKeeperGroupsAdd");
        if (!self) return;
        if (!path.isEmpty()) {
            TKeeperGroup group(path);
            for (TBrowserTab* tab : context_.tabs->AllTabs()) {
                if (tab->SelectedForView()) AddTabTo(group, tab);
            }
            SaveGroup(group);
        }
    }
    if (self) MarkViewsMenuStale();
}

void TViewCommands::pmTabAddToKeeperGroupClick(TBrowserTab* tab) {
    QPointer<TViewCommands> self(this);
    QPointer<TBrowserTab> target(tab);
    const QString path = ChooseViewFile("MenuKeeperGroupsAdd");
    if (!self) return;
    // The tab may have been closed while the file was being chosen.
    if (!path.isEmpty() && target) {
        TKeeperGroup group(path);
        AddTabTo(group, target);
        SaveGroup(group);
    }
    if (self) MarkViewsMenuStale();
}

// --- Mailing and organising --------------------------------------------------------------------

void TViewCommands::mnuFileSendKeeperGroupClick() {
    const QString path = ChooseViewFile("MailSendKeeperGroup");
    if (path.isEmpty()) return;
    const TKeeperGroup group(path);
    group.SendByMail([this](const QString& file) {
        if (mailFile_) mailFile_(file, QFileInfo(file).fileName());
    });
}

void TViewCommands::actOrganizeKeeperGroupsExecute() {
    const QString path = ChooseViewFile("MenuKeeperGroupsOrganize");
    if (path.isEmpty() || !TKeeperGroup::IsViewFile(path)) return;
    QPointer<TfrmKeeperGroup> dialog = new TfrmKeeperGroup(window_, path);
    dialog->exec();
    delete dialog;
}

// --- The Views menu ----------------------------------------------------------------------------

QMenu* TViewCommands::ViewsMenu() const {
    return window_->findChild<QMenu*>(QStringLiteral("pmKeeperGroupsPopup"));
}

void TViewCommands::mnuKeeperGroupsClick() {
    QMenu* menu = ViewsMenu();
    if (!menu || !viewsMenuStale_) return;
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = kFixedItems; i < items.size(); ++i) {
        QAction* item = items[i];
        menu->removeAction(item);
        // Later: the menu is about to show and may still be handling one of them.
        if (QMenu* folder = item->menu(); folder && folder->parent() == menu)
            folder->deleteLater();
        else if (item->parent() == menu)
            item->deleteLater();
    }
    FillLevel(menu, GetViewsFolder());
    viewsMenuStale_ = false;
    emit viewsMenuRebuilt();
}

void TViewCommands::LoadMe(TKeeperGroupMenuItem* item) {
    if (!item || item->Loaded()) return;
    FillLevel(item, item->Folder());
    if (QAction* placeholder = item->Placeholder()) {
        if (item->actions().size() == 1) {
            placeholder->setText(GlobalText("EmptyFolder", "(Empty)"));
            placeholder->setEnabled(false);
        } else {
            item->removeAction(placeholder);
            placeholder->deleteLater();
        }
    }
    item->SetLoaded();
}

void TViewCommands::FillLevel(QMenu* menu, const QString& folder) {
    const QDir dir(folder);
    // Hidden folders stay out; "system" entries on this platform are sockets and devices, so
    // only real folders are kept of them.
    QVector<MenuEntry> folders;
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (info.isDir()) folders.append({MenuText(info.fileName()), info.absoluteFilePath()});
    }
    SortEntries(folders);
    for (const MenuEntry& entry : folders) {
        auto* item = new TKeeperGroupMenuItem(entry.path, menu);
        item->setTitle(entry.caption);
        item->setIcon(folderIcon_);
        connect(item, &QMenu::aboutToShow, this, [this, item] { LoadMe(item); });
        menu->addMenu(item);
    }

    // The name filter ignores letter case, as view files are recognised by their extension.
    QVector<MenuEntry> views;
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.kgp")}, QDir::Files, QDir::NoSort)) {
        if (!info.isFile()) continue;
        const QString name = info.fileName();
        views.append({MenuText(name.left(std::max<qsizetype>(0, name.size() - 4))),
                      info.absoluteFilePath()});
    }
    SortEntries(views);
    for (const MenuEntry& entry : views) {
        auto* item = new QAction(viewIcon_, entry.caption, menu);
        item->setStatusTip(entry.path);
        item->setToolTip(entry.path);
        item->setData(entry.path);
        const QString path = entry.path;
        connect(item, &QAction::triggered, this, [this, path] { KeeperGroupClick(path); });
        menu->addAction(item);
    }
}
