#pragma once

// Shared by the fuzz targets: a Qt application object, a private scratch folder for readers
// that take a path, and a check that ends the run (so libFuzzer keeps the input) when a reader
// breaks one of its promises.

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace fuzzsupport {

inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(condition) \
    ((condition) ? void(0) : ::fuzzsupport::Fail(#condition, __FILE__, __LINE__))

// One application object for the whole run; some readers need one (events, codecs). It is never
// destroyed: libFuzzer ends the process with exit(), when Qt's own objects may be gone already.
inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "brisklet_fuzz";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A folder of this run's own, in memory when the system offers one.
inline const QString& ScratchFolder() {
    static const QString path = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        static QTemporaryDir dir(base + QStringLiteral("/brisklet-fuzz-XXXXXX"));
        if (!dir.isValid()) Fail("no scratch folder", __FILE__, __LINE__);
        return dir.path();
    }();
    return path;
}

// Writes the input into a file of the scratch folder and returns its path.
inline QString WriteScratchFile(const QString& name, const uint8_t* data, size_t size) {
    const QString path = ScratchFolder() + u'/' + name;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) Fail("cannot write the scratch file", __FILE__, __LINE__);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) Fail("cannot write the scratch file", __FILE__, __LINE__);
        done += size_t(n);
    }
    ::close(fd);
    return path;
}

}  // namespace fuzzsupport
