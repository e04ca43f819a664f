/*
 * Fills a menu with one checkable item per language file and records the one the user picks. Each
 * opening rebuilds the menu from the folder, so files added or removed during the run are noticed.
 * A triggered item calls Choose, which stores the file name in chosen_ and in the options and then
 * runs the notice; the next Rebuild reads chosen_ to set the check mark.
 */
#include "ui/bars/language_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QWidget>

#include "core/folders.h"
#include "core/ini_document.h"
#include "core/options.h"
#include "ui/bars/bar_texts.h"
#include "widgets/confirm.h"

namespace bars {

TLanguageMenu::TLanguageMenu(QMenu* menu, QWidget* owner, QObject* parent)
    : QObject(parent), menu_(menu), owner_(owner) {
    notice_ = [](QWidget* window) {
        ShowConfirm(window, window ? window->font() : QFont(), QStringLiteral("Brisklet"),
                    QString(), GlobalText(QStringLiteral("ChangeRestart")),
                    GlobalText(QStringLiteral("OK")), QString(), QString(), false);
    };
    connect(menu_, &QMenu::aboutToShow, this, &TLanguageMenu::Rebuild);
}

void TLanguageMenu::Rebuild() {
    const QList<QAction*> old = menu_->actions();
    for (QAction* action : old) {
        menu_->removeAction(action);
        // Only actions the menu owns are freed; one with another parent is just taken out.
        if (action->parent() == menu_) delete action;
    }
    // Groups are children of the menu too, and without this one more would pile up at each
    // opening.
    for (QActionGroup* group :
         menu_->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly))
        delete group;
    auto* group = new QActionGroup(menu_);
    const QDir folder(GetLanguagesFolder());
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const core::IniDocument ini = core::IniDocument::fromFile(file.absoluteFilePath());
        auto* item =
            new QAction(ini.value(QStringLiteral("INFO"), QStringLiteral("Language")), menu_);
        item->setStatusTip(file.absoluteFilePath());
        item->setCheckable(true);
        item->setChecked(file.fileName() == chosen_);
        group->addAction(item);
        const QString path = file.absoluteFilePath();
        connect(item, &QAction::triggered, this, [this, path] { Choose(path); });
        menu_->addAction(item);
    }
}

void TLanguageMenu::Choose(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return;
    chosen_ = file.fileName();
    // chosen_ is already set, so the check mark follows the choice even without an options object.
    if (TCVOptions* options = AppOptions()) options->SetStr(TCVStrOption::LanguageFile, chosen_);
    if (notice_) notice_(owner_);
}

}  // namespace bars
