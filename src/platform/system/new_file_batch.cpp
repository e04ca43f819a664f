/*
 * Collects finished temporary files in pending_ and turns them into named files in groups. Add
 * writes and closes one temporary, queues it, and calls Commit itself once filesPerSync_ are
 * waiting. Commit first syncs the file systems involved, then renames in the order of the queue.
 * The sync counts for the whole group: if it fails anywhere, every waiting file is dropped and
 * goes to failed_.
 */
#include "platform/system/new_file_batch.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// One write may take only part of the bytes, so the loop goes on from `done`. On false, errno
// still belongs to the write, and Add reads it straight away.
bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

}  // namespace

NewFileBatch::NewFileBatch(int filesPerSync) : filesPerSync_(filesPerSync > 0 ? filesPerSync : 1) {}

// Names lost in this last commit can no longer be asked for, so a caller that needs Failed() calls
// Commit() first.
NewFileBatch::~NewFileBatch() {
    Commit();
}

bool NewFileBatch::Add(const QString& path, const QByteArray& bytes, const QDateTime& modified,
                       QString* error) {
    const QString folder = QFileInfo(path).absolutePath();
    QByteArray temporary;
    int fd = -1;
    // Hidden, so that nobody's list of the folder shows it; made here, never an existing file.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(
            folder +
            QStringLiteral("/.new-%1.tmp").arg(QRandomGenerator::global()->generate64(), 0, 36));
        do {
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        0666);
        } while (fd < 0 && errno == EINTR);
        // Only a name that is already taken is worth another random one; a missing folder or a
        // full disk would fail the same way again.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        if (error) *error = ErrorText(errno);
        return false;
    }
    bool ok = WriteAll(fd, bytes);
    // Saved now, because close and unlink below can overwrite errno.
    int failure = ok ? 0 : errno;
    if (ok && modified.isValid()) {
        const qint64 ms = modified.toMSecsSinceEpoch();
        // UTIME_OMIT leaves the access time alone. 1500 ms becomes 1 s and 500000000 ns.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
        ::futimens(fd, times);  // the content matters, its date less
    }
    // Closing can be where a full disk shows.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        // A write that returns 0 need not set errno, so EIO stands in when there is no code.
        if (error) *error = ErrorText(failure ? failure : EIO);
        return false;
    }
    pending_.append({temporary, QFile::encodeName(path)});
    // The result of Add covers the writing alone: a file that loses its name in this commit shows
    // up in Failed(), not here.
    if (pending_.size() >= filesPerSync_) Commit();
    return true;
}

void NewFileBatch::Commit() {
    if (pending_.isEmpty()) return;
    // Every file's content on disk before any takes its name: once for each file system the
    // files are on, rather than once a file.
    bool synced = true;
    QSet<QByteArray> folders;
    QSet<dev_t> systems;
    for (const Pending& file : std::as_const(pending_)) {
        const qsizetype slash = file.temporary.lastIndexOf('/');
        const QByteArray folder = slash <= 0 ? QByteArray("/") : file.temporary.left(slash);
        // 2000 files in three folders of one file system cost three opens and one syncfs.
        if (folders.contains(folder)) continue;
        folders.insert(folder);
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            synced = false;
        } else if (!systems.contains(info.st_dev)) {
            systems.insert(info.st_dev);
            if (::syncfs(fd) != 0) synced = false;
        }
        if (fd >= 0) ::close(fd);
    }
    for (const Pending& file : std::as_const(pending_)) {
        if (synced) {
            // RENAME_NOREPLACE makes the check and the rename one step, so a file created at the
            // target in the meantime survives.
            if (::renameat2(AT_FDCWD, file.temporary.constData(), AT_FDCWD, file.target.constData(),
                            RENAME_NOREPLACE) == 0)
                continue;
            // A file system that cannot rename without replacing: a new link never replaces.
            if ((errno == EINVAL || errno == ENOSYS) &&
                ::link(file.temporary.constData(), file.target.constData()) == 0) {
                ::unlink(file.temporary.constData());
                continue;
            }
        }
        ::unlink(file.temporary.constData());
        failed_.append(QFile::decodeName(file.target));
    }
    pending_.clear();
}

}  // namespace platform
