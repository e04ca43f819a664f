#pragma once

// What the end-to-end tests of the main window share: a fresh home and settings store, the
// language loader, and a program folder whose brisk.ini names a DMS served on 127.0.0.1. Each
// test serves its own DMS home page ("/") and creates the window itself.

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "core/options.h"
#include "core/string_loader.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/app_globals.h"
#include "support/fixture_server.h"
#include "support/test_env.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"

namespace e2etest {

class WindowE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        options_->SetBool(TCVBoolOption::ConfirmShutdown, false);
        platform::SetProgramFolderForTesting(programFolder_.path());
        // The DMS's log-off page logs the user off.
        server_.serve("/logoff", R"(<html><head><title>Bye</title></head><body><script>
              window.external.userloggedoff();
            </script></body></html>)");
        ASSERT_TRUE(programFolder_.isValid());
        ASSERT_TRUE(testsupport::WriteFile(programFolder_.filePath("brisk.ini"),
                                           "[MAIN]\nHost=" + host().toUtf8() + "\n"));
    }
    void TearDown() override {
        window_.reset();
        platform::SetProgramFolderForTesting(QString());
    }

    // The DMS host as brisk.ini names it, and the address of one of its pages.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.port()); }
    QString page(const char* path) const {
        return QStringLiteral("http://") + host() + QString::fromLatin1(path);
    }
    // The same server under another name: a site that is not the DMS.
    QString foreign(const QString& path) const {
        return QStringLiteral("http://localhost:%1%2").arg(server_.port()).arg(path);
    }
    // Makes and shows the window, and waits until its home tab has shown the DMS.
    TTabManager* OpenWindowOnDms() {
        window_ = std::make_unique<TfrmMain>();
        window_->resize(900, 700);
        window_->show();
        TTabManager* tabs = window_->Tabs();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                tabs->HomeTab() && tabs->HomeTab()->LoadState() == TLoadState::Complete, 30000);
        }();
        EXPECT_TRUE(tabs->HomeTab() && tabs->HomeTab()->LoadState() == TLoadState::Complete);
        return tabs;
    }

    testsupport::ScopedTestHome home_;
    QTemporaryDir programFolder_;
    testsupport::FixtureServer server_;
    // A settings store and a language loader of the test's own, installed as the program's.
    testsupport::ScopedAppGlobals globals_;
    TCVOptions* const options_ = &globals_.Options();
    TStringLoader& loader_ = globals_.Loader();
    std::unique_ptr<TfrmMain> window_;
};

}  // namespace e2etest
