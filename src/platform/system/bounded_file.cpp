/*
 * Reads a whole file into memory under a size cap, refusing whatever is not a regular file and
 * giving a reason in words. Resource paths go through QFile, all others through one descriptor
 * that is opened, checked with fstat and then read, so the checks and the data concern the same
 * file. The buffer is emptied at the start and again when a read fails or passes the cap, so a
 * refusal never leaves partial content with the caller.
 */
#include "platform/system/bounded_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// `error` is the errno of a failed system call and stays 0 when a rule of this reader refused the
// file.
FileReadResult Refuse(FileReadStatus status, const QString& reason, int error = 0) {
    return {status, reason, error};
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString NotRegularText(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("it is a pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("it is a device, not a file");
    if (S_ISSOCK(mode)) return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is not an ordinary file");
}

}  // namespace

// Looks the path up afresh and follows links, so it describes what is there now, not what an
// earlier read met.
QString NotRegularFileReason(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("it is not an ordinary file");
    return NotRegularText(st.st_mode);
}

// A larger unit is used only when it divides evenly, so the text is exact: 1048576 gives "1 MB",
// 2048 gives "2 KB", but 1536 gives "1536 bytes".
QString ByteSizeText(qint64 bytes) {
    if (bytes >= (1LL << 20) && bytes % (1LL << 20) == 0)
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0) return QStringLiteral("%1 KB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

FileReadResult ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes) {
    if (path.startsWith(u':') || path.startsWith(QLatin1String("qrc:"))) {
        // Built into the program: already in memory, of a size we chose.
        bytes.clear();
        QFile resource(path);
        if (!resource.exists()) return {};
        if (resource.size() > maxBytes)
            return Refuse(FileReadStatus::TooLarge,
                          QStringLiteral("it is larger than %1").arg(ByteSizeText(maxBytes)));
        if (!resource.open(QIODevice::ReadOnly))
            return Refuse(FileReadStatus::Failed, resource.errorString());
        bytes = resource.readAll();
        return {FileReadStatus::Read, QString(), 0};
    }
    return ReadRegularFile(QFile::encodeName(path), maxBytes, bytes, nullptr);
}

FileReadResult ReadRegularFile(const QByteArray& nativePath, qint64 maxBytes, QByteArray& bytes,
                               struct stat* st) {
    bytes.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer; the descriptor's own
    // status then decides, so nothing can be swapped in between a look and the open.
    int fd = -1;
    do {
        fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // Nothing at that path, or a parent that is not a folder, gives the default result, as for
        // an absent resource, and not Failed.
        if (error == ENOENT || error == ENOTDIR) return {};
        return Refuse(FileReadStatus::Failed, ErrorText(error), error);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        return Refuse(FileReadStatus::Failed, ErrorText(error), error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Refuse(FileReadStatus::NotRegular, NotRegularText(info.st_mode));
    }
    const QString tooLarge = QStringLiteral("it is larger than %1").arg(ByteSizeText(maxBytes));
    if (info.st_size > maxBytes) {
        ::close(fd);
        return Refuse(FileReadStatus::TooLarge, tooLarge);
    }
    // The reported size is only a first guess; the loop goes on until read returns 0.
    bytes.resize(qsizetype(info.st_size));
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // It grew since fstat: read on, but never past the cap.
            if (done > maxBytes) {
                ::close(fd);
                bytes.clear();
                return Refuse(FileReadStatus::TooLarge, tooLarge);
            }
            // One byte beyond the cap is enough to prove the file too large. With a cap of 100 and
            // a file of 10 bytes, the first read fills the buffer, it grows to min(65546, 101) =
            // 101, the next read returns 0 and the result is cut back to 10. Had the file grown
            // past 100, the 101st byte would arrive and the check above would refuse it.
            bytes.resize(qsizetype(std::min<qint64>(done + 65536, maxBytes + 1)));
        }
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return Refuse(FileReadStatus::Failed, ErrorText(error), error);
        }
        if (got == 0) break;
        done += got;
    }
    ::close(fd);
    if (done > maxBytes) {
        bytes.clear();
        return Refuse(FileReadStatus::TooLarge, tooLarge);
    }
    bytes.truncate(done);
    // Filled in only on success, and taken before reading, so its st_size can differ from the
    // number of bytes returned if the file changed meanwhile.
    if (st) *st = info;
    return {FileReadStatus::Read, QString(), 0};
}

}  // namespace platform
