#pragma once

// What the end-to-end tests of the main window share: a fresh home and settings store, the
// language loader, and a program folder whose brisk.ini names a DMS served on 127.0.0.1. Each
// test serves its own DMS home page ("/") and creates the window itself.

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "core/options.h"
#include "core/string_loader.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/fixture_server.h"
#include "support/test_env.h"
#include "ui/main_window.h"

namespace e2etest {

class WindowE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RegistryStore::resetInstance();
        options_ = std::make_unique<TCVOptions>();
        SetAppOptions(options_.get());
        SetStringLoader(&loader_);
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
        SetStringLoader(nullptr);
        SetAppOptions(nullptr);
        options_.reset();
        platform::RegistryStore::resetInstance();
    }

    // The DMS host as brisk.ini names it, and the address of one of its pages.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.port()); }
    QString page(const char* path) const {
        return QStringLiteral("http://") + host() + QString::fromLatin1(path);
    }

    testsupport::ScopedTestHome home_;
    QTemporaryDir programFolder_;
    testsupport::FixtureServer server_;
    std::unique_ptr<TCVOptions> options_;
    TStringLoader loader_;
    std::unique_ptr<TfrmMain> window_;
};

}  // namespace e2etest
