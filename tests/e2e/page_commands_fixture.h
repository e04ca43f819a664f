#pragma once

// What the tests of the main window's page commands share: a window on the real engine whose
// home tab shows a small DMS, pages to select, copy, find and print, a chain of pages linked from
// one to the next, and the roads a person takes: keys typed into the page, menu items clicked
// through the menu bar, tool buttons and their drop-downs clicked.

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include "browser/keeper_browser.h"
#include "e2e/window_fixture.h"
#include "platform/engine/browser_engine.h"
#include "support/menu_clicks.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/bars/bars.h"
#include "ui/main_window.h"

// Waits until `cond` holds; a wait in vain fails the test and names the condition.
#define PC_WAIT(cond, ms)                                                       \
    ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, (ms))) \
        << "waited in vain for: " #cond
#define PC_WAIT_EQ(actual, expected, ms)                                       \
    ASSERT_TRUE(QTest::qWaitFor([&] { return (actual) == (expected); }, (ms))) \
        << "waited in vain for: " #actual " == " #expected "; it is "          \
        << ::pagecommandstest::Printed(actual)

namespace pagecommandstest {

inline std::string Printed(const QString& text) {
    return text.toStdString();
}
inline std::string Printed(const QStringList& list) {
    return list.join(QStringLiteral(" | ")).toStdString();
}
template <typename T>
std::string Printed(const T& value) {
    return ::testing::PrintToString(value);
}

// A page whose whole area is a link to `next`.
inline QString LinkedPage(int n, int next) {
    return QStringLiteral(
               "<html><head><title>Page %1</title></head><body style='margin:0'>"
               "<a href='/p%2' style='display:block;position:fixed;left:0;top:0;"
               "width:100%;height:100%'>Page %1, on to page %2</a></body></html>")
        .arg(n)
        .arg(next);
}

class PageCommandsE2eTest : public e2etest::WindowE2eTest {
protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        if (HasFatalFailure()) return;
        server_.serve("/", "<html><head><title>DMS</title></head><body>DMS home</body></html>");
        server_.serve("/selected", R"(<html><head><title>Selected</title></head><body>
            <p id='t'>Alpha bravo charlie</p><p>Delta echo</p><script>
            window.getSelection().selectAllChildren(document.getElementById('t'));
            </script></body></html>)");
        server_.serve("/field", R"(<html><head><title>Field</title></head><body>
            <p>Nothing selected here</p><input id='f' value='field words'><script>
            var f = document.getElementById('f'); f.focus(); f.setSelectionRange(6, 11);
            </script></body></html>)");
        for (int n = 1; n <= 4; ++n)
            server_.serve(QStringLiteral("/p%1").arg(n), LinkedPage(n, n + 1));
    }

    // Opens the window, waits for its DMS home, then shows `path` in the home tab (the tab's
    // history then holds the DMS and the page).
    bool OpenWindowOn(const char* path) {
        window_ = std::make_unique<TfrmMain>();
        window_->show();
        window_->activateWindow();
        if (!QTest::qWaitForWindowExposed(window_.get())) return false;
        TTabManager* tabs = window_->Tabs();
        const auto loaded = [tabs](const QString& url) {
            TBrowserTab* tab = tabs->ActiveTab();
            return tab && tab->CurrentURL() == url && tab->LoadState() == TLoadState::Complete &&
                   !tab->Browser()->Engine()->busy();
        };
        if (!QTest::qWaitFor([&] { return loaded(page("/")); }, 30000)) return false;
        tabs->ActiveTab()->NavigateTab(page(path));
        return QTest::qWaitFor([&] { return loaded(page(path)); }, 30000);
    }

public:
    TBrowserTab* ActiveTab() const { return window_->Tabs()->ActiveTab(); }
    int TabCount() const { return window_->Tabs()->Count(); }
    QString ActiveUrl() const {
        TBrowserTab* tab = ActiveTab();
        return tab ? tab->CurrentURL() : QString();
    }
    QWidget* PageInput() const { return ActiveTab()->Browser()->Engine()->widget()->focusProxy(); }
    QToolButton* ToolButton(const char* name) const {
        return window_->Bars()->FindToolButton(QString::fromLatin1(name));
    }

    // Gives the page the keyboard focus, as a click into it would, and types the key there.
    void TypeIntoPage(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        ActiveTab()->UIActivate();
        QWidget* input = PageInput();
        ASSERT_NE(input, nullptr);
        PC_WAIT(input->hasFocus(), 5000);
        // The keyboard's browser and application keys type no text.
        if (key >= Qt::Key_Back)
            QTest::sendKeyEvent(QTest::Click, input, key, QString(), modifiers);
        else
            QTest::keyClick(input, key, modifiers);
    }

    // Clicks the page (its whole area is a link) until the tab shows `path`. A busy machine may
    // drop a click that arrives before the page takes input, so a click that started no
    // navigation is repeated.
    void FollowLinkTo(const char* path) {
        const QString target = page(path);
        const auto started = [&] { return ActiveUrl() == target || ActiveTab()->IsLoading(); };
        for (int attempt = 0; attempt < 20 && !started(); ++attempt) {
            QWidget* input = PageInput();
            ASSERT_NE(input, nullptr);
            QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
            if (QTest::qWaitFor(started, 1500)) break;
        }
        PC_WAIT(ActiveUrl() == target && ActiveTab()->LoadState() == TLoadState::Complete, 15000);
    }

    static void WhileMenuOpen(QToolButton* button, const std::function<void(QMenu*)>& inMenu) {
        testsupport::WhileMenuOpen(button, inMenu);
    }
    static void ClickInMenu(QMenu* menu, const QStringList& path) {
        testsupport::ClickInMenu(menu, path);
    }

    // Opens the menu of a menu-bar (or tool-bar) button and clicks the item at `path`.
    void ClickMenuItem(const char* button, const QStringList& path) {
        QToolButton* b = ToolButton(button);
        ASSERT_NE(b, nullptr) << button;
        WhileMenuOpen(b, [path](QMenu* menu) { ClickInMenu(menu, path); });
    }

    // Opens a history drop-down, clicks its `n`th item (from 1) and returns the captions.
    QStringList OpenHistoryMenuAndChoose(const char* button, int n) {
        QStringList captions;
        WhileMenuOpen(ToolButton(button), [&](QMenu* menu) {
            const QList<QAction*> items = menu->actions();
            for (QAction* item : items) captions << item->text();
            if (n < 1 || n > items.size()) return;
            const QPoint at = menu->actionGeometry(items[n - 1]).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        });
        return captions;
    }

    // In the print dialog: print to a PDF file at `path`, as the user chooses it there.
    static void PrintToFile(QPrintDialog* dialog, const QString& path) {
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(printers && file);
        // The file printer is the last entry of the printer list.
        printers->setCurrentIndex(printers->count() - 1);
        ASSERT_TRUE(file->isEnabled());
        file->setText(path);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* ok = nullptr;
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                ok = qobject_cast<QPushButton*>(b);
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    }
};

}  // namespace pagecommandstest
