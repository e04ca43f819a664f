#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

#include "core/delayed_exec.h"
#include "core/getter.h"
#include "core/thread_timer.h"
#include "core/url_cache.h"
#include "support/test_env.h"

namespace {

using core::TCVDelayedExec;
using core::TCVThreadTimer;
using core::TGetter;
using core::TThreadPriority;

// Waits, letting events run, until `done` holds or the timeout passes.
template <typename Predicate>
bool WaitFor(Predicate done, int timeoutMs = 5000) {
    return QTest::qWaitFor(done, timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Repeating timer

TEST(ThreadTimer, StartsIdleAndTicksWhileEnabled) {
    TCVThreadTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.ThreadPriority(), TThreadPriority::Normal);

    int ticks = 0;
    TCVThreadTimer* seenSender = nullptr;
    timer.OnTimer = [&](TCVThreadTimer* sender) {
        seenSender = sender;
        ++ticks;
    };
    timer.SetInterval(10);
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(ticks, 0);  // the first tick comes after a wait, never from SetEnabled itself
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }));
    EXPECT_EQ(seenSender, &timer);

    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Enabled());
}

TEST(ThreadTimer, IntervalZeroOrLessTicksOnEveryTurnOfTheEventLoop) {
    for (int interval : {0, -5}) {
        TCVThreadTimer timer;
        timer.SetInterval(interval);
        QEventLoop loop;
        int ticks = 0;
        timer.OnTimer = [&](TCVThreadTimer*) {
            if (++ticks == 1000) loop.quit();
        };
        // Any real wait between ticks would make a thousand of them outlast this guard.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        bool otherWorkRan = false;
        TCVDelayedExec::Start(0, &loop, [&] { otherWorkRan = true; });
        timer.SetEnabled(true);
        EXPECT_EQ(ticks, 0);
        loop.exec();
        EXPECT_EQ(ticks, 1000) << "interval " << interval;
        EXPECT_TRUE(otherWorkRan);  // ticks go through the event loop and leave room for the rest
    }
}

TEST(ThreadTimer, DisablingDuringTheWaitGivesNoFurtherTick) {
    TCVThreadTimer timer;
    timer.SetInterval(40);
    int ticks = 0;
    timer.OnTimer = [&](TCVThreadTimer*) { ++ticks; };
    timer.SetEnabled(true);
    timer.SetEnabled(false);

    // A reference timer with the same interval shows that several waits have gone by.
    TCVThreadTimer reference;
    reference.SetInterval(40);
    int referenceTicks = 0;
    reference.OnTimer = [&](TCVThreadTimer*) { ++referenceTicks; };
    reference.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return referenceTicks >= 3; }));
    EXPECT_EQ(ticks, 0);
}

TEST(ThreadTimer, ReEnablingNeverDoublesTheTicks) {
    TCVThreadTimer timer;
    timer.SetInterval(30);
    int ticks = 0;
    timer.OnTimer = [&](TCVThreadTimer*) { ++ticks; };
    TCVThreadTimer reference;
    reference.SetInterval(30);
    int referenceTicks = 0;
    reference.OnTimer = [&](TCVThreadTimer*) { ++referenceTicks; };

    timer.SetEnabled(true);
    reference.SetEnabled(true);
    // Off and on again while the first wait is pending, and enabled once more while running.
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    timer.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }));
    timer.SetEnabled(false);
    timer.SetEnabled(true);

    ASSERT_TRUE(WaitFor([&] { return referenceTicks >= 8; }));
    // One timer at the same pace: never ahead of the reference by more than a tick.
    EXPECT_LE(ticks, referenceTicks + 1);
    EXPECT_GE(ticks, 4);
}

TEST(ThreadTimer, IntervalChangeTakesEffectAfterTheCurrentWait) {
    TCVThreadTimer timer;
    timer.SetInterval(20);
    int ticks = 0;
    timer.OnTimer = [&](TCVThreadTimer*) { ++ticks; };
    timer.SetEnabled(true);
    timer.SetInterval(60 * 60 * 1000);  // the wait under way still ends after 20 ms

    ASSERT_TRUE(WaitFor([&] { return ticks == 1; }));
    TCVThreadTimer reference;
    reference.SetInterval(20);
    int referenceTicks = 0;
    reference.OnTimer = [&](TCVThreadTimer*) { ++referenceTicks; };
    reference.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return referenceTicks >= 4; }));
    EXPECT_EQ(ticks, 1);
}

