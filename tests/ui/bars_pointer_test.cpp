// The bars under the pointer and at every size: the close buttons, the logo and the menu bar.

#include "bars_fixture.h"

using barstest::BarsTest;

namespace {

// Where a widget stands on the screen.
QRect GlobalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Moves the pointer, as a person does, and lets the window see it.
void PointAt(const QPoint& global) {
    QCursor::setPos(global);
    QTest::qWait(20);
}

}  // namespace

TEST_F(BarsTest, CloseButtonsAndLogoFitTheRightPanelAtEveryHeight) {
    ShowReduced();
    TTopRightPanel* right = bars_->TopPanel()->RightPanel();
    QToolButton* closeAll = bars_->FindToolButton("tbCloseAll");
    QToolButton* close = bars_->FindToolButton("tbClose");
    const int h = close->sizeHint().height();
    const int logo = bars_->Logo()->sizeHint().height();
    // Beside the logo, side by side under it, one above the other.
    for (const int height : {h, logo + 4 + h, logo + 4 + 2 * h + 6}) {
        SCOPED_TRACE(height);
        right->resize(right->width(), height);
        right->Arrange();
        const QRect panel = right->rect();
        for (QToolButton* button : {closeAll, close}) {
            SCOPED_TRACE(button->objectName().toStdString());
            const QRect inPanel(button->mapTo(right, QPoint(0, 0)), button->size());
            EXPECT_TRUE(panel.contains(inPanel)) << inPanel.x() << "," << inPanel.y() << " "
                                                 << inPanel.width() << "x" << inPanel.height();
            EXPECT_GE(button->width(), button->sizeHint().width());
            EXPECT_TRUE(right->CloseBar()->LiesWithin(button));
        }
        EXPECT_FALSE(QRect(closeAll->mapTo(right, QPoint(0, 0)), closeAll->size())
                         .intersects(QRect(close->mapTo(right, QPoint(0, 0)), close->size())));
        // The logo in the middle of its frame.
        const QRectF frame = right->LogoPanel()->rect();
        const QRectF mark = bars_->Logo()->geometry();
        EXPECT_LE(std::abs(mark.center().x() - frame.center().x()), 0.5);
        EXPECT_LE(std::abs(mark.center().y() - frame.center().y()), 0.5);
    }
}

