#pragma once

#include <QString>
#include <QTemporaryDir>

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

private:
    QTemporaryDir dir_;
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Folder of the built program and its helper programs (bin/ of the build tree).
QString programDir();

}  // namespace testsupport
