#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace platform {

// How far each kind of file the program reads may grow before it is refused. Every one of them
// is read whole into memory, so the caps keep a wrong or hostile file from taking the machine's
// memory: far beyond anything real, far below what would hurt.
inline constexpr qint64 kMaxHiveFileBytes = 64LL << 20;     // a registry hive
inline constexpr qint64 kMaxListFileBytes = 64LL << 20;     // block.dat, search.dat and the like
inline constexpr qint64 kMaxViewFileBytes = 16LL << 20;     // a ".kgp" view
inline constexpr qint64 kMaxIniFileBytes = 16LL << 20;      // a language file, other INI text
inline constexpr qint64 kMaxSettingsIniBytes = 1LL << 20;   // "brisk.ini"
inline constexpr qint64 kMaxShortcutFileBytes = 1LL << 20;  // a ".url" shortcut

enum class FileReadStatus {
    Read,        // read whole
    Missing,     // nothing there (or a dangling link)
    NotRegular,  // a folder, FIFO, socket or device: never opened for reading
    TooLarge,    // more than the cap
    Failed,      // there, but could not be read (no permission, an I/O error)
};

struct FileReadResult {
    FileReadStatus status = FileReadStatus::Missing;
    QString reason;  // why it was not read, in words; empty when read or missing
    int error = 0;   // errno of a failed open or read
    bool ok() const { return status == FileReadStatus::Read; }
    // Refused or unreadable: there, but not usable.
    bool refused() const {
        return status != FileReadStatus::Read && status != FileReadStatus::Missing;
    }
};

// Reads the whole of `path` into `bytes` when it is a regular file (or a link to one) of at most
// `maxBytes` bytes. Nothing else is ever read from: a FIFO, device or socket is refused without
// waiting for a writer, and a file that grows past the cap while it is read is refused too. On
// anything but Read, `bytes` is empty.
FileReadResult ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& bytes);
// The same on a path in the system's encoding; `st` (when given) receives the opened file's
// status when it was read.
FileReadResult ReadRegularFile(const QByteArray& nativePath, qint64 maxBytes, QByteArray& bytes,
                               struct stat* st);

// Why the thing at `path` is not read as a file ("it is a pipe, not a file", ...).
QString NotRegularFileReason(const QString& path);

// "64 MB" and the like, for the reasons above.
QString ByteSizeText(qint64 bytes);

}  // namespace platform
