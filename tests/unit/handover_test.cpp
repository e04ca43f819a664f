/*
 * Exercises the local socket through which a newly started process hands a text to the instance
 * already running. A message is a code and a byte count, each four bytes in little-endian order,
 * followed by the text; the reply is four bytes, 0 when the text was taken and 1 when the code is
 * unknown. HandOverTest supplies a fresh home, the socket path inside it and a server whose
 * handler fills received. Messages come from a helper process or from a raw QLocalSocket. The
 * server answers from this process's event loop, so waits have to keep that loop turning.
 */
#include "platform/ipc/handover.h"

#include "support/test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using platform::HandOverServer;

namespace {

// The buffer may start uninitialized because all four bytes are written: Number(3) is 03 00 00 00.
QByteArray Number(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

// The count is in bytes, not characters. Message(1, "first") is an eight-byte header with the
// count 5, then five bytes, 13 in all.
QByteArray Message(quint32 code, const QByteArray& text) {
    return Number(code) + Number(quint32(text.size())) + text;
}

// Lets events run until `condition` holds; false when it did not within the time.
template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds without any
    // wait.
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

struct Received {
    QString text;
    bool newTab;
};

// Runs the helper program that sends one message, waiting for it without blocking this
// process's event loop (the server answers from it).
struct SendResult {
    // Stays -1 when the helper does not finish in time, so such a run cannot pass for a success.
    int exitCode = -1;
    QString output;
};
SendResult SendFromOtherProcess(quint32 code, const QString& text, const QString& path) {
    QProcess process;
    process.setProgram(testsupport::programDir() + "/handover_send");
    process.setArguments({QString::number(code), text, "5000", path});
    // Created before the start, so that a helper that ends quickly is not missed.
    QSignalSpy finished(&process, &QProcess::finished);
    process.start();
    // The spy's wait runs the event loop. QProcess::waitForFinished would block it, and the server
    // in this process could not answer the helper.
    if (!finished.wait(15000)) return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
}

// A socket file nobody listens on, as a crashed instance leaves it.
bool MakeStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // A name exactly as long as sun_path is refused too, since one byte is needed for the closing
    // zero, which comes from the zeroed structure.
    if (size_t(encoded.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // bind creates the socket file and close does not delete it. As listen is never called,
    // connecting to the file is refused.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

class HandOverTest : public ::testing::Test {
protected:
    // home comes first because the path is worked out from the runtime folder it sets. server is
    // last, so it is destroyed first, while the list its handler writes to still exists.
    testsupport::ScopedTestHome home;
    QString path = platform::HandOverSocketPath();
    std::vector<Received> received;
    HandOverServer server;

    void SetUp() override {
        server.setHandler([this](const QString& text, bool newTab) {
            received.push_back({text, newTab});
        });
    }
};

TEST_F(HandOverTest, SocketLivesInTheRuntimeFolder) {
    EXPECT_EQ(path, home.runtimeDir() + "/briskHidden-0F2B2465-6506-462A-9E01-CC67792CCCD4");
}

TEST_F(HandOverTest, WithoutRuntimeFolderUsesAPrivateFolderUnderTemp) {
    QTemporaryDir temp;
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    // Kept together with hadTmp, because an unset variable and an empty one both read as empty.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    qunsetenv("XDG_RUNTIME_DIR");

    // The user's number in the name keeps users apart in a shared temporary folder.
    const QString folder = temp.path() + QString("/brisklet-%1").arg(::geteuid());
    // Asking for the path also creates the folder, so the stat below depends on this call.
    const QString fallback = platform::HandOverSocketPath();
    EXPECT_EQ(fallback, folder + "/briskHidden-0F2B2465-6506-462A-9E01-CC67792CCCD4");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    // A folder others may enter is not used: someone else could have put a socket there.
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    // With mode 0755 the path comes back empty, and start refuses an empty path instead of serving
    // somewhere else.
    EXPECT_TRUE(platform::HandOverSocketPath().isEmpty());
    EXPECT_FALSE(server.start(platform::HandOverSocketPath()));

    if (hadTmp)
        qputenv("TMPDIR", savedTmp);
    else
        qunsetenv("TMPDIR");
}

TEST_F(HandOverTest, OpensCodesOneAndTwoFromAnotherProcessAndAnswersZero) {
    ASSERT_TRUE(server.start(path));
    EXPECT_TRUE(server.isServing());

    struct Case {
        quint32 code;
        QString text;
        bool newTab;
    };
    // Code 1 asks for a new tab and code 2 does not. The first text has a non-ASCII letter, whose
    // byte count differs from its character count; an empty text is a valid message.
    const Case cases[] = {
        {1, "https://dms.example/cars?id=7&x=\u00e4", true},
        {2, "/home/someone/My Views/day.kgp", false},
        {2, "", false},
    };
    for (const Case& c : cases) {
        // One server takes all cases, so the previous message has to go before counting.
        received.clear();
        const SendResult result = SendFromOtherProcess(c.code, c.text, path);
        EXPECT_EQ(result.exitCode, 0) << c.code << " " << c.text.toStdString();
        // The exit code tells whether the exchange worked; the printed output is the server's
        // answer.
        EXPECT_EQ(result.output, "0");
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].text, c.text);
        EXPECT_EQ(received[0].newTab, c.newTab);
    }
}

TEST_F(HandOverTest, SocketIsForTheUserOnly) {
    ASSERT_TRUE(server.start(path));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Masks the group's and others' bits: none of them may be set.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(HandOverTest, OtherCodesAreIgnored) {
    ASSERT_TRUE(server.start(path));
    QSignalSpy ignored(&server, &HandOverServer::ignored);
    // The neighbours on both sides of the valid codes, and the largest value, which would be -1 if
    // read as signed.
    for (quint32 code : {0u, 3u, 0xFFFFFFFFu}) {
        const SendResult result = SendFromOtherProcess(code, "https://example.com/", path);
        EXPECT_EQ(result.exitCode, 0);
        // The exchange itself succeeds, so the exit code is 0 although the answer is 1.
        EXPECT_EQ(result.output, "1") << code;
    }
    EXPECT_TRUE(received.empty());
    ASSERT_EQ(ignored.count(), 3);
    // The signal carries the code: entry 1 is the second message sent, code 3.
    EXPECT_EQ(ignored.at(1).at(0).toUInt(), 3u);
}

TEST_F(HandOverTest, TextOverTheLimitDropsTheConnection) {
    ASSERT_TRUE(server.start(path));
    QSignalSpy rejected(&server, &HandOverServer::rejected);
    QLocalSocket socket;
    QSignalSpy disconnected(&socket, &QLocalSocket::disconnected);
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Announces one byte too many but sends only 100, so the server must decide from the header
    // alone; waiting for the full text would never end.
    socket.write(Number(1) + Number(platform::kHandOverMaxText + 1) + QByteArray(100, 'a'));
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_EQ(rejected.count(), 1);
    // The connection closes without a reply, so a sender sees no answer rather than a refusal
    // code.
    EXPECT_EQ(socket.bytesAvailable(), 0);
    EXPECT_TRUE(received.empty());

    // Exactly at the limit is still taken.
    EXPECT_FALSE(
        platform::SendHandOver(1, QString(platform::kHandOverMaxText + 1, 'a'), 1000, path));
    QLocalSocket second;
    second.connectToServer(path);
    ASSERT_TRUE(second.waitForConnected(2000));
    second.write(Message(1, QByteArray(platform::kHandOverMaxText, 'b')));
    // Creating the spy after the write is early enough, since the reply cannot be read before the
    // event loop runs in wait.
    QSignalSpy ready(&second, &QLocalSocket::readyRead);
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(second.read(4), Number(0));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text.size(), qsizetype(platform::kHandOverMaxText));
}

TEST_F(HandOverTest, MessagesArrivingInPiecesAndInARowAreEachOpened) {
    ASSERT_TRUE(server.start(path));
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(2000));
    QSignalSpy handedOver(&server, &HandOverServer::handedOver);

    // 13 bytes long; the first three do not even complete the code.
    const QByteArray first = Message(1, "first");
    socket.write(first.left(3));
    // Pushes the three bytes out now; otherwise they could be joined with the rest and arrive in
    // one piece.
    socket.flush();
    EXPECT_FALSE(handedOver.wait(200));  // half a header is not a message
    // The rest, a second message, and a Windows-style terminating zero on the third.
    socket.write(first.mid(3) + Message(2, "second") + Message(1, QByteArray("third\0", 6)));
    ASSERT_TRUE(WaitUntil([&] { return handedOver.count() == 3; }));
    // Three answers of four bytes make 12. The server's signals do not show that the replies have
    // reached this socket, so that is awaited separately.
    ASSERT_TRUE(WaitUntil([&] { return socket.bytesAvailable() >= 12; }));
    EXPECT_EQ(socket.readAll(), Number(0) + Number(0) + Number(0));
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].text, "first");
    EXPECT_TRUE(received[0].newTab);
    EXPECT_EQ(received[1].text, "second");
    EXPECT_FALSE(received[1].newTab);
    // The announced length of 6 included the zero, but the text handed on is without it.
    EXPECT_EQ(received[2].text, "third");
}

