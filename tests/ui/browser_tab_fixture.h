#pragma once

// What the tests of a browser tab share: tabs on the stand-in engine in a strip of their own, a
// fake host and a language loader of the test's own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QInputDialog>
#include <QLineEdit>
#include <QNetworkDiskCache>
#include <QNetworkProxy>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "browser/keeper_browser.h"
#include "core/string_loader.h"
#include "core/url_cache.h"
#include "platform/engine/scripted_browser.h"
#include "support/app_globals.h"
#include "support/fake_tab_host.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"

namespace browsertabtest {

using platform::ScriptedBrowser;

constexpr int kDefaultIcon = testsupport::FakeTabHost::kDefaultIcon;

inline ScriptedBrowser* EngineOf(TBrowserTab* tab) {
    return qobject_cast<ScriptedBrowser*>(tab->Browser()->Engine());
}

using FakeHost = testsupport::FakeTabHost;

class BrowserTabTest : public ::testing::Test {
protected:
    BrowserTabTest() : creator_([](QObject* parent) { return new ScriptedBrowser(parent); }) {
        window_ = std::make_unique<QWidget>();
        strip_ = new TCVPageControl(window_.get());
        host_ = std::make_unique<FakeHost>(strip_, window_.get());
        platform::BrowserEngine::setExternalCallPolicy([](const QUrl&) { return true; });
    }
    ~BrowserTabTest() override {
        platform::BrowserEngine::setExternalCallPolicy({});
        window_.reset();
    }

    // A visible tab that has loaded `url`.
    TBrowserTab* LoadedTab(const QString& url) {
        TBrowserTab* tab = host_->NewTab(false);
        tab->NavigateTab(url);
        return tab;
    }
    // The caption as set (the strip pads the active one to make room for a bold face).
    QString CaptionOf(TBrowserTab* tab) const {
        return strip_->Caption(tab->PageIndex()).trimmed();
    }
    QString HintOf(TBrowserTab* tab) const { return strip_->Hint(tab->PageIndex()); }
    QString Global(const char* key) const { return loader_.GetGlobalText(QLatin1String(key)); }

    platform::ScopedEngineCreator creator_;
    // A language loader of the test's own, installed as the program's while the test runs.
    testsupport::ScopedStringLoader strings_;
    TStringLoader& loader_ = strings_.Loader();
    std::unique_ptr<QWidget> window_;
    TCVPageControl* strip_ = nullptr;
    std::unique_ptr<FakeHost> host_;
};

}  // namespace browsertabtest
