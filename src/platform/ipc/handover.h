#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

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

// The receiving end. Several instances share the socket name: the first one listening serves;
// an instance that starts while another serves runs on without serving.
class HandOverServer : public QObject {
    Q_OBJECT
public:
    // Called for codes 1 and 2 before the sender gets its answer.
    using Handler = std::function<void(const QString& text, bool newTab)>;

    explicit HandOverServer(QObject* parent = nullptr);
    ~HandOverServer() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Serves on `path` unless another instance already does. A socket file nobody answers on
    // (left by an instance that crashed) is removed first. True when this instance serves.
    bool start(const QString& path = HandOverSocketPath());
    void stop();
    bool isServing() const;
    QString path() const { return path_; }

signals:
    // A text for codes 1 and 2, after the handler ran.
    void handedOver(const QString& text, bool newTab);
    // A message of another code.
    void ignored(quint32 code);
    // A connection dropped for announcing a text longer than kHandOverMaxText.
    void rejected();

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    QString path_;
    Handler handler_;
    QHash<QLocalSocket*, QByteArray> pending_;
};

}  // namespace platform
