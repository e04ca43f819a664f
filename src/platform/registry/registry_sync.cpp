/*
 * Lets instances that share hive files exclude one another, notice one another's writes, and read
 * or set aside a file. HiveLock holds its lock through an open descriptor, ChangeCounters its
 * numbers through a shared mapping. Both outlive deletion of the file behind them, so both compare
 * the held inode with the one FileStamp finds at the path. Counters read 0 until map() succeeds,
 * so it has to come before load() and bump().
 */
#include "platform/registry/registry_sync.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/system/bounded_file.h"

namespace platform::registry_detail {

namespace {

constexpr int kLockTimeoutMs = 10'000;
// Room for eight 64-bit counters, so the hive number given to load() or bump() must lie between 0
// and 7.
constexpr off_t kCounterFileSize = 64;

// Widening before the multiplication keeps the product in 64 bits; 2 s and 5 ns give 2000000005.
qint64 toNs(const timespec& ts) {
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

qint64 clockNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return toNs(ts);
}

FileStamp FileStamp::of(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size, toNs(st.st_mtim), toNs(st.st_ctim)};
}

FileStamp FileStamp::ofPath(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? of(st) : FileStamp{};
}

ReadResult readWholeFile(const QByteArray& path, QByteArray& bytes, FileStamp& stamp,
                         QString* why) {
    // Only a completed read fills the stamp; after any other result its exists is false.
    stamp = {};
    struct stat st {};
    const FileReadResult read = ReadRegularFile(path, kMaxHiveFileBytes, bytes, &st);
    if (why) *why = read.reason;
    switch (read.status) {
        case FileReadStatus::Read:
            stamp = FileStamp::of(st);
            return ReadResult::Read;
        case FileReadStatus::Missing:
            return ReadResult::Missing;
        case FileReadStatus::NotRegular:
        case FileReadStatus::TooLarge:
            return ReadResult::Unusable;
        case FileReadStatus::Failed:
            break;
    }
    // These errors lie in the path or the file itself, so a retry would meet them again; others,
    // such as EIO or EMFILE, may pass.
    switch (read.error) {
        case EACCES:
        case EPERM:
        case ELOOP:
        case ENXIO:
        case ENODEV:
        case ENAMETOOLONG:
        case EOVERFLOW:
        case EISDIR:
            return ReadResult::Unusable;
        default:
            return ReadResult::Failed;
    }
}

// A file shorter than 64 bytes is extended with zeros, so new counters start at 0; one already
// that long keeps its counts.
void ChangeCounters::map(const QByteArray& path) {
    unmap();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) return;
    struct stat st {};
    // Only a file of ours is shared: anything else in its place (a device, a pipe) is left.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        (st.st_size >= kCounterFileSize || ::ftruncate(fd, kCounterFileSize) == 0)) {
        // The mapping stays valid after the descriptor is closed below.
        void* base =
            ::mmap(nullptr, size_t(kCounterFileSize), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (base != MAP_FAILED) {
            base_ = static_cast<quint64*>(base);
            device_ = st.st_dev;
            inode_ = st.st_ino;
        }
    }
    ::close(fd);
}

void ChangeCounters::unmap() {
    if (base_) ::munmap(base_, size_t(kCounterFileSize));
    base_ = nullptr;
}

bool ChangeCounters::isCurrent(const QByteArray& path) const {
    const FileStamp stamp = FileStamp::ofPath(path);
    return base_ && stamp.exists && stamp.device == device_ && stamp.inode == inode_;
}

quint64 ChangeCounters::load(int hive) const {
    return base_ ? std::atomic_ref<quint64>(base_[hive]).load(std::memory_order_acquire) : 0;
}

// fetch_add returns the old count, so 1 is added to report the new one: 4 becomes 5 and 5 is
// returned.
quint64 ChangeCounters::bump(int hive) {
    return base_ ? std::atomic_ref<quint64>(base_[hive]).fetch_add(1, std::memory_order_acq_rel) + 1
                 : 0;
}

HiveLock::HiveLock(const QString& path) : path_(QFile::encodeName(path)) {}

HiveLock::~HiveLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool HiveLock::acquire() {
    QElapsedTimer timer;
    timer.start();
    int pauseUs = 50;
    for (;;) {
        // Close-on-exec keeps a program started meanwhile from inheriting the descriptor, which
        // would hold the lock after this object closes its own.
        if (fd_ < 0)
            fd_ = ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd_ < 0) return false;
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            // Someone may have deleted the lock file meanwhile; then this lock guards nothing and
            // the one at the path counts.
            struct stat held {};
            if (::fstat(fd_, &held) == 0 && FileStamp::ofPath(path_).inode == held.st_ino)
                return true;
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (timer.hasExpired(kLockTimeoutMs)) return false;
        ::usleep(useconds_t(pauseUs));
        // Waits grow 50, 100, 200, 400, 800, then 1000 microseconds, so a short hold costs little
        // delay and a long one few wakeups.
        pauseUs = std::min(pauseUs * 2, 1000);
    }
}

QString moveAside(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // The second try appends "-2", the last "-100"; if all those names are taken, the file stays
    // where it is.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const QString candidate =
            attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        const QByteArray target = QFile::encodeName(candidate);
        if (::renameat2(AT_FDCWD, native.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return {};
        // A file system without RENAME_NOREPLACE: look first.
        if (::lstat(target.constData(), &st) == 0) continue;
        if (::rename(native.constData(), target.constData()) == 0) return candidate;
        return {};
    }
    return {};
}

}  // namespace platform::registry_detail
