/*
 * Gives each test a real TKeeperBrowser on a ScriptedBrowser, so a test can make the engine act
 * through Engine() and look for the dialogs that follow with FindTopLevel. The engine creator is a
 * member and thus in place before the constructor body makes the browser. The destructor clears
 * what would reach the next test: open dialogs and the browser's static settings.
 */
#pragma once

// What the tests of the page browser share: a browser on the stand-in engine beside a text field,
// in a window of its own, and the dialogs it leaves.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>

#include "browser/keeper_browser.h"
#include "browser/page_dialogs.h"
#include "browser/script_error_reporter.h"
#include "core/string_loader.h"
#include "platform/engine/scripted_browser.h"
#include "support/app_globals.h"
#include "support/test_env.h"

namespace keeperbrowsertest {

using platform::ScriptedBrowser;

// Returns the first visible match or null. Hidden widgets are passed over, so a closed dialog that
// still exists counts as gone; an empty name matches any.
template <typename T>
inline T* FindTopLevel(const QString& objectName = QString()) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* found = qobject_cast<T*>(widget);
        if (found && found->isVisible() &&
            (objectName.isEmpty() || found->objectName() == objectName))
            return found;
    }
    return nullptr;
}

inline void CloseTopLevelDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog*>(widget) && widget->isVisible()) widget->close();
    }
}

class KeeperBrowserTest : public ::testing::Test {
protected:
    KeeperBrowserTest() : creator_([](QObject* parent) { return new ScriptedBrowser(parent); }) {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        field_ = new QLineEdit(window_.get());
        layout->addWidget(field_);
        browser_ = new TKeeperBrowser(window_.get());
        layout->addWidget(browser_);
        window_->resize(400, 300);
    }
    ~KeeperBrowserTest() override {
        CloseTopLevelDialogs();
        // Frees the browser and its engine while creator_ and strings_ still exist, as members go
        // only after this body.
        window_.reset();
        TKeeperBrowser::SetSuppressScriptErrors(false);
        TKeeperBrowser::SetUseFlatBrowserBorder(false);
        TKeeperBrowser::SetEngineOptionsHandler({});
    }

    // The unchecked cast holds because creator_ makes nothing but ScriptedBrowser engines.
    ScriptedBrowser* Engine() const { return static_cast<ScriptedBrowser*>(browser_->Engine()); }

    void Visit(int first, int last) {
        for (int n = first; n <= last; ++n) browser_->NavigateTo(Page(n));
    }
    static QString Page(int n) { return QStringLiteral("http://dms.test/page%1.html").arg(n); }

    platform::ScopedEngineCreator creator_;
    testsupport::ScopedStringLoader strings_;
    std::unique_ptr<QWidget> window_;
    // Owned by window_ as child widgets, like browser_, so neither may be deleted here.
    QLineEdit* field_ = nullptr;
    TKeeperBrowser* browser_ = nullptr;
};

}  // namespace keeperbrowsertest
