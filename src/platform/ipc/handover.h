#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace platform {

// The hand-over: another process gives a running Brisklet an address or a file to open.
//
// Every instance of the user's session shares one local socket,
// HandOverSocketPath(). Its folder is the user's own ($XDG_RUNTIME_DIR, mode 0700) and the
// socket itself is made readable and writable by the user only.
//
// A message is, in little-endian byte order:
//   quint32 code     1 = open in a new tab, 2 = open in the active tab
//   quint32 length   number of bytes that follow, at most kHandOverMaxText
//   length bytes     the text (an address or a file path), UTF-8, no terminating zero needed
//                    (trailing zero bytes are dropped)
// After the text has been opened the server answers quint32 kHandOverReplyDone (0) for codes 1
// and 2, and quint32 kHandOverReplyIgnored (1) for any other code, which is otherwise ignored.
// A length above kHandOverMaxText drops the connection without an answer. A connection may
// carry several messages in turn.

constexpr quint32 kHandOverNewTab = 1;
constexpr quint32 kHandOverActiveTab = 2;
constexpr quint32 kHandOverReplyDone = 0;
constexpr quint32 kHandOverReplyIgnored = 1;
constexpr quint32 kHandOverMaxText = 64 * 1024;

// The socket's file name, the hidden hand-over window's name of old.
inline constexpr char kHandOverName[] = "briskHidden-0F2B2465-6506-462A-9E01-CC67792CCCD4";

// "$XDG_RUNTIME_DIR/<kHandOverName>". Without XDG_RUNTIME_DIR, the same name in a folder of
// the user's own under the temporary folder (created with mode 0700); empty when that folder
// cannot be made safe (another user owns it, or others may enter it).
QString HandOverSocketPath();

// Whether an instance answers on `path` (a connect attempt).
bool HandOverServerRunning(const QString& path = HandOverSocketPath(), int timeoutMs = 500);

// Sends one message and waits for the answer. The answer, or nullopt when no instance answered
// in time, the text is longer than kHandOverMaxText or the connection was dropped.
std::optional<quint32> SendHandOver(quint32 code, const QString& text, int timeoutMs,
                                    const QString& path = HandOverSocketPath());

// The receiving end. Several instances share the socket name, and one of them serves it at a
// time: the one that holds an exclusive lock (flock) on "<path>.lock". The others wait in turn,
// trying the lock every kHandOverRetryMs, and the first to get it once the server has ended
// (closed normally, or killed: the system drops a dead process's lock) removes the socket file
// left behind, if any, and serves. Only the holder of the lock ever removes or binds the socket,
// so a live server's socket is never taken and two waiters never both end up bound.
constexpr int kHandOverRetryMs = 250;

class HandOverServer : public QObject {
    Q_OBJECT
public:
    // Called for codes 1 and 2 before the sender gets its answer.
    using Handler = std::function<void(const QString& text, bool newTab)>;

    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Serves on `path` now when no other instance does (true), else waits its turn and serves
    // as soon as the serving instance has ended (false; see servingStarted). A socket file
    // nobody serves (left by an instance that crashed) is removed first. False and no waiting
    // when `path` is empty or cannot be listened on.
    bool start(const QString& path = HandOverSocketPath());
    // Stops serving (removing the socket file) or waiting, and lets the next instance serve.
    void stop();
    bool isServing() const;
    bool isWaiting() const;
    QString path() const { return path_; }

signals:
    // This instance has begun to serve after waiting its turn.
    void servingStarted();
    // A text for codes 1 and 2, after the handler ran.
    void handedOver(const QString& text, bool newTab);
    // A message of another code.
    void ignored(quint32 code);
    // A connection dropped for announcing a text longer than kHandOverMaxText.
    void rejected();

private:
    enum class TakeOver { Serving, Wait, Failed };
    TakeOver tryToServe();
    void retry();
    void releaseLock();
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    QTimer* retry_ = nullptr;
    int lockFd_ = -1;  // open while serving or waiting; locked while serving
    QString path_;
    Handler handler_;
    QHash<QLocalSocket*, QByteArray> pending_;
};

}  // namespace platform
