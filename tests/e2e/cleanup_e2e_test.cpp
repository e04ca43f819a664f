// The privacy clean-up on the real engine: a DMS page sets cookies and leaves a picture in the
// engine's cache; the clean-up removes them, and nothing of the settings or lists.

#include "app/window_features.h"
#include "e2e/page_commands_fixture.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QNetworkCookie>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <csignal>
#include <map>

#include <unistd.h>

#include "core/folders.h"
#include "e2e/program_instance.h"
#include "platform/engine/webengine_browser.h"
#include "platform/ipc/handover.h"
#include "privacy/cleanup.h"
#include "privacy/cleanup_dialog.h"
#include "support/hidden_menu_items.h"
#include "support/png_image.h"

namespace {

const QString kSettingsKey = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

// The DMS home sets a cookie from the server and one from script and shows a picture the engine
// may keep for a day; "/cookies" tells the cookies the page sees in its title.
void ServeCookiesAndCache(testsupport::FixtureServer& server) {
    server.serveWithHeaders("/", R"(<html><head><title>DMS</title></head><body>
        <img src="/logo.png"><script>document.cookie = "script=2; max-age=86400";</script>
        </body></html>)",
                            "text/html; charset=utf-8",
                            "Cache-Control: no-store\r\nSet-Cookie: server=1; Max-Age=86400");
    server.serveWithHeaders("/logo.png", testsupport::PngImage(8, 8), "image/png",
                            "Cache-Control: max-age=86400");
    server.serve("/cookies", R"(<html><head><title>-</title></head><body><script>
        document.title = "Cookies:" + document.cookie;</script></body></html>)");
}

// The entries of the engine's HTTP cache: its files, less the cache's own index.
QStringList CacheEntries(const QString& cacheHome) {
    QStringList entries;
    QDirIterator it(cacheHome + "/Marrowby/brisk/Engine", QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.contains("/Cache/")) continue;
        if (it.fileName() == "index" || path.contains("/index-dir/")) continue;
        entries << path;
    }
    return entries;
}

// The settings (less the clean-up's own remembered ticks) and every file of the data folder
// outside the engine's own storage.
std::map<QString, QByteArray> SettingsAndLists() {
    std::map<QString, QByteArray> state;
    platform::RegistryStore& store = platform::RegistryStore::instance();
    for (const QString& name : store.valueNames(platform::Hive::CurrentUser, kSettingsKey)) {
        if (name.startsWith("CleanUp")) continue;
        state["setting " + name] =
            store.stringValue(platform::Hive::CurrentUser, kSettingsKey, name)
                .value_or("?")
                .toUtf8();
    }
    const QString data = GetDataFolder();
    QDirIterator it(data, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(data + "Engine/")) continue;
        state["file " + path] = testsupport::ReadFile(path);
    }
    return state;
}

