#pragma once

// What the main-window and tab-management tests share: a window on the stand-in engine with its
// own settings store, language loader, program folder and home.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "browser/keeper_browser.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "platform/engine/scripted_browser.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/app_globals.h"
#include "support/menu_clicks.h"
#include "support/test_env.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"
#include "widgets/confirm.h"

namespace mainwindowtest {

inline platform::ScriptedBrowser* EngineOf(TBrowserTab* tab) {
    return tab ? qobject_cast<platform::ScriptedBrowser*>(tab->Browser()->Engine()) : nullptr;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using testsupport::ClickMenuItem;

// Answers the next confirmation box once it is up: OK or Cancel, with the check box ticked or
// not. Records the box's caption, title and text.
class ConfirmAnswerer : public QObject {
public:
    ConfirmAnswerer(bool accept, bool tick) : accept_(accept), tick_(tick) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<TfrmConfirm*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            timer_.stop();
            ++answered;
            caption = box->windowTitle();
            title = box->lblTitle->text();
            text = box->Mmo->text();
            checkShown = !box->chkConfirm->isHidden();
            if (tick_) box->chkConfirm->setChecked(true);
            (accept_ ? box->cmdOK : box->cmdCancel)->click();
        });
        timer_.start(5);
    }
    int answered = 0;
    QString caption;
    QString title;
    QString text;
    bool checkShown = false;

private:
    bool accept_;
    bool tick_;
    QTimer timer_;
};

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetProgramFolderForTesting(programFolder_.path());
        // Tests that close the window ask for the shutdown question themselves.
        options_->SetBool(TCVBoolOption::ConfirmShutdown, false);
        options_->SetBool(TCVBoolOption::ConfirmCloseAll, false);
    }
    void TearDown() override {
        window_.reset();
        platform::SetProgramFolderForTesting(QString());
    }

    void SetHost(const QString& host) {
        ASSERT_TRUE(WriteFile(programFolder_.filePath("brisk.ini"),
                              "[MAIN]\nHost=" + host.toUtf8() + "\n"));
    }
    // Creates and shows the window; with a stored host its home tab is on the DMS.
    TfrmMain* Open() {
        window_ = std::make_unique<TfrmMain>();
        window_->show();
        return window_.get();
    }
    TTabManager* Tabs() const { return window_->Tabs(); }
    TBrowserTab* Home() const { return window_->Tabs()->HomeTab(); }
    TCVOptions& Options() { return *options_; }
    // The settings store read again from the files (which the test changed itself).
    void ReopenOptions() {
        globals_.ReopenOptions();
        options_ = &globals_.Options();
    }
    // Opens a new tab on the address (after the active tab) and returns it.
    TBrowserTab* OpenTab(const QString& url) {
        Tabs()->OpenAddress(url, true);
        return Tabs()->ActiveTab();
    }
    QStringList Urls() const {
        QStringList urls;
        for (TBrowserTab* tab : Tabs()->AllTabs()) urls << tab->CurrentURL();
        return urls;
    }

    testsupport::ScopedTestHome home_;
    QTemporaryDir programFolder_;
    platform::ScopedEngineCreator engines_{
        [](QObject* parent) { return new platform::ScriptedBrowser(parent); }};
    // A settings store and a language loader of the test's own, installed as the program's.
    testsupport::ScopedAppGlobals globals_;
    TCVOptions* options_ = &globals_.Options();
    TStringLoader& loader_ = globals_.Loader();
    std::unique_ptr<TfrmMain> window_;
};

}  // namespace mainwindowtest
