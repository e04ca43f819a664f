#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QTest>

namespace testsupport {

// Opens the menu that holds `item` and clicks the item, as the user does.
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