TEST(ThreadTimer, HandlerMayDisableOrDeleteItsTimer) {
    TCVThreadTimer timer;
    timer.SetInterval(0);
    int ticks = 0;
    timer.OnTimer = [&](TCVThreadTimer* sender) {
        ++ticks;
        sender->SetEnabled(false);
    };
    timer.SetEnabled(true);

    QPointer<TCVThreadTimer> doomed = new TCVThreadTimer;
    doomed->SetInterval(0);
    doomed->OnTimer = [](TCVThreadTimer* sender) { delete sender; };
    doomed->SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return doomed.isNull(); }));

    TCVThreadTimer reference;
    int referenceTicks = 0;
    reference.OnTimer = [&](TCVThreadTimer*) { ++referenceTicks; };
    reference.SetEnabled(true);
    ASSERT_TRUE(WaitFor([&] { return referenceTicks >= 20; }));
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(timer.Enabled());
}

TEST(ThreadTimer, NoHandlerIsHarmlessAndAHandlerSetLaterIsUsed) {
    TCVThreadTimer timer;
    timer.SetInterval(5);
    timer.SetEnabled(true);
    int ticks = 0;
    TCVDelayedExec::Start(30, &timer, [&] { timer.OnTimer = [&](TCVThreadTimer*) { ++ticks; }; });
    ASSERT_TRUE(WaitFor([&] { return ticks >= 2; }));
}

// ---------------------------------------------------------------------------------------------
// Delayed calls

TEST(DelayedExec, RunsOnceAfterTheDelay) {
    QObject context;
    int runs = 0;
    QElapsedTimer clock;
    qint64 elapsedAtRun = -1;
    clock.start();
    TCVDelayedExec::Start(60, TThreadPriority::Lower, &context, [&] {
        ++runs;
        elapsedAtRun = clock.elapsed();
    });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(WaitFor([&] { return runs == 1; }));
    EXPECT_GE(elapsedAtRun, 50);

    // Still once after a later delayed call has run too.
    bool later = false;
    TCVDelayedExec::Start(60, &context, [&] { later = true; });
    ASSERT_TRUE(WaitFor([&] { return later; }));
    EXPECT_EQ(runs, 1);
}

TEST(DelayedExec, ZeroOrNegativeDelayRunsOnTheNextTurnNotAtOnce) {
    QObject context;
    QList<int> order;
    TCVDelayedExec::Start(0, &context, [&] { order << 0; });
    TCVDelayedExec::Start(-100, &context, [&] { order << 1; });
    EXPECT_TRUE(order.isEmpty());
    ASSERT_TRUE(WaitFor([&] { return order.size() == 2; }));
}

TEST(DelayedExec, ShorterDelayRunsFirst) {
    QObject context;
    QList<int> order;
    TCVDelayedExec::Start(80, &context, [&] { order << 80; });
    TCVDelayedExec::Start(10, &context, [&] { order << 10; });
    ASSERT_TRUE(WaitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (QList<int>{10, 80}));
}

TEST(DelayedExec, DestroyingTheContextCancelsTheCall) {
    int runs = 0;
    {
        QObject context;
        TCVDelayedExec::Start(20, &context, [&] { ++runs; });
    }
    QObject other;
    bool referenceRan = false;
    TCVDelayedExec::Start(80, &other, [&] { referenceRan = true; });
    ASSERT_TRUE(WaitFor([&] { return referenceRan; }));
    EXPECT_EQ(runs, 0);
}

class Counter : public QObject {
public:
    void Bump() { ++count; }
    int count = 0;
};

TEST(DelayedExec, RunsAMemberFunctionAndIgnoresAnEmptyMethod) {
    Counter counter;
    TCVDelayedExec::Start(5, &counter, &Counter::Bump);
    TCVDelayedExec::Start(5, TThreadPriority::Lower, &counter, &Counter::Bump);
    TCVDelayedExec::Start(5, &counter, TCVDelayedExec::Method());
    ASSERT_TRUE(WaitFor([&] { return counter.count == 2; }));
}

// ---------------------------------------------------------------------------------------------
// Getter and URL cache, against a small HTTP server on the loopback interface

class TinyHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray extraHeaders;
        bool hang = false;  // keep the connection open without answering
    };

    TinyHttpServer() {
        connect(&server_, &QTcpServer::newConnection, this, &TinyHttpServer::Accept);
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return listening_; }
    void stop() { server_.close(); }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    void serve(const QByteArray& path, const Response& response) { responses_[path] = response; }
    int requestsFor(const QByteArray& path) const { return requests_.value(path); }

