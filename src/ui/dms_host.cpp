#include "ui/dms_host.h"

#include "core/ini_document.h"
#include "platform/engine/browser_engine.h"
#include "platform/shell/shell_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace dmshost {

namespace {

const QString kFileName = QStringLiteral("brisk.ini");
const QString kSection = QStringLiteral("MAIN");
const QString kKey = QStringLiteral("Host");

QString HostIn(const QString& path) {
    return core::IniDocument::fromFile(path).value(kSection, kKey).trimmed();
}

bool CanWrite(const QString& path) {
    const QFileInfo file(path);
    if (file.exists()) return file.isWritable();
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

bool WriteTo(const QString& path, const QString& host) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Whatever else the file holds stays as it is.
    core::IniDocument ini = core::IniDocument::fromFile(path);
    ini.setValue(kSection, kKey, host);
    return ini.saveToFile(path);
}

}  // namespace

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
    const QString program = ProgramFilePath();
    if (CanWrite(program)) return HostIn(program);
    const QString user = HostIn(UserFilePath());
    return user.isEmpty() ? HostIn(program) : user;
}

bool WriteHost(const QString& host) {
    const QString value = host.trimmed();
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
