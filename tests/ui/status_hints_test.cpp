// The status bar's text panel while the user goes through the menu bar's menus: an item's hint
// shows while the item is highlighted and goes with its menu, however the menu closes.

#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <functional>

#include "main_window_fixture.h"
#include "ui/bars/bars.h"
#include "ui/bars/status_bar.h"

namespace {

class StatusHintsTest : public mainwindowtest::MainWindowFixture {};

TEST_F(StatusHintsTest, AMenuItemsHintGoesWithItsMenu) {
    SetHost("dms.example");
    Open();
    TBars* bars = window_->Bars();
    QToolButton* file = bars->FindToolButton(QStringLiteral("tbMenuFile"));
    const auto panelText = [bars] { return bars->StatusBar()->StatusText(TStatusBar::TextPanel); };
    struct Case {
        const char* how;
        std::function<void(QMenu*)> close;
    };
    const Case cases[] = {
        {"Escape", [](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); }},
        // The second item closes the active tab; the home tab stays.
        {"an item chosen",
         [](QMenu* menu) {
             QTest::keyClick(menu, Qt::Key_Down);
             QTest::keyClick(menu, Qt::Key_Return);
         }},
        {"a click on its button", [file](QMenu*) { QTest::mouseClick(file, Qt::LeftButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QString shown;
        testsupport::WhileMenuOpen(file, [&](QMenu* menu) {
            QTest::keyClick(menu, Qt::Key_Down);
            shown = panelText();
            c.close(menu);
            EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 3000));
        });
        EXPECT_FALSE(shown.isEmpty()) << "the highlighted item's hint was shown";
        EXPECT_EQ(panelText().toStdString(), "");
    }
}

}  // namespace
