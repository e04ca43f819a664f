// A tab's site icon: fetched once, taken from the address cache, the program's icon for a site
// without one, and the download dropped with the tab.

#include "browser_tab_fixture.h"

using namespace browsertabtest;

namespace {

// --- Site icons ---

// A proxy for the made-up hosts of the tests: answers every "/favicon.ico" of a host in
// `icons` with that icon, anything else with 404, and counts the requests.
class IconServer : public QTcpServer {
public:
    IconServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer_[socket] += socket->readAll();
                    if (!buffer_[socket].contains("\r\n\r\n")) return;
                    const QList<QByteArray> line = buffer_[socket].split('\n').first().split(' ');
                    buffer_.remove(socket);
                    const QUrl url(QString::fromLatin1(line.value(1)));
                    requests.append(url.toString());
                    const QByteArray body = icons.value(url.host());
                    QByteArray reply;
                    if (body.isEmpty() || url.path() != QLatin1String("/favicon.ico")) {
                        reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
                    } else {
                        reply =
                            "HTTP/1.1 200 OK\r\nContent-Type: image/x-icon\r\n"
                            "Cache-Control: max-age=3600\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\n";
                    }
                    reply += "Connection: close\r\n\r\n" + body;
                    socket->write(reply);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QHash<QString, QByteArray> icons;
    QStringList requests;

private:
    QHash<QTcpSocket*, QByteArray> buffer_;
};

QByteArray IcoBytes(const QColor& color) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    return writer.write(image) ? buffer.data() : QByteArray();
}

// A host name no earlier fetch of this run has put into the URL cache.
QString UniqueHost(const char* name) {
    static int counter = 0;
    return QStringLiteral("%1%2-%3.brisklet.test")
        .arg(QLatin1String(name))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

class SiteIconTest : public BrowserTabTest {
protected:
    SiteIconTest() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        previousProxy_ = QNetworkProxy::applicationProxy();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(
            QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server_.serverPort()));
        host_->showFavIcons = true;
    }
    ~SiteIconTest() override { QNetworkProxy::setApplicationProxy(previousProxy_); }

    IconServer server_;
    QNetworkProxy previousProxy_;
};

TEST_F(SiteIconTest, SiteIconIsFetchedOnceAndBecomesTheTabPicture) {
    const QByteArray ico = IcoBytes(QColor(200, 0, 0));
    ASSERT_FALSE(ico.isEmpty());
    const QString site = UniqueHost("red");
    const QString icon = QStringLiteral("http://%1/favicon.ico").arg(site);
    server_.icons.insert(site, ico);

    TBrowserTab* tab = LoadedTab(QStringLiteral("http://%1:8123/page?x=1").arg(site));
    // Until the icon has arrived the program's icon stands in.
    EXPECT_EQ(tab->ImageIndex(), kDefaultIcon);
    QTRY_COMPARE_WITH_TIMEOUT(host_->images.size(), 1, 10000);
    EXPECT_EQ(server_.requests, QStringList{icon});
    EXPECT_EQ(tab->IconIndex(), kDefaultIcon + 1);
    EXPECT_EQ(host_->cache.IconIndex(icon), kDefaultIcon + 1);
    const QImage picture = host_->images.first().pixmap(16, 16).toImage();
    ASSERT_EQ(picture.size(), QSize(16, 16));
    EXPECT_EQ(QColor(picture.pixel(8, 8)).red(), 200);

    // The next completion shows it; another page of the site needs no download.
    tab->MarkViewed(false);
    EXPECT_EQ(tab->ImageIndex(), kDefaultIcon + 1);
    TBrowserTab* second = LoadedTab(QStringLiteral("http://%1/other").arg(site));
    EXPECT_EQ(second->ImageIndex(), kDefaultIcon + 1);
    EXPECT_EQ(server_.requests.size(), 1);
    EXPECT_EQ(host_->images.size(), 1);

    // In a later run the URL cache still holds the icon: it is read from there at once.
    host_->cache.Clear();
    host_->cache.Add(QString::fromLatin1(PageIconCache::kDefaultEntry), kDefaultIcon);
    TBrowserTab* third = LoadedTab(QStringLiteral("http://%1/third").arg(site));
    EXPECT_EQ(host_->images.size(), 2);
    EXPECT_EQ(third->ImageIndex(), kDefaultIcon + 2);
    EXPECT_EQ(server_.requests.size(), 1);
}

