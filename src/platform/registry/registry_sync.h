#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <ctime>

#include <sys/stat.h>

// How instances that share the registry files stay in step: the lock a writer holds, the shared
// counters that announce a write, the stamp that tells one version of a file from another, and
// the bounded read of a hive file.
namespace platform::registry_detail {

qint64 clockNs(clockid_t clock);

// What identifies one version of a file without reading it.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    static FileStamp of(const struct stat& st);
    static FileStamp ofPath(const QByteArray& path);
    bool operator==(const FileStamp&) const = default;
};

// Missing: no file. Unusable: a file the hive can never be read from as it is (not a regular
// file, too large, no permission): set aside like a damaged one. Failed: a read that may work
// next time (an I/O error, too many open files).
enum class ReadResult { Read, Missing, Unusable, Failed };

ReadResult readWholeFile(const QByteArray& path, QByteArray& bytes, FileStamp& stamp,
                         QString* why = nullptr);

// A small shared file holding one counter per hive, bumped after every write.
class ChangeCounters {
public:
    ChangeCounters() = default;
    ~ChangeCounters() { unmap(); }
    ChangeCounters(const ChangeCounters&) = delete;
    ChangeCounters& operator=(const ChangeCounters&) = delete;

    bool isMapped() const { return base_ != nullptr; }
    void map(const QByteArray& path);
    void unmap();
    // Whether the mapped file is still the one at `path` (it may have been deleted).
    bool isCurrent(const QByteArray& path) const;
    quint64 load(int hive) const;
    quint64 bump(int hive);

private:
    quint64* base_ = nullptr;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// The lock shared by every instance writing one hive: an flock on a lock file beside it. The
// system drops it when its holder ends, however it ends, so a killed instance leaves no stale
// lock behind, and taking it costs no file creation or disk flush.
class HiveLock {
public:
    explicit HiveLock(const QString& path);
    ~HiveLock();
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    // Waits up to ten seconds for the lock.
    bool acquire();

private:
    QByteArray path_;
    int fd_ = -1;
};

// Renames a damaged file to "<name>.damaged-<time>", never over an existing file. Returns the
// new path, or an empty string when it could not be moved. A link is moved as a link; a folder
// is not the program's to move and stays.
QString moveAside(const QString& path);

}  // namespace platform::registry_detail
