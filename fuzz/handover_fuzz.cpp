// The hand-over server's message reader, over a real local socket. The input is what another
// program writes on one connection, in pieces whose sizes the first byte chooses. The server must
// hand over exactly the texts of the whole messages in it, answer each in turn (0 for codes 1
// and 2, 1 for any other code), close the connection at the first length above the limit, and
// keep serving.

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QtEndian>

#include <vector>

#include "fuzz_support.h"
#include "platform/ipc/handover.h"

namespace {

using platform::kHandOverMaxText;

struct Expected {
    QStringList texts;  // handed over, in order
    std::vector<quint32> answers;
    bool dropped = false;  // a length above the limit ends the connection
};

// What the server must do with these bytes, from the message layout alone.
Expected Model(const QByteArray& bytes) {
    Expected out;
    qsizetype at = 0;
    while (bytes.size() - at >= 8) {
        const quint32 code = qFromLittleEndian<quint32>(bytes.constData() + at);
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (length > kHandOverMaxText) {
            out.dropped = true;
            break;
        }
        if (bytes.size() - at - 8 < qsizetype(length)) break;
        QByteArray text = bytes.mid(at + 8, length);
        while (text.endsWith('\0')) text.chop(1);
        if (code == platform::kHandOverNewTab || code == platform::kHandOverActiveTab) {
            out.texts << QString::fromUtf8(text);
            out.answers.push_back(platform::kHandOverReplyDone);
        } else {
            out.answers.push_back(platform::kHandOverReplyIgnored);
        }
        at += 8 + qsizetype(length);
    }
    return out;
}

platform::HandOverServer* Server() {
    static platform::HandOverServer* server = [] {
        fuzzsupport::EnsureApplication();
        auto* s = new platform::HandOverServer;
        if (!s->start(fuzzsupport::ScratchFolder() + QStringLiteral("/handover")))
            fuzzsupport::Fail("the server does not serve", __FILE__, __LINE__);
        return s;
    }();
    return server;
}

template <typename Done>
bool RunUntil(Done done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Server();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::HandOverServer* server = Server();
    const int piece = 1 + data[0] % 16;  // bytes per write; a large piece writes at once
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Expected expected = Model(bytes);

    QStringList texts;
    server->setHandler([&texts](const QString& text, bool) { texts << text; });

    QLocalSocket client;
    client.connectToServer(server->path());
    FUZZ_CHECK(RunUntil([&] { return client.state() == QLocalSocket::ConnectedState; }));
    if (piece >= 16) {
        client.write(bytes);
    } else {
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            client.write(bytes.mid(at, piece));
            client.flush();
            QCoreApplication::processEvents();
        }
    }
    client.flush();

    // Every text is handed over; the answers come in order, all of them unless the connection
    // was dropped (this side may then lose the last ones while it still writes).
    QByteArray answers;
    const qsizetype wanted = qsizetype(expected.answers.size()) * 4;
    FUZZ_CHECK(RunUntil([&] {
        answers += client.readAll();
        if (texts.size() < expected.texts.size()) return false;
        if (expected.dropped) return client.state() == QLocalSocket::UnconnectedState;
        return answers.size() >= wanted;
    }));
    answers += client.readAll();
    FUZZ_CHECK(texts == expected.texts);
    FUZZ_CHECK(answers.size() % 4 == 0);
    FUZZ_CHECK(expected.dropped ? answers.size() <= wanted : answers.size() == wanted);
    for (qsizetype i = 0; i < answers.size() / 4; ++i)
        FUZZ_CHECK(qFromLittleEndian<quint32>(answers.constData() + 4 * i) == expected.answers[i]);

    client.abort();
    server->setHandler({});
    // The server lets the connection go and keeps serving.
    QCoreApplication::processEvents();
    FUZZ_CHECK(server->isServing());
    return 0;
}
