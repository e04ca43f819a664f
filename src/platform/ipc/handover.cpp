#include "platform/ipc/handover.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kHeaderSize = 8;

QByteArray EncodeNumber(quint32 value) {
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

quint32 DecodeNumber(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// A folder only this user may enter: an existing directory (not a link) that the user owns and
// nobody else can read, write or enter.
bool IsPrivateFolder(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

QString HandOverSocketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QLatin1String(kHandOverName));

    // No runtime folder: a folder of our own under the temporary folder. It may already exist
    // (an earlier run) but must then still be ours alone, or someone else could listen in.
    const QString folder =
        QDir(QDir::tempPath()).filePath(QStringLiteral("brisklet-%1").arg(::geteuid()));
    QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!IsPrivateFolder(folder)) return {};
    return QDir(folder).filePath(QLatin1String(kHandOverName));
}

bool HandOverServerRunning(const QString& path, int timeoutMs) {
    if (path.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool connected = socket.waitForConnected(timeoutMs);
    socket.abort();
    return connected;
}

std::optional<quint32> SendHandOver(quint32 code, const QString& text, int timeoutMs,
                                    const QString& path) {
    const QByteArray payload = text.toUtf8();
    if (path.isEmpty() || payload.size() > qsizetype(kHandOverMaxText)) return std::nullopt;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) return std::nullopt;
    socket.write(EncodeNumber(code) + EncodeNumber(quint32(payload.size())) + payload);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return std::nullopt;
    }
    while (socket.bytesAvailable() < 4) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
    return DecodeNumber(socket.read(4), 0);
}

HandOverServer::HandOverServer(QObject* parent) : QObject(parent) {}

HandOverServer::~HandOverServer() {
    stop();
}

bool HandOverServer::isServing() const {
    return server_ && server_->isListening();
}

bool HandOverServer::isWaiting() const {
    return retry_ && retry_->isActive();
}

bool HandOverServer::start(const QString& path) {
    stop();
    path_ = path;
    if (path.isEmpty()) return false;
    switch (tryToServe()) {
        case TakeOver::Serving:
            return true;
        case TakeOver::Failed:
            releaseLock();
            return false;
        case TakeOver::Wait:
            break;
    }
    if (!retry_) {
        retry_ = new QTimer(this);
        retry_->setInterval(kHandOverRetryMs);
        connect(retry_, &QTimer::timeout, this, &HandOverServer::retry);
    }
    retry_->start();
    return false;
}

HandOverServer::TakeOver HandOverServer::tryToServe() {
    if (lockFd_ < 0) {
        // Not inherited by the programs we start (the engine's helpers, a restarted Brisklet):
        // a child that outlived us would otherwise keep every other instance waiting.
        lockFd_ = ::open(QFile::encodeName(path_ + QStringLiteral(".lock")).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ < 0) return TakeOver::Failed;
    }
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK || errno == EINTR ? TakeOver::Wait : TakeOver::Failed;

    // The lock is ours, so no instance of ours serves. Something that answers all the same was
    // started outside the lock (an older Brisklet): it keeps the socket until it ends.
    if (HandOverServerRunning(path_, 500)) {
        ::flock(lockFd_, LOCK_UN);
        return TakeOver::Wait;
    }
    QLocalServer::removeServer(path_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path_)) {
        delete server;
        return TakeOver::Failed;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &HandOverServer::acceptConnections);
    return TakeOver::Serving;
}

void HandOverServer::retry() {
    switch (tryToServe()) {
        case TakeOver::Serving:
            retry_->stop();
            emit servingStarted();
            break;
        case TakeOver::Failed:
            retry_->stop();
            releaseLock();
            break;
        case TakeOver::Wait:
            break;
    }
}

void HandOverServer::releaseLock() {
    if (lockFd_ < 0) return;
    // The lock file stays: removing it could let a waiter lock a file that is already gone.
    ::close(lockFd_);  // releases the lock too
    lockFd_ = -1;
}

void HandOverServer::stop() {
    if (retry_) retry_->stop();
    if (server_) {
        const auto sockets = pending_.keys();
        pending_.clear();
        for (QLocalSocket* socket : sockets) {
            // Later, not now: stop() may run inside one of these sockets' own signals.
            socket->disconnect(this);
            socket->abort();
            socket->setParent(nullptr);
            socket->deleteLater();
        }
        // Closing removes the socket file before the next instance may take over.
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    releaseLock();
}

void HandOverServer::acceptConnections() {
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        // Never hold more than one message's worth of a connection in memory.
        socket->setReadBufferSize(kHeaderSize + kHandOverMaxText);
        pending_.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void HandOverServer::readFrom(QLocalSocket* socket) {
    QPointer<QLocalSocket> alive(socket);
    for (;;) {
        if (!alive || !pending_.contains(socket)) return;
        QByteArray& buffer = pending_[socket];
        qsizetype needed = kHeaderSize;
        if (buffer.size() >= kHeaderSize) {
            const quint32 length = DecodeNumber(buffer, 4);
            if (length > kHandOverMaxText) {
                pending_.remove(socket);
                socket->disconnect(this);
                socket->abort();
                socket->deleteLater();
                emit rejected();
                return;
            }
            needed = kHeaderSize + qsizetype(length);
        }
        if (buffer.size() < needed) {
            const QByteArray more = socket->read(needed - buffer.size());
            if (more.isEmpty()) return;  // wait for the rest
            buffer += more;
            continue;
        }

        const quint32 code = DecodeNumber(buffer, 0);
        QByteArray payload = buffer.mid(kHeaderSize);
        buffer.clear();
        while (payload.endsWith('\0')) payload.chop(1);

        if (code == kHandOverNewTab || code == kHandOverActiveTab) {
            const QString text = QString::fromUtf8(payload);
            const bool newTab = code == kHandOverNewTab;
            // The handler may let events run (a window comes to the front); the connection
            // may be gone when it returns.
            if (handler_) handler_(text, newTab);
            emit handedOver(text, newTab);
            if (alive && socket->state() == QLocalSocket::ConnectedState) {
                socket->write(EncodeNumber(kHandOverReplyDone));
                socket->flush();
            }
        } else {
            emit ignored(code);
            if (alive && socket->state() == QLocalSocket::ConnectedState) {
                socket->write(EncodeNumber(kHandOverReplyIgnored));
                socket->flush();
            }
        }
    }
}

}  // namespace platform