TEST_F(BarsTest, CloseButtonsStayWholeInsideTheWindowAtAnyWidth) {
    ShowReduced();
    for (const int width : {300, 640, 900, 1280}) {
        SCOPED_TRACE(width);
        window_->resize(width, 500);
        QTRY_COMPARE_WITH_TIMEOUT(window_->width(), width, 5000);
        QApplication::processEvents();
        for (const char* name : {"tbCloseAll", "tbClose"}) {
            SCOPED_TRACE(name);
            QToolButton* button = bars_->FindToolButton(name);
            const QRect inWindow(button->mapTo(window_.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(window_->rect().contains(inWindow));
            EXPECT_TRUE(bars_->TopPanel()->RightPanel()->rect().contains(QRect(
                button->mapTo(bars_->TopPanel()->RightPanel(), QPoint(0, 0)), button->size())));
        }
    }
}

TEST_F(BarsTest, MenuBarButtonLooksAsBeforeOnceItsMenuHasClosed) {
    ShowReduced();
    QToolButton* file = bars_->FindToolButton("tbMenuFile");
    QMenu* menu = bars_->menu("pmFile");
    const QPoint away = window_->mapToGlobal(QPoint(window_->width() / 2, 300));
    PointAt(away);
    const QImage idle = file->grab().toImage();
    PointAt(GlobalRect(file).center());
    QTRY_VERIFY_WITH_TIMEOUT(file->grab().toImage() != idle, 5000);  // raised under the pointer

    QTest::mouseClick(file, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
    PointAt(away);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(file->grab().toImage() == idle, 5000);
    EXPECT_FALSE(file->isDown());
}

TEST_F(BarsTest, PointingAtAnotherMenuBarButtonOpensItsMenu) {
    ShowReduced();
    const std::pair<const char*, const char*> route[] = {
        {"tbMenuEdit", "pmEdit"}, {"tbMenuHelp", "pmHelp"}, {"tbMenuFile", "pmFile"}};
    QTest::mouseClick(bars_->FindToolButton("tbMenuFile"), Qt::LeftButton);
    QMenu* open = bars_->menu("pmFile");
    QTRY_VERIFY_WITH_TIMEOUT(open->isVisible(), 5000);
    for (const auto& [button, menu] : route) {
        SCOPED_TRACE(button);
        PointAt(GlobalRect(bars_->FindToolButton(button)).center());
        QTRY_VERIFY_WITH_TIMEOUT(bars_->menu(menu)->isVisible(), 5000);
        if (open != bars_->menu(menu)) {
            EXPECT_FALSE(open->isVisible());
        }
        EXPECT_TRUE(bars_->FindToolButton(button)->isDown());
        open = bars_->menu(menu);
    }
    // Left and Right move to the neighbouring menus.
    QTest::keyClick(open, Qt::Key_Right);
    QTRY_VERIFY_WITH_TIMEOUT(bars_->menu("pmEdit")->isVisible(), 5000);
    QTest::keyClick(bars_->menu("pmEdit"), Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(bars_->menu("pmFile")->isVisible(), 5000);
    EXPECT_FALSE(bars_->menu("pmEdit")->isVisible());
    // A press on the open menu's own button closes it for good.
    QToolButton* file = bars_->FindToolButton("tbMenuFile");
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      file->mapTo(window_.get(), file->rect().center()));
    QTRY_VERIFY_WITH_TIMEOUT(!bars_->menu("pmFile")->isVisible(), 5000);
    QTest::qWait(50);
    EXPECT_FALSE(bars_->menu("pmFile")->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(BarsTest, TheHintLeavesTheStatusBarWithThePointer) {
    ShowReduced();
    TStatusBar* status = bars_->StatusBar();
    const auto text = [status] { return status->StatusText(TStatusBar::TextPanel); };
    const QPoint away = window_->mapToGlobal(QPoint(window_->width() / 2, 300));
    PointAt(away);

    // A tool button under the pointer, then the pointer elsewhere.
    PointAt(GlobalRect(bars_->FindToolButton("tbStop")).center());
    QTRY_COMPARE_WITH_TIMEOUT(text(), Main("MenuViewStopHint").section('|', 1), 5000);
    PointAt(away);
    QTRY_COMPARE_WITH_TIMEOUT(text(), QString(), 5000);

    // A menu item under the pointer, then the pointer off the menu, then the menu closed.
    QTest::mouseClick(bars_->FindToolButton("tbMenuFile"), Qt::LeftButton);
    QMenu* file = bars_->menu("pmFile");
    QTRY_VERIFY_WITH_TIMEOUT(file->isVisible(), 5000);
    QAction* item = bars_->action("pmFileClose");
    PointAt(file->mapToGlobal(file->actionGeometry(item).center()));
    QTRY_COMPARE_WITH_TIMEOUT(text(), "Closes the active browser tab", 5000);
    PointAt(away);
    QTRY_COMPARE_WITH_TIMEOUT(text(), QString(), 5000);
    PointAt(file->mapToGlobal(file->actionGeometry(item).center()));
    QTRY_COMPARE_WITH_TIMEOUT(text(), "Closes the active browser tab", 5000);
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!file->isVisible(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(text(), QString(), 5000);

    // A menu closed with the pointer still on its button; then the pointer moves off.
    QToolButton* fileButton = bars_->FindToolButton("tbMenuFile");
    PointAt(GlobalRect(fileButton).center());
    QTRY_COMPARE_WITH_TIMEOUT(text(), Main("MenuFileHint").section('|', 1), 5000);
    QTest::mouseClick(fileButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(file->isVisible(), 5000);
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!file->isVisible(), 5000);
    PointAt(away);
    QTRY_COMPARE_WITH_TIMEOUT(text(), QString(), 5000);

    // The page's own status text is not a hint: the pointer leaving a button keeps it.
    PointAt(GlobalRect(bars_->FindToolButton("tbStop")).center());
    QTRY_VERIFY_WITH_TIMEOUT(!text().isEmpty(), 5000);
    bars_->SetStatusText(TStatusBar::TextPanel, "Done");
    PointAt(away);
    QTest::qWait(50);
    EXPECT_EQ(text(), "Done");
}
