#pragma once

// What the tests that run the whole program as a separate process share: short temporary
// folders, a private session bus, one running instance with a home of its own, and a program
// folder whose "brisk.ini" names the fixture server.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <utility>

#include <unistd.h>

#include "platform/ipc/handover.h"
#include "support/test_env.h"

namespace programtest {

// A short temporary folder: socket paths must stay below the system's limit of 108 bytes.
inline std::unique_ptr<QTemporaryDir> ShortTempDir() {
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/a-XXXXXX"));
    return dir->isValid() ? std::move(dir) : nullptr;
}

inline bool WaitForProcess(QProcess& process, int timeoutMs) {
    return testsupport::WaitUntil([&] { return process.state() == QProcess::NotRunning; },
                                  timeoutMs);
}

inline void EndProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A session bus that only this test's processes use. It activates nothing: a call made while
// no instance runs fails instead of starting one.
class PrivateBus {
public:
    bool start() {
        folder_ = ShortTempDir();
        if (!folder_) return false;
        const QString config = folder_->filePath("bus.conf");
        const QByteArray text =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>unix:dir=" +
            folder_->path().toUtf8() +
            "</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n";
        if (!testsupport::WriteFile(config, text)) return false;
        daemon_.start(QStandardPaths::findExecutable("dbus-daemon"),
                      {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(10000)) return false;
        QByteArray out;
        while (!out.contains('\n') && daemon_.waitForReadyRead(10000))
            out += daemon_.readAllStandardOutput();
        address_ = QString::fromUtf8(out.trimmed());
        return !address_.isEmpty();
    }
    ~PrivateBus() { EndProcess(daemon_); }
    QString address() const { return address_; }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QProcess daemon_;
    QString address_;
};

// One running Brisklet with a home of its own (and a runtime folder of its own, unless it is
// given one to share with other instances).
class Instance {
public:
    bool start(const QString& program, QProcessEnvironment env,
               const QString& sharedRuntimeDir = QString()) {
        home_ = ShortTempDir();
        if (!home_) return false;
        const QString root = home_->path();
        const std::pair<const char*, const char*> folders[] = {{"HOME", ""},
                                                               {"XDG_CONFIG_HOME", "/c"},
                                                               {"XDG_DATA_HOME", "/d"},
                                                               {"XDG_CACHE_HOME", "/k"},
                                                               {"XDG_STATE_HOME", "/s"},
                                                               {"XDG_RUNTIME_DIR", "/r"},
                                                               {"TMPDIR", "/t"}};
        for (const auto& [name, sub] : folders) {
            QDir().mkpath(root + sub);
            env.insert(name, root + sub);
        }
        if (!sharedRuntimeDir.isEmpty()) {
            runtimeDir_ = sharedRuntimeDir;
            env.insert("XDG_RUNTIME_DIR", runtimeDir_);
        }
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, {});
        return process_.waitForStarted(10000);
    }
    ~Instance() { EndProcess(process_); }

    // The instance's home folder (its XDG folders are below it).
    QString home() const { return home_->path(); }
    QString runtimeDir() const {
        return runtimeDir_.isEmpty() ? home_->path() + "/r" : runtimeDir_;
    }
    QString socketPath() const {
        return runtimeDir() + "/" + QLatin1String(platform::kHandOverName);
    }
    QProcess& process() { return process_; }
    qint64 pid() const { return process_.processId(); }
    // What the program printed so far, for failure messages.
    std::string output() { return process_.readAll().toStdString(); }

private:
    std::unique_ptr<QTemporaryDir> home_;
    QString runtimeDir_;
    QProcess process_;
};

// A program folder of the test's own: the program itself (a copy, so that it takes this folder
// as its own) with the shared resources beside it and a "brisk.ini" naming the fixture server.
inline bool MakeProgramFolder(const QString& folder, const QString& host) {
    const QString bin = testsupport::programDir();
    const QString program = folder + "/brisklet";
    if (::link(QFile::encodeName(bin + "/brisklet").constData(),
               QFile::encodeName(program).constData()) != 0 &&
        !QFile::copy(bin + "/brisklet", program))
        return false;
    for (const char* resource : {"Languages", "DefData", "Sounds"}) {
        if (QFileInfo::exists(bin + "/" + resource) &&
            !QFile::link(bin + "/" + resource, folder + "/" + resource))
            return false;
    }
    return testsupport::WriteFile(folder + "/brisk.ini", "[MAIN]\nHost=" + host.toUtf8() + "\n");
}

}  // namespace programtest