private:
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                if (!buffer->contains("\r\n\r\n")) return;
                const QByteArray path = buffer->split(' ').value(1);
                buffer->clear();
                ++requests_[path];
                const Response response = responses_.value(path, Response{404, "missing", {}});
                if (response.hang) return;
                const QByteArray reason = response.status == 200 ? "OK" : "Not Found";
                QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                                   reason + "\r\nContent-Type: image/x-icon\r\nContent-Length: " +
                                   QByteArray::number(response.body.size()) +
                                   "\r\nConnection: close\r\n" + response.extraHeaders + "\r\n" +
                                   response.body;
                socket->write(reply);
                socket->disconnectFromHost();
            });
        }
    }

    QTcpServer server_;
    bool listening_ = false;
    QHash<QByteArray, Response> responses_;
    QHash<QByteArray, int> requests_;
};

struct Report {
    TGetter* getter;
    QString url;
    QString localFile;
};

QByteArray FileBytes(const QString& name) {
    return testsupport::ReadFile(name, "<unreadable>");
}

const QByteArray kIcon("\x00\x00\x01\x00icon-bytes\xff\x01", 16);
const QByteArray kCacheable("Cache-Control: max-age=86400\r\n");

TEST(Getter, FetchReportsALocalFileWithTheBytes) {
    TinyHttpServer server;
    ASSERT_TRUE(server.listening());
    server.serve("/fetch/favicon.ico", {200, kIcon, kCacheable});

    TGetter getter;
    EXPECT_TRUE(getter.URL().isEmpty());
    QList<Report> reports;
    getter.OnDone = [&](TGetter* g, const QString& url, const QString& file) {
        reports << Report{g, url, file};
    };
    const QString url = server.url("/fetch/favicon.ico");
    getter.Fetch(url, false);
    EXPECT_EQ(getter.URL(), url);
    EXPECT_TRUE(reports.isEmpty());  // never reported from inside Fetch
    ASSERT_TRUE(WaitFor([&] { return !reports.isEmpty(); }));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].getter, &getter);
    EXPECT_EQ(reports[0].url, url);
    ASSERT_FALSE(reports[0].localFile.isEmpty());
    EXPECT_EQ(FileBytes(reports[0].localFile), kIcon);
    EXPECT_TRUE(reports[0].localFile.startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/brisklet/"));
    EXPECT_TRUE(reports[0].localFile.endsWith(".ico"));
}

TEST(Getter, CacheFirstFetchIsServedFromTheCacheAfterTheServerHasGone) {
    auto server = std::make_unique<TinyHttpServer>();
    ASSERT_TRUE(server->listening());
    server->serve("/cached/favicon.ico", {200, kIcon, kCacheable});
    const QString url = server->url("/cached/favicon.ico");
    EXPECT_TRUE(core::GetCachedFileName(url).isEmpty());

    TGetter first;
    QString firstFile;
    bool firstDone = false;
    first.OnDone = [&](TGetter*, const QString&, const QString& file) {
        firstFile = file;
        firstDone = true;
    };
    first.Fetch(url, true);
    ASSERT_TRUE(WaitFor([&] { return firstDone; }));
    ASSERT_FALSE(firstFile.isEmpty());
    EXPECT_EQ(server->requestsFor("/cached/favicon.ico"), 1);
    server.reset();

    // The cache look-ups see the entry.
    const QString cached = core::GetCachedFileName(url);
    EXPECT_EQ(cached, firstFile);
    EXPECT_EQ(FileBytes(cached), kIcon);

    // Even with the local copy gone, the entry gives it back.
    ASSERT_TRUE(QFile::remove(firstFile));
    TGetter second;
    QList<Report> reports;
    second.OnDone = [&](TGetter* g, const QString& u, const QString& file) {
        reports << Report{g, u, file};
    };
    second.Fetch(url, true);
    EXPECT_TRUE(reports.isEmpty());
    ASSERT_TRUE(WaitFor([&] { return !reports.isEmpty(); }));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].url, url);
    ASSERT_FALSE(reports[0].localFile.isEmpty());
    EXPECT_EQ(FileBytes(reports[0].localFile), kIcon);

    QString locked;
    EXPECT_TRUE(core::LockCachedFile(url, &locked));
    EXPECT_EQ(FileBytes(locked), kIcon);
    core::UnlockCachedFile(url);
}

