#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace testsupport {

// Points HOME and every XDG folder at a fresh temporary folder for as long as it lives, and puts
// the previous values back afterwards. main() installs one for the whole test program; a test
// that needs an untouched home of its own makes another.
class ScopedTestHome {
public:
    ScopedTestHome();
    ~ScopedTestHome();
    ScopedTestHome(const ScopedTestHome&) = delete;
    ScopedTestHome& operator=(const ScopedTestHome&) = delete;

    QString path() const { return dir_.path(); }
    QString configHome() const { return dir_.path() + "/config"; }
    QString dataHome() const { return dir_.path() + "/data"; }
    QString cacheHome() const { return dir_.path() + "/cache"; }
    QString stateHome() const { return dir_.path() + "/state"; }
    QString runtimeDir() const { return dir_.path() + "/runtime"; }
    // $XDG_CONFIG_DIRS: the system-wide settings folder (empty unless a test fills it).
    QString systemConfigDir() const { return dir_.path() + "/etc-xdg"; }

private:
    QTemporaryDir dir_;
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Folder of the built program and its helper programs (bin/ of the build tree).
QString programDir();

// Lets events run until `condition` holds; false when `timeoutMs` passed first.
template <class Condition>
bool WaitUntil(Condition condition, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(10);
    }
    return true;
}

// The whole content of a file; `missing` when it cannot be read.
inline QByteArray ReadFile(const QString& path, const QByteArray& missing = QByteArray()) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : missing;
}

// Writes a fixture file, making its folder first.
inline bool WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace testsupport
