#pragma once

// What the tests of the bars share: a plain window with the bars, and a settings store and a
// language loader of the test's own.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "core/options.h"
#include "core/string_loader.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/app_globals.h"
#include "support/test_env.h"
#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "ui/bars/cool_bar.h"
#include "ui/bars/status_bar.h"
#include "ui/bars/tool_bar.h"
#include "ui/bars/top_panel.h"
#include "widgets/confirm.h"
#include "widgets/image_lists.h"

namespace barstest {

class BarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QMainWindow>();
        window_->resize(900, 500);
        bars_ = new TBars(window_.get());
    }
    void TearDown() override { window_.reset(); }

    QString Main(const QString& key) const { return loader_.GetText("MAIN", key); }

    // The window as the main window leaves it after creation and first show.
    void ShowReduced(int width = 900) {
        window_->resize(width, 500);
        window_->show();
        bars_->ApplyReducedCommandSet();
        bars_->FirstShow();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Names of a menu's visible items in order, separators as "-".
    static QStringList VisibleItems(const QMenu* menu) {
        QStringList names;
        for (const QAction* item : menu->actions()) {
            if (!item->isVisible()) continue;
            names << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
        }
        return names;
    }

    static void Open(QMenu* menu) { emit menu->aboutToShow(); }

    testsupport::ScopedTestHome home_;
    // A settings store and a language loader of the test's own, installed as the program's.
    testsupport::ScopedAppGlobals globals_;
    TCVOptions* const options_ = &globals_.Options();
    TStringLoader& loader_ = globals_.Loader();
    std::unique_ptr<QMainWindow> window_;
    TBars* bars_ = nullptr;
};

}  // namespace barstest
