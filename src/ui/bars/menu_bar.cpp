#include "ui/bars/menu_bar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "core/string_loader.h"
#include "ui/bars/bar_texts.h"
#include "ui/bars/button_row.h"

namespace bars {

const TMenuButtonDef kMenuButtons[9] = {
    {"tbMenuFile", "__MenuFile", "pmFile"},
    {"tbMenuEdit", "__MenuEdit", "pmEdit"},
    {"tbMenuView", "__MenuView", "pmView"},
    {"tbMenuFavorites", "__MenuFavorites", "pmFavorites"},
    {"tbMenuKeeperGroups", "__MenuKeeperGroups", "pmKeeperGroupsPopup"},
    {"tbMenuTools", "__MenuTools", "pmTools"},
    {"tbMenuTabs", "__MenuTabs", "pmTabs"},
    {"tbMenuSecurity", "__MenuSecurity", "pmSecurity"},
    {"tbMenuHelp", "__MenuHelp", "pmHelp"},
};

namespace {
constexpr int kMenuButtonHeight = 21;
// The menus the chevron lends, by their buttons.
const char* const kLendingButtons[] = {"tbMenuFile",         "tbMenuEdit",  "tbMenuView",
                                       "tbMenuKeeperGroups", "tbMenuTools", "tbMenuHelp"};
// Menus whose items are made as they open; the chevron lets them make those items first.
const char* const kDynamicMenus[] = {"pmSecurity", "pmKeeperGroupsPopup", "pmTools"};
}  // namespace

TButtonRow* MakeMenuBar(const std::function<QMenu*(const QString&)>& findMenu) {
    auto* bar = new TButtonRow(QStringLiteral("tbMenu"));
    bar->SetButtonHeight(kMenuButtonHeight);
    for (const TMenuButtonDef& def : kMenuButtons) {
        auto* button = new QToolButton();
        button->setObjectName(QString::fromLatin1(def.name));
        button->setText(QString::fromLatin1(def.caption));
        const QString hint = QString::fromLatin1(def.caption) + QStringLiteral("Hint");
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(findMenu(QString::fromLatin1(def.menu)));
        // Only the menu opens: no drop-down arrow beside the caption.
        button->setStyleSheet(
            QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        bar->AddButton(button);
    }
    return bar;
}

TMenuBarChevron::TMenuBarChevron(TButtonRow* menuBar, QMenu* chevronMenu, QObject* parent)
    : QObject(parent), menuBar_(menuBar), chevronMenu_(chevronMenu) {
    // Every menu of the menu bar takes its items back before it shows.
    for (QToolButton* button : menuBar_->Buttons()) {
        if (QMenu* menu = button->menu())
            connect(menu, &QMenu::aboutToShow, this, &TMenuBarChevron::ReturnLentItems);
    }
}

void TMenuBarChevron::ReturnLentItems() {
    if (loans_.isEmpty() && chevronMenu_->isEmpty()) return;
    for (const Loan& loan : loans_) {
        if (!loan.holder || !loan.owner) continue;
        const QList<QAction*> items = loan.holder->actions();
        for (QAction* item : items) {
            loan.holder->removeAction(item);
            loan.owner->addAction(item);
        }
    }
    chevronMenu_->clear();
    for (const Loan& loan : loans_)
        if (loan.holder) loan.holder->deleteLater();
    loans_.clear();
}

void TMenuBarChevron::Build() {
    for (const char* name : kDynamicMenus) {
        for (QToolButton* button : menuBar_->Buttons()) {
            QMenu* menu = button->menu();
            if (menu && menu->objectName() == QLatin1String(name)) emit menu->aboutToShow();
        }
    }
    ReturnLentItems();
    for (const char* name : kLendingButtons) {
        QToolButton* button = menuBar_->FindButton(QString::fromLatin1(name));
        QMenu* owner = button ? button->menu() : nullptr;
        if (!owner) continue;
        // Items that never opened in their own menu still carry design-time captions.
        if (TStringLoader* loader = StringLoader())
            loader->LocalizeMenu(owner, QString::fromLatin1(kMainSection));
        auto* holder = new QMenu(chevronMenu_);
        holder->setTitle(button->text());
        holder->menuAction()->setToolTip(button->toolTip());
        holder->menuAction()->setStatusTip(button->statusTip());
        const bool tools = button->objectName() == QLatin1String("tbMenuTools");
        const QList<QAction*> items = owner->actions();
        for (QAction* item : items) {
            owner->removeAction(item);
            if (tools) item->setIcon(QIcon());
            holder->addAction(item);
        }
        chevronMenu_->addMenu(holder);
        holder->menuAction()->setVisible(!menuBar_->LiesWithin(button));
        loans_.append(Loan{holder, owner});
    }
}

}  // namespace bars
