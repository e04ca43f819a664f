#pragma once

// Clicking menus as a person does: a button's drop-down is opened by a click on the button (on
// the arrow part of a split button), and items are clicked where the menu shows them. A menu
// runs its own loop while it is open, so what happens inside it runs from a timer.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace testsupport {

// Opens the drop-down menu of `button` by a click and runs `inMenu` on it once it shows; the
// menu is closed afterwards if it is still open. A menu that never shows fails the test.
inline void WhileMenuOpen(QToolButton* button, const std::function<void(QMenu*)>& inMenu) {
    ASSERT_NE(button, nullptr);
    QPointer<QMenu> menu = button->menu();
    ASSERT_FALSE(menu.isNull()) << button->objectName().toStdString();
    bool ran = false;
    int waited = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (menu && menu->isVisible()) {
            poll.stop();
            ran = true;
            inMenu(menu);
            if (menu && menu->isVisible()) menu->close();
        } else if ((waited += 10) > 5000) {
            poll.stop();
        }
    });
    poll.start(10);
    const QPoint at = button->popupMode() == QToolButton::MenuButtonPopup
                          ? QPoint(button->width() - 3, button->height() / 2)
                          : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !poll.isActive(); }, 6000));
    EXPECT_TRUE(ran) << "the menu of " << button->objectName().toStdString() << " did not open";
}

// The item of `menu` named `name` (an action's name, or the name of the submenu it opens).
inline QAction* MenuItemNamed(const QMenu* menu, const QString& name) {
    for (QAction* a : menu->actions())
        if (a->objectName() == name || (a->menu() && a->menu()->objectName() == name)) return a;
    return nullptr;
}

// Clicks an item of an open menu, opening the submenus on the way: `path` names the submenus and
// then the item.
inline void ClickInMenu(QMenu* menu, const QStringList& path) {
    for (int i = 0; i < path.size() && menu; ++i) {
        QAction* item = MenuItemNamed(menu, path[i]);
        ASSERT_NE(item, nullptr) << path[i].toStdString();
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << path[i].toStdString();
        const QPoint at = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, at);
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        if (QMenu* sub = item->menu()) {
            ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }, 3000))
                << "submenu " << path[i].toStdString() << " did not open";
            menu = sub;
        }
    }
}

// Opens the menu that holds `item` (where it stands, without its button) and clicks the item.
inline void ClickMenuItem(QAction* item) {
    ASSERT_NE(item, nullptr);
    QMenu* menu = nullptr;
    for (QObject* holder : item->associatedObjects()) {
        if ((menu = qobject_cast<QMenu*>(holder))) break;
    }
    ASSERT_NE(menu, nullptr) << item->objectName().toStdString();
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QRect place = menu->actionGeometry(item);
    ASSERT_TRUE(place.isValid()) << item->objectName().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, place.center());
}

}  // namespace testsupport
