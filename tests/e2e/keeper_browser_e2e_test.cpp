// The browser wrapper on the real engine: what its page commands leave behind.
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "browser/keeper_browser.h"
#include "support/fixture_server.h"

namespace {

class KeeperBrowserE2E : public ::testing::Test {
protected:
    // The spy is connected before the navigation starts, so a completion signal sent early still
    // counts. ASSERT_TRUE returns from the enclosing function, which is why this helper returns
    // void.
    void load(TKeeperBrowser& browser, const QString& url) {
        QSignalSpy done(&browser, &TKeeperBrowser::OnDocumentCompleteWrapper);
        browser.NavigateTo(url);
        ASSERT_TRUE(done.wait(15000)) << url.toStdString();
    }
    testsupport::FixtureServer server;
};

TEST_F(KeeperBrowserE2E, SaveWithBaseHrefWritesTheBaseLineThenThePage) {
    server.serve(
        "/dms/parts/list.htm",
        "<html><head><title>Parts list</title></head><body><p>Brake pads</p></body></html>");
    TKeeperBrowser browser(nullptr);
    load(browser, server.url("/dms/parts/list.htm"));

    // The marker tells "no callback yet" from an empty path: the wait ends on any call, and only
    // then is an empty result rejected.
    QString saved = "<not called>";
    browser.SaveWithBaseHref([&saved](const QString& path) { saved = path; });
    QTRY_VERIFY_WITH_TIMEOUT(saved != "<not called>", 15000);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QFileInfo(saved).fileName(), "Parts list.htm");
    // Only the user may enter the folder the page was saved into.
    EXPECT_EQ(QFileInfo(QFileInfo(saved).path()).permissions() &
                  (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther | QFile::ExeGroup),
              QFile::Permissions());

    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // The base is the page's folder, not its address: /dms/parts/list.htm gives /dms/parts/ with
    // the trailing slash kept.
    EXPECT_EQ(lines[0], "<BASE HREF=\"" + server.url("/dms/parts/").toUtf8() + "\">");
    EXPECT_TRUE(lines[1].startsWith("<html")) << lines[1].toStdString();
    // The first readAll left the position at the end, so nothing more comes until seek(0) rewinds
    // the file.
    EXPECT_TRUE(file.readAll().isEmpty());
    file.seek(0);
    EXPECT_TRUE(file.readAll().contains("<p>Brake pads</p>"));
}

TEST_F(KeeperBrowserE2E, TextSizeAndHistoryFollowTheRealPage) {
    server.serve("/one", "<html><head><title>One</title></head><body>1</body></html>");
    server.serve("/two", "<html><head><title>Two &amp; more</title></head><body>2</body></html>");
    TKeeperBrowser browser(nullptr);
    EXPECT_EQ(browser.GetTextSize(), 2);  // no document yet
    load(browser, server.url("/one"));
    load(browser, server.url("/two"));
    EXPECT_EQ(browser.CurrentURL(), server.url("/two"));
    EXPECT_EQ(browser.PageTitle(), "Two & more");
    EXPECT_TRUE(browser.CanGoBack());
    EXPECT_FALSE(browser.CanGoForward());

    browser.SetTextSize(4);
    EXPECT_EQ(browser.GetTextSize(), 4);
    // The size must still read 4 after 9 is set; refusing the value and capping it at 4 would both
    // pass.
    browser.SetTextSize(9);
    EXPECT_EQ(browser.GetTextSize(), 4);

    // A fresh spy, because load() only covers NavigateTo; it too must exist before GoBack starts.
    QSignalSpy done(&browser, &TKeeperBrowser::OnDocumentCompleteWrapper);
    browser.GoBack();
    ASSERT_TRUE(done.wait(15000));
    EXPECT_EQ(browser.CurrentURL(), server.url("/one"));
    // Polled for up to five seconds, so the forward state may change after the completion signal,
    // while the address above must already be right.
    QTRY_VERIFY_WITH_TIMEOUT(browser.CanGoForward(), 5000);
}

}  // namespace
