#include "ui/bars/menu_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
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
        auto* button = new TMenuBarButton();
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

TMenuBarButton::TMenuBarButton(QWidget* parent) : QToolButton(parent) {}

bool TMenuBarButton::MenuOpen() const {
    return openMenu_ && openMenu_->isVisible();
}

bool TMenuBarButton::PointerOver() const {
    return isVisible() && isEnabled() && rect().contains(mapFromGlobal(QCursor::pos()));
}

bool TMenuBarButton::Raised() const {
    return MenuOpen() || isDown() || PointerOver();
}

void TMenuBarButton::initStyleOption(QStyleOptionToolButton* option) const {
    QToolButton::initStyleOption(option);
    // The hover flag of a button stays set when a menu took the pointer away from it; the
    // button is raised only while the pointer is really over it.
    if (!PointerOver()) option->state &= ~QStyle::State_MouseOver;
    if (MenuOpen()) option->state |= QStyle::State_Sunken;
}

QList<TMenuBarButton*> TMenuBarButton::Siblings() const {
    QList<TMenuBarButton*> list;
    auto* row = qobject_cast<TButtonRow*>(parentWidget());
    if (!row) return list;
    for (QToolButton* button : row->Buttons()) {
        auto* sibling = qobject_cast<TMenuBarButton*>(button);
        if (sibling && sibling->isVisible() && sibling->isEnabled() && sibling->menu())
            list.append(sibling);
    }
    return list;
}

TMenuBarButton* TMenuBarButton::SiblingAt(const QPoint& globalPos) const {
    for (TMenuBarButton* sibling : Siblings()) {
        const QRect area(sibling->mapToGlobal(QPoint(0, 0)), sibling->size());
        // Only the part of the button the bar shows counts.
        const QRect shown(sibling->parentWidget()->mapToGlobal(QPoint(0, 0)),
                          sibling->parentWidget()->size());
        if (area.intersected(shown).contains(globalPos)) return sibling;
    }
    return nullptr;
}

void TMenuBarButton::OpenMenu(bool selectFirst) {
    QMenu* popup = menu();
    if (!popup || !isEnabled()) return;
    for (TMenuBarButton* sibling : Siblings()) {
        if (sibling != this && sibling->MenuOpen()) sibling->openMenu_->hide();
    }
    if (MenuOpen()) return;
    openMenu_ = popup;
    // A screen reader names the open menu after its button.
    QString title = text();
    title.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
    popup->setWindowTitle(title);
    popup->installEventFilter(this);
    connect(popup, &QMenu::aboutToHide, this, &TMenuBarButton::MenuClosed, Qt::UniqueConnection);
    setDown(true);
    popup->popup(mapToGlobal(QPoint(0, height())));
    if (selectFirst) {
        // As the Down key does: the first item is highlighted, and a submenu there stays shut
        // until Right opens it (so Left and Right still move between the bar's menus).
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(popup, &down);
    }
}

void TMenuBarButton::MenuClosed() {
    if (openMenu_) {
        openMenu_->removeEventFilter(this);
        disconnect(openMenu_, &QMenu::aboutToHide, this, &TMenuBarButton::MenuClosed);
    }
    openMenu_ = nullptr;
    setDown(false);
    update();
}

bool TMenuBarButton::event(QEvent* event) {
    // The Alt key of the caption opens the menu as the keyboard does in a menu bar.
    if (event->type() == QEvent::Shortcut && menu()) {
        OpenMenu(true);
        return true;
    }
    return QToolButton::event(event);
}

void TMenuBarButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && menu()) {
        // A press on the button of the open menu closes it.
        if (MenuOpen())
            openMenu_->hide();
        else
            OpenMenu(false);
        event->accept();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void TMenuBarButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && menu()) {
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

bool TMenuBarButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != openMenu_) return QToolButton::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseMove: {
            // The open menu has the pointer; pointing at another button of the bar opens its menu.
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            TMenuBarButton* other = SiblingAt(global);
            if (other && other != this) {
                other->OpenMenu(false);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            // A press on this button closes the menu and does not open it again.
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (SiblingAt(global) == this) openMenu_->setAttribute(Qt::WA_NoMouseReplay);
            break;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const QAction* active = openMenu_->activeAction();
            const bool intoSubmenu = key == Qt::Key_Right && active && active->menu();
            if ((key == Qt::Key_Left || key == Qt::Key_Right) && !intoSubmenu) {
                const QList<TMenuBarButton*> row = Siblings();
                const qsizetype here = row.indexOf(this);
                if (here >= 0 && row.size() > 1) {
                    const qsizetype step = key == Qt::Key_Right ? 1 : row.size() - 1;
                    row[(here + step) % row.size()]->OpenMenu(true);
                    return true;
                }
            }
            break;
        }
        default:
            break;
    }
    return QToolButton::eventFilter(watched, event);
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
