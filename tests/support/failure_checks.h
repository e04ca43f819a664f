#pragma once

// What tests of failing files look at: what the program told the user, and whether a file was
// left as it was.

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include "core/options.h"

namespace testsupport {

// What the settings store reports for the user while this lives.
class ReportedFailures {
public:
    ReportedFailures() {
        TCVOptions::SetFailureReporter([this](const QString& message) { messages << message; });
    }
    ~ReportedFailures() { TCVOptions::SetFailureReporter({}); }
    QStringList messages;
};

// A file's kind and mode, as far as a failed read or save must leave them alone.
struct FileLook {
    bool exists = false;
    bool folder = false;
    mode_t mode = 0;
    bool operator==(const FileLook&) const = default;
};
inline FileLook LookAt(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return {};
    return {true, S_ISDIR(info.st_mode), info.st_mode & 07777};
}

}  // namespace testsupport
