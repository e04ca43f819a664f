#pragma once

// Items of the menus whose menu-bar buttons the reduced command set hides (Tools), reached as a
// person reaches them: the window narrowed until the menu bar shows its chevron, the chevron
// clicked, the hidden menu opened from the chevron's list, the item clicked. The window gets
// its width back afterwards.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include "ui/bars/bars.h"
#include "ui/bars/cool_bar.h"
#include "ui/main_window.h"

namespace testsupport {

inline void ClickHiddenMenuItem(TfrmMain* window, const char* name) {
    ASSERT_NE(window, nullptr);
    QAction* item = window->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(item, nullptr) << name;
    const QSize size = window->size();
    window->resize(160, size.height());
    TCoolBand* menuBand = window->Bars()->FindBand(QStringLiteral("Menu"));
    ASSERT_NE(menuBand, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuBand->ChevronVisible(); }, 5000))
        << "the menu bar shows no chevron";
    QMenu* chevron = window->Bars()->menu(QStringLiteral("pmMenuExtender"));
    QTest::mouseClick(menuBand->ChevronButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chevron->isVisible(); }, 5000))
        << "the chevron menu did not open";
    QAction* holder = nullptr;
    for (QAction* a : chevron->actions())
        if (a->menu() && a->menu()->actions().contains(item)) holder = a;
    ASSERT_TRUE(holder && holder->isVisible()) << "the chevron lists no menu holding " << name;
    const QPoint holderAt = chevron->actionGeometry(holder).center();
    QTest::mouseMove(chevron, holderAt);
    QTest::mouseClick(chevron, Qt::LeftButton, {}, holderAt);
    QMenu* menu = holder->menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000))
        << "the menu holding " << name << " did not open";
    ASSERT_TRUE(item->isVisible() && item->isEnabled()) << name;
    const QPoint itemAt = menu->actionGeometry(item).center();
    QTest::mouseMove(menu, itemAt);
    QTest::mouseClick(menu, Qt::LeftButton, {}, itemAt);
    window->resize(size);
}

}  // namespace testsupport
