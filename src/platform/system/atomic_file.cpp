/*
 * Replaces files whole through one shared helper, Write, which fills a QSaveFile, checks what
 * arrived, sets the mode if one is asked for and only then commits. A failure before the commit
 * cancels the temporary file. The copy reads its source completely into memory first, so its size
 * cap also bounds the memory used.
 */
#include "platform/system/atomic_file.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

namespace platform {

namespace {

bool Write(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode,
           QString* error) {
    QSaveFile file(path);
    // Unbuffered, so a failing write is seen here and not lost in a final flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) *error = file.errorString();
        return false;
    }
    qint64 written = 0;
    // A write may take fewer bytes than offered, so the rest is offered again; an error or no
    // progress leaves the loop and is caught by the size check below.
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) break;
        written += n;
    }
    if (written != bytes.size() || file.size() != bytes.size()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // On the temporary file, before it takes the name: the file never shows another mode.
    if (mode && ::fchmod(file.handle(), *mode) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    return Write(path, bytes, std::nullopt, error);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode,
                         QString* error) {
    // Wrapping the mode in the optional is what makes Write call fchmod; the overload above leaves
    // the mode to QSaveFile.
    return Write(path, bytes, mode, error);
}

FileCopyResult CopyRegularFile(const QString& from, const QString& to, qint64 maxBytes) {
    FileCopyResult result;
    QByteArray bytes;
    result.read = ReadRegularFile(from, maxBytes, bytes);
    if (!result.read.ok()) return result;
    // Reached only with the source fully read, so an unreadable source leaves the target
    // untouched.
    result.written = Write(to, bytes, mode_t(0644), &result.writeError);
    return result;
}

}  // namespace platform
