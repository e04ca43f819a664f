#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include "platform/system/bounded_file.h"

namespace platform {

// Writes `bytes` as the whole new content of `path`: into a temporary file beside it, which is
// renamed over the old file only once every byte is on disk. On any failure (full disk, file
// size limit, no permission) the old file stays as it was and false is returned, with the reason
// in `error` when given.
//
// Use this rather than QSaveFile directly: a buffered QSaveFile can report a successful commit
// after a failed write, renaming a cut-short file over the good one.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same, the new file getting exactly `mode` (0644 and the like) whatever the process's
// umask and whatever mode an old file had.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, mode_t mode, QString* error);

// What CopyRegularFile did.
struct FileCopyResult {
    FileReadResult read;   // how the source was read: nothing is written unless read.ok()
    bool written = false;  // the target holds the copy
    QString writeError;    // why the copy could not be written, when the source was read
};

// Copies the file at `from` to `to` through the same reader as every file the program reads:
// only a regular file of at most `maxBytes` is read, a pipe, device or folder is refused without
// waiting for it. The copy is written whole (as WriteFileAtomically writes) with mode 0644, read
// by everyone and written by its owner alone, whatever mode the source had.
FileCopyResult CopyRegularFile(const QString& from, const QString& to, qint64 maxBytes);

}  // namespace platform