TEST(Getter, FailedFetchesReportAnEmptyName) {
    TinyHttpServer server;
    ASSERT_TRUE(server.listening());
    TinyHttpServer gone;
    const QString refused = gone.url("/favicon.ico");
    gone.stop();

    TGetter getter;
    QHash<QString, QString> reported;
    int reports = 0;
    getter.OnDone = [&](TGetter*, const QString& url, const QString& file) {
        ++reports;
        reported[url] = file;
    };
    const QStringList urls = {server.url("/missing.ico"), refused, "http://exa mple.com/x.ico",
                              "no-scheme-at-all", "unknownscheme://host/favicon.ico"};
    for (const QString& url : urls) getter.Fetch(url, true);
    ASSERT_TRUE(WaitFor([&] { return reports >= urls.size(); }, 15000));
    EXPECT_EQ(reports, urls.size());
    for (const QString& url : urls) {
        ASSERT_TRUE(reported.contains(url)) << url.toStdString();
        EXPECT_TRUE(reported[url].isEmpty()) << url.toStdString();
    }
    EXPECT_EQ(server.requestsFor("/missing.ico"), 1);
    // A failure leaves nothing in the cache.
    EXPECT_TRUE(core::GetCachedFileName(server.url("/missing.ico")).isEmpty());
    QString none = "unchanged";
    EXPECT_FALSE(core::LockCachedFile(server.url("/missing.ico"), &none));
    EXPECT_TRUE(none.isEmpty());
}

TEST(Getter, SeveralFetchesOnOneGetterEachReport) {
    TinyHttpServer server;
    ASSERT_TRUE(server.listening());
    server.serve("/one.ico", {200, "first", kCacheable});
    server.serve("/two.png", {200, "second", kCacheable});

    TGetter getter;
    QHash<QString, QByteArray> bytesByUrl;
    getter.OnDone = [&](TGetter*, const QString& url, const QString& file) {
        bytesByUrl[url] = FileBytes(file);
    };
    getter.Fetch(server.url("/one.ico"), true);
    getter.Fetch(server.url("/two.png"), false, TThreadPriority::Lower);
    EXPECT_EQ(getter.URL(), server.url("/two.png"));
    ASSERT_TRUE(WaitFor([&] { return bytesByUrl.size() == 2; }));
    EXPECT_EQ(bytesByUrl.value(server.url("/one.ico")), QByteArray("first"));
    EXPECT_EQ(bytesByUrl.value(server.url("/two.png")), QByteArray("second"));
}

TEST(Getter, DestroyedGetterReportsNothing) {
    TinyHttpServer server;
    ASSERT_TRUE(server.listening());
    TinyHttpServer::Response hang;
    hang.hang = true;
    server.serve("/slow.ico", hang);
    server.serve("/fast.ico", {200, "fast", kCacheable});

    int doomedReports = 0;
    auto doomed = std::make_unique<TGetter>();
    doomed->OnDone = [&](TGetter*, const QString&, const QString&) { ++doomedReports; };
    doomed->Fetch(server.url("/slow.ico"), true);
    ASSERT_TRUE(WaitFor([&] { return server.requestsFor("/slow.ico") == 1; }));
    doomed.reset();

    TGetter other;
    bool otherDone = false;
    other.OnDone = [&](TGetter*, const QString&, const QString&) { otherDone = true; };
    other.Fetch(server.url("/fast.ico"), false);
    ASSERT_TRUE(WaitFor([&] { return otherDone; }));
    EXPECT_EQ(doomedReports, 0);
}

TEST(FavIconUrlFor, KeepsSchemeAndHostOnly) {
    const struct {
        const char* page;
        const char* icon;
    } cases[] = {
        {"http://user:secret@www.example.com:8080/path/page.htm?q=1&r=2#top",
         "http://www.example.com/favicon.ico"},
        {"https://dms.example.local/app/", "https://dms.example.local/favicon.ico"},
        {"https://Example.COM", "https://example.com/favicon.ico"},
        {"ftp://files.example.org/pub/", "ftp://files.example.org/favicon.ico"},
        {"http://[::1]:8080/x", "http://[::1]/favicon.ico"},
        {"http://exa mple.com/", ""},
        {"http://host/%zz", ""},
        {"not a url", ""},
        {"www.example.com/page", ""},
        {"about:blank", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FavIconUrlFor(QString::fromUtf8(c.page)), QString::fromUtf8(c.icon))
            << c.page;
}

}  // namespace
