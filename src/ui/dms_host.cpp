#include "ui/dms_host.h"

#include "core/address_check.h"
#include "core/folders.h"
#include "core/ini_document.h"
#include "core/options.h"
#include "platform/engine/browser_engine.h"
#include "platform/shell/shell_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace dmshost {

namespace {

const QString kFileName = QStringLiteral("brisk.ini");
const QString kSection = QStringLiteral("MAIN");
const QString kKey = QStringLiteral("Host");

// A control character (a NUL, a line break, an escape) has no place in a server name: such a
// host is no host, and the question is asked.
bool HasControlCharacters(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

// The host in one "brisk.ini". `refused` is set when the file is there but was not read (not a
// regular file, too large, unreadable); that is told to the user once per run.
QString HostIn(const QString& path, bool* refused = nullptr) {
    platform::FileReadResult read;
    const core::IniDocument ini =
        core::IniDocument::fromFile(path, platform::kMaxSettingsIniBytes, &read);
    if (read.refused()) {
        if (refused) *refused = true;
        static QMutex mutex;
        static QSet<QString> told;
        QMutexLocker locker(&mutex);
        const QString key = path + u'\n' + read.reason;
        if (!told.contains(key)) {
            told.insert(key);
            locker.unlock();
            TCVOptions::ReportRefusedFile(path, read.reason);
        }
        return QString();
    }
    const QString host = ini.value(kSection, kKey).trimmed();
    return HasControlCharacters(host) ? QString() : host;
}

bool CanWrite(const QString& path) {
    // An installed program's folder is the package manager's, even for root.
    if (path == ProgramFilePath() && platform::ProgramIsInstalled()) return false;
    const QFileInfo file(path);
    if (file.exists()) return file.isFile() && file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

bool WriteTo(const QString& path, const QString& host) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Whatever else the file holds stays as it is; a file that could not be read whole is
    // not replaced.
    platform::FileReadResult read;
    core::IniDocument ini =
        core::IniDocument::fromFile(path, platform::kMaxSettingsIniBytes, &read);
    if (read.refused()) return false;
    ini.setValue(kSection, kKey, host);
    return ini.saveToFile(path);
}

// The administrator's host for every user, and whether it is locked ("[Locked]" "Host=1").
struct AdminHost {
    QString host;
    bool locked = false;
};

AdminHost ReadAdminHost() {
    const QString path = SystemFilePath();
    if (path.isEmpty()) return {};
    bool refused = false;
    AdminHost admin;
    admin.host = HostIn(path, &refused);
    if (refused) return {};
    const core::IniDocument ini =
        core::IniDocument::fromFile(path, nullptr, platform::kMaxSettingsIniBytes);
    admin.locked = !admin.host.isEmpty() &&
                   ini.value(QStringLiteral("Locked"), kKey).trimmed() == QLatin1String("1");
    return admin;
}

}  // namespace

QString SystemFilePath() {
    return GetSystemSettingsFile(kFileName);
}

bool IsHostLocked() {
    return ReadAdminHost().locked;
}

QString ProgramFilePath() {
    return platform::ProgramResourcePath(kFileName);
}

QString UserFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Marrowby/brisk/") + kFileName;
}

QString WritableFilePath() {
    const QString program = ProgramFilePath();
    return CanWrite(program) ? program : UserFilePath();
}

QString ReadHost() {
    const AdminHost admin = ReadAdminHost();
    if (admin.locked) return admin.host;
    const QString program = ProgramFilePath();
    bool programRefused = false;
    const QString programHost = HostIn(program, &programRefused);
    // A program file that cannot be read is not the one changes go to either.
    if (CanWrite(program) && !programRefused) {
        // The user's own host first, then the administrator's.
        return programHost.isEmpty() ? admin.host : programHost;
    }
    const QString user = HostIn(UserFilePath());
    if (!user.isEmpty()) return user;
    // The administrator's host comes before the one of a read-only program folder.
    return admin.host.isEmpty() ? programHost : admin.host;
}

bool WriteHost(const QString& host) {
    const QString value = host.trimmed();
    if (HasControlCharacters(value)) return false;
    // Only a server is stored: anything else would open a page that cannot exist.
    if (!addresscheck::HostProblem(value).isEmpty()) return false;
    // The administrator's host is the one every user has.
    if (IsHostLocked()) return false;
    const QString program = ProgramFilePath();
    if (CanWrite(program) && WriteTo(program, value)) return true;
    return WriteTo(UserFilePath(), value);
}

QString StartUrl(const QString& host) {
    const QString h = host.trimmed();
    if (h.isEmpty()) return QString();
    // A host written with its scheme is used as written: an explicit secure address keeps the
    // log-on off clear text, and "http://" is never doubled.
    for (const QLatin1String scheme : {QLatin1String("https://"), QLatin1String("http://")}) {
        if (h.startsWith(scheme, Qt::CaseInsensitive)) return h;
    }
    return QStringLiteral("http://") + h;
}

bool IsDmsPage(const QUrl& pageUrl, const QString& host) {
    const QString start = StartUrl(host);
    if (start.isEmpty()) return false;
    return platform::isSameOrigin(pageUrl, QUrl(start));
}

}  // namespace dmshost