TEST_F(SiteIconTest, AnIconInTheUrlCacheIsShownWithoutAskingTheServer) {
    const QString site = UniqueHost("stored");
    const QString icon = QStringLiteral("http://%1/favicon.ico").arg(site);
    server_.icons.insert(site, IcoBytes(QColor(0, 150, 0)));
    // An earlier run kept the icon in the disk cache (long expired); a cache cleaner has taken
    // the plain copies and their folder away since.
    QNetworkCacheMetaData meta;
    meta.setUrl(QUrl(icon));
    meta.setSaveToDisk(true);
    meta.setRawHeaders({{"Content-Type", "image/x-icon"}});
    meta.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(-40));
    QIODevice* entry = core::UrlCache::DiskCache()->prepare(meta);
    ASSERT_NE(entry, nullptr);
    entry->write(IcoBytes(QColor(0, 150, 0)));
    core::UrlCache::DiskCache()->insert(entry);
    QDir(core::UrlCache::Folder() + "/files").removeRecursively();

    TBrowserTab* tab = LoadedTab(QStringLiteral("http://%1/page").arg(site));
    QTRY_COMPARE_WITH_TIMEOUT(host_->images.size(), 1, 10000);
    EXPECT_EQ(tab->IconIndex(), kDefaultIcon + 1);
    EXPECT_EQ(QColor(host_->images.first().pixmap(16, 16).toImage().pixel(8, 8)).green(), 150);
    // A later page of another tab neither.
    LoadedTab(QStringLiteral("http://%1/other").arg(site));
    QTest::qWait(50);
    EXPECT_TRUE(server_.requests.isEmpty()) << server_.requests.join(' ').toStdString();
}

TEST_F(SiteIconTest, SiteWithoutIconGetsTheProgramIconWithoutASecondDownload) {
    const QString site = UniqueHost("bare");
    const QString icon = QStringLiteral("http://%1/favicon.ico").arg(site);
    TBrowserTab* tab = LoadedTab(QStringLiteral("http://%1/").arg(site));
    QTRY_VERIFY_WITH_TIMEOUT(host_->cache.Contains(icon), 10000);
    EXPECT_EQ(tab->IconIndex(), kDefaultIcon);
    EXPECT_EQ(host_->cache.IconIndex(icon), kDefaultIcon);
    tab->NavigateTab(QStringLiteral("http://%1/again").arg(site));
    EXPECT_EQ(tab->ImageIndex(), kDefaultIcon);
    EXPECT_EQ(server_.requests, QStringList{icon});
    EXPECT_TRUE(host_->images.isEmpty());
}

TEST_F(SiteIconTest, ClosedTabDropsItsDownload) {
    const QString late = UniqueHost("late");
    const QString after = UniqueHost("after");
    server_.icons.insert(late, IcoBytes(Qt::blue));
    LoadedTab(QStringLiteral("about:blank"));  // so that the tab below is not the only one
    QPointer<TBrowserTab> tab = LoadedTab(QStringLiteral("http://%1/").arg(late));
    tab->CloseTabNow();
    QTRY_VERIFY(!tab);
    // Another tab's download, asked for later, has come back: the closed tab's reply, had it
    // been taken, would have been handled by now.
    TBrowserTab* other = LoadedTab(QStringLiteral("http://%1/").arg(after));
    QTRY_VERIFY_WITH_TIMEOUT(
        host_->cache.Contains(QStringLiteral("http://%1/favicon.ico").arg(after)), 10000);
    EXPECT_EQ(other->IconIndex(), kDefaultIcon);
    EXPECT_TRUE(host_->images.isEmpty());
    EXPECT_FALSE(host_->cache.Contains(QStringLiteral("http://%1/favicon.ico").arg(late)));
}

TEST(PageIconCacheTest, LooksUpWithoutCaseAndKeepsTheFirstEntry) {
    PageIconCache cache;
    EXPECT_EQ(cache.DefaultIconIndex(), -1);
    EXPECT_TRUE(cache.Add(QStringLiteral(".htm"), 10));
    EXPECT_TRUE(cache.Add(QStringLiteral("http://b.example/favicon.ico"), 12));
    EXPECT_FALSE(cache.Add(QStringLiteral("HTTP://B.example/favicon.ico"), 13));
    EXPECT_TRUE(cache.Add(QStringLiteral("http://a.example/favicon.ico"), 11));
    EXPECT_EQ(cache.DefaultIconIndex(), 10);
    EXPECT_EQ(cache.IconIndex(QStringLiteral("http://B.EXAMPLE/favicon.ico")), 12);
    EXPECT_FALSE(cache.IconIndex(QStringLiteral("http://c.example/favicon.ico")).has_value());
    EXPECT_EQ(cache.Lines(), (QStringList{QStringLiteral(".htm=10"),
                                          QStringLiteral("http://a.example/favicon.ico=11"),
                                          QStringLiteral("http://b.example/favicon.ico=12")}));
}

}  // namespace