void ClickCheckBox(QCheckBox* box) {
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator =
        box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

class CleanUpE2eTest : public pagecommandstest::PageCommandsE2eTest {
protected:
    void SetUp() override {
        PageCommandsE2eTest::SetUp();
        if (HasFatalFailure()) return;
        ServeCookiesAndCache(server_);
        // A list of the user's, which the clean-up leaves alone.
        ASSERT_TRUE(testsupport::WriteFile(GetDataFolder() + "popup.dat", "*.ads.example\n"));
    }

    // Opens the window on the DMS home and waits until its cookies are set and its picture is
    // in the engine's cache.
    void OpenWithCookiesAndCache() {
        window_ = std::make_unique<TfrmMain>();
        window_->show();
        PC_WAIT(server_.requests().contains("/logo.png"), 30000);
        PC_WAIT(!CacheEntries(home_.cacheHome()).isEmpty(), 30000);
        EXPECT_TRUE(CookiesSeen().contains("server=1"));
    }

    // The cookies a page of the DMS sees now.
    QString CookiesSeen() {
        TBrowserTab* tab = window_->Tabs()->ActiveTab();
        tab->NavigateTab(page("/cookies"));
        if (!QTest::qWaitFor([&] { return tab->TitleText().startsWith("Cookies:"); }, 20000))
            return "(the page did not tell)";
        const QString seen = tab->TitleText().mid(8);
        tab->NavigateTab(page("/"));
        return seen;
    }
};

TEST_F(CleanUpE2eTest, CookiesAndCacheTickedInTheWindowLeaveNoCookieAndAnEmptyCache) {
    OpenWithCookiesAndCache();
    if (HasFatalFailure()) return;
    PC_WAIT(window_->Tabs()->ActiveTab()->CurrentURL() == page("/"), 20000);
    const std::map<QString, QByteArray> before = SettingsAndLists();
    ASSERT_TRUE(before.count("file " + GetDataFolder() + "popup.dat"));

    testsupport::ClickHiddenMenuItem(window_.get(), "mnuToolsCleanUp");
    PC_WAIT(
        AppFeatures(*window_).CleanUpWindow() && AppFeatures(*window_).CleanUpWindow()->isVisible(),
        5000);
    TfrmCleanUp* cleanUp = AppFeatures(*window_).CleanUpWindow();
    for (TCleanUpItem item : kCleanUpItems) {
        const bool wanted = item == TCleanUpItem::Cookies || item == TCleanUpItem::Cache;
        if (cleanUp->CheckBoxOf(item)->isChecked() != wanted)
            ClickCheckBox(cleanUp->CheckBoxOf(item));
    }
    QSignalSpy done(cleanUp, &TfrmCleanUp::cleanUpDone);
    QTest::mouseClick(cleanUp->btnCleanUp, Qt::LeftButton);
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(done.first().first().value<QList<TCleanUpItem>>().isEmpty());
    EXPECT_EQ(
        cleanUp->lblStatus->text().toStdString(),
        "2 tasks completed successfully\nThe engine's cache is emptied when Brisklet closes.");

    // The cookies are gone at once; the pages go on loading.
    EXPECT_EQ(CookiesSeen().toStdString(), "");
    EXPECT_EQ(server_.requestCookies().last().toStdString(), "");
    EXPECT_EQ(SettingsAndLists(), before);
    // The cache, once no page loads any more.
    QTest::mouseClick(cleanUp->btnClose, Qt::LeftButton);
    window_.reset();
    PC_WAIT(CacheEntries(home_.cacheHome()).isEmpty(), 20000);
}

TEST_F(CleanUpE2eTest, WithCleanOnCloseClosingTheWindowRemovesTheRememberedKinds) {
    options_->SetBool(TCVBoolOption::CleanOnClose, true);
    TCleanUpChoice choice;
    choice.Items = {TCleanUpItem::Cookies, TCleanUpItem::Cache};
    ASSERT_TRUE(choice.Remember(*options_));
    OpenWithCookiesAndCache();
    if (HasFatalFailure()) return;

    QSignalSpy removed(platform::WebEngineBrowser::sharedProfile()->cookieStore(),
                       &QWebEngineCookieStore::cookieRemoved);
    QSignalSpy closed(window_.get(), &TfrmMain::closed);
    ClickMenuItem("tbMenuFile", {"mnuExit"});
    ASSERT_TRUE(closed.wait(10000));
    window_.reset();
    PC_WAIT(CacheEntries(home_.cacheHome()).isEmpty(), 20000);
    // Both cookies the page set are removed.
    const auto removedNames = [&removed] {
        QStringList names;
        for (const QList<QVariant>& args : removed)
            names << QString::fromLatin1(args.first().value<QNetworkCookie>().name());
        return names;
    };
    PC_WAIT(removedNames().contains("server") && removedNames().contains("script"), 20000);
}

TEST(CleanUpProcess, CleanoRemovesTheRememberedKindsBeforeTheFirstPage) {
    testsupport::ScopedTestHome home;
    testsupport::FixtureServer server;
    ServeCookiesAndCache(server);
    QTemporaryDir program;
    ASSERT_TRUE(programtest::MakeProgramFolder(program.path(),
                                               QStringLiteral("127.0.0.1:%1").arg(server.port())));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const QString socket = home.runtimeDir() + "/" + QString::fromLatin1(platform::kHandOverName);

    // One run of the program until `until` holds, then ended as the session ends it.
    const auto run = [&](const QStringList& args, const std::function<bool()>& until) {
        QProcess brisklet;
        brisklet.setProcessEnvironment(env);
        brisklet.setProcessChannelMode(QProcess::ForwardedChannels);
        brisklet.start(program.path() + "/brisklet", args);
        ASSERT_TRUE(brisklet.waitForStarted(10000));
        EXPECT_TRUE(testsupport::WaitUntil(until, 30000));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo::exists(socket); }, 30000));
        ::kill(pid_t(brisklet.processId()), SIGTERM);
        ASSERT_TRUE(brisklet.waitForFinished(30000));
        EXPECT_EQ(brisklet.exitCode(), 0);
    };

    // The first run keeps the cookies and the picture; the second is sent the cookies.
    run({}, [&] {
        return server.requests().contains("/logo.png") && !CacheEntries(home.cacheHome()).isEmpty();
    });
    if (HasFatalFailure()) return;
    // The page's icon may still be asked for after a run has ended (the server hears it late),
    // so a run's first request is the first one after `from` that is not the icon.
    const auto firstOfRun = [&](qsizetype from) {
        while (from < server.requests().size() && server.requests().at(from) == "/favicon.ico")
            ++from;
        return from;
    };
    qsizetype first = server.requests().size();
    run({}, [&] { return server.requests().size() > firstOfRun(first); });
    if (HasFatalFailure()) return;
    first = firstOfRun(first);
    ASSERT_EQ(server.requests().at(first).toStdString(), "/");
    EXPECT_TRUE(server.requestCookies().at(first).contains("server=1"));
    ASSERT_FALSE(CacheEntries(home.cacheHome()).isEmpty());

    // Cookies and cache remembered: "--cleano" removes them before the DMS page is asked for.
    {
        platform::RegistryStore store(home.configHome() + "/brisklet/registry");
        for (TCleanUpItem item : kCleanUpItems) {
            const bool ticked = item == TCleanUpItem::Cookies || item == TCleanUpItem::Cache;
            ASSERT_TRUE(store.setString(platform::Hive::CurrentUser, kSettingsKey,
                                        "CleanUp" + CleanUpItemKey(item), ticked ? "1" : "0"));
        }
    }
    first = server.requests().size();
    run({"--cleano"}, [&] { return server.requests().mid(first).contains("/logo.png"); });
    if (HasFatalFailure()) return;
    first = firstOfRun(first);
    ASSERT_GT(server.requests().size(), first);
    EXPECT_EQ(server.requests().at(first).toStdString(), "/");
    EXPECT_EQ(server.requestCookies().at(first).toStdString(), "");
}

}  // namespace