TEST_F(HandOverTest, ASecondInstanceWaitsItsTurnAndServesOnceTheFirstStops) {
    ASSERT_TRUE(server.start(path));
    HandOverServer second;
    std::vector<QString> secondReceived;
    second.setHandler([&](const QString& text, bool) { secondReceived.push_back(text); });
    QSignalSpy started(&second, &HandOverServer::servingStarted);
    // False here means "not serving yet", not failure: the instance goes on waiting, as the next
    // checks show.
    EXPECT_FALSE(second.start(path));
    EXPECT_FALSE(second.isServing());
    EXPECT_TRUE(second.isWaiting());
    EXPECT_TRUE(platform::HandOverServerRunning(path));

    // The first keeps its socket however long the second waits.
    const SendResult result = SendFromOtherProcess(1, "to the first", path);
    EXPECT_EQ(result.output, "0");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "to the first");
    EXPECT_TRUE(secondReceived.empty());
    EXPECT_FALSE(second.isServing());

    // Once the first has gone, the second serves by itself.
    server.stop();
    // No second start call is made; the waiting server takes over through its own retries.
    ASSERT_TRUE(started.wait(5000));
    EXPECT_TRUE(second.isServing());
    EXPECT_FALSE(second.isWaiting());
    EXPECT_EQ(SendFromOtherProcess(2, "to the second", path).output, "0");
    ASSERT_EQ(secondReceived.size(), 1u);
    EXPECT_EQ(secondReceived[0], "to the second");
    // Still the one message from before, so the stopped server received nothing more.
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(HandOverTest, OfSeveralWaitingInstancesExactlyOneServesAtATime) {
    ASSERT_TRUE(server.start(path));
    std::vector<std::unique_ptr<HandOverServer>> waiting;
    std::vector<int> got(3, 0);
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(std::make_unique<HandOverServer>());
        // The index is captured by value because the loop changes it; the counters are shared by
        // reference.
        waiting.back()->setHandler([&got, i](const QString&, bool) { ++got[size_t(i)]; });
        EXPECT_FALSE(waiting.back()->start(path));
    }
    const auto serving = [&] {
        return std::count_if(waiting.begin(), waiting.end(),
                             [](const auto& s) { return s->isServing(); });
    };

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The first round ends the fixture's server, later ones end whichever took over. Stopped
        // servers do not come back, so three, two and then one candidate remain.
        if (round == 0) {
            server.stop();
        } else {
            // The one serving now ends in turn.
            for (auto& s : waiting) {
                if (s->isServing()) s->stop();
            }
        }
        ASSERT_TRUE(WaitUntil([&] { return serving() == 1; }));
        // Give the others several chances to try as well: still exactly one.
        QTest::qWait(4 * platform::kHandOverRetryMs);
        // A second server taking over during the extra retries would make this 2.
        EXPECT_EQ(serving(), 1);
        // A snapshot, so the counter that changes shows which instance got the message.
        const std::vector<int> before = got;
        EXPECT_EQ(SendFromOtherProcess(1, "x", path).output, "0");
        int reached = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i] != before[i]) {
                ++reached;
                // The message must have gone to the instance that says it is serving, and the
                // count below rules out a second receiver.
                EXPECT_TRUE(waiting[i]->isServing()) << i;
            }
        }
        EXPECT_EQ(reached, 1);
    }
    EXPECT_TRUE(received.empty());
}

TEST_F(HandOverTest, AStaleSocketIsReplaced) {
    ASSERT_TRUE(MakeStaleSocket(path));
    ASSERT_TRUE(QFileInfo::exists(path));
    // The file exists but nobody answers on it, so the file alone does not count as a running
    // server.
    EXPECT_FALSE(platform::HandOverServerRunning(path));

    // Binding to an existing path fails, so start has to clear away the dead file before it can
    // serve.
    ASSERT_TRUE(server.start(path));
    EXPECT_EQ(SendFromOtherProcess(1, "after a crash", path).output, "0");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, "after a crash");
}

TEST_F(HandOverTest, SendingWithNobodyListeningGivesNoAnswer) {
    // An empty result means nobody answered, which differs from an answer of 0 or 1; the helper
    // prints it as "none".
    EXPECT_FALSE(platform::SendHandOver(1, "https://example.com/", 500, path).has_value());
    EXPECT_EQ(SendFromOtherProcess(1, "x", path).output, "none");
}

}  // namespace
