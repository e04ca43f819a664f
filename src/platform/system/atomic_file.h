#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes `bytes` as the whole new content of `path`: into a temporary file beside it, which is
// renamed over the old file only once every byte is on disk. On any failure (full disk, file
// size limit, no permission) the old file stays as it was and false is returned, with the reason
// in `error` when given.
//
// Use this rather than QSaveFile directly: a buffered QSaveFile can report a successful commit
// after a failed write, renaming a cut-short file over the good one.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace platform
