#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Writes many new files, each appearing whole or not at all, without bringing each one to disk
// on its own (which costs milliseconds a file): every file is written under a hidden temporary
// name beside its place, the written files are brought to disk together, some thousands at a
// time, and only then does each take its name. A name already taken by then is never replaced:
// that file is dropped and counted as failed. Files are named in the order they were added.
//
// Use it where many files are made at once (an import); a single file is written with
// WriteFileAtomically.
class NewFileBatch {
public:
    explicit NewFileBatch(int filesPerSync = 2048);
    ~NewFileBatch();  // commits what is still waiting
    NewFileBatch(const NewFileBatch&) = delete;
    NewFileBatch& operator=(const NewFileBatch&) = delete;

    // Writes `bytes` as the content of the new file `path` (its folder must exist), with the
    // modification time `modified` when that is valid. False, and nothing left behind, when it
    // could not be written (`error` says why).
    bool Add(const QString& path, const QByteArray& bytes, const QDateTime& modified = {},
             QString* error = nullptr);
    // Brings the files added so far to disk and gives each its name.
    void Commit();
    // The added files that could not take their names (the name was taken meanwhile, or the
    // disk failed), by the paths they were added with.
    const QStringList& Failed() const { return failed_; }

private:
    struct Pending {
        QByteArray temporary;
        QByteArray target;
    };
    QList<Pending> pending_;
    int filesPerSync_;
    QStringList failed_;
};

}  // namespace platform
