/*
 * Turns environment variables and the executable's location into the paths the program uses.
 * System folders come from XDG variables or Qt; the program's own start from ProgramFolder, on
 * which the resource lookup and the installed test both build, so a folder set for testing moves
 * all three. That override is the one piece of shared state, held without a lock, while the disk
 * is looked at again on each resource lookup.
 */
#include "platform/shell/shell_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace platform {

namespace {

// An unset, empty or relative value falls back to the folder below home, as the XDG rules ask;
// cleanPath turns "/data/" into "/data".
QString XdgFolder(const char* variable, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + "/" + fallbackBelowHome);
}

QString& ProgramFolderOverride() {
    static QString folder;
    return folder;
}

}  // namespace

QString SpecialFolderPath(SpecialFolder folder) {
    switch (folder) {
        case SpecialFolder::AppData:
            return XdgFolder("XDG_DATA_HOME", ".local/share");
        case SpecialFolder::LocalAppData:
            return XdgFolder("XDG_STATE_HOME", ".local/state");
        case SpecialFolder::History:
            return XdgFolder("XDG_CACHE_HOME", ".cache") + "/brisklet/History";
        case SpecialFolder::Desktop:
            return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    }
    return {};
}

QString ExpandEnvironmentStrings(const QString& text, int maxLength) {
    // A match fills one group: 1 for %A%, 2 for ${A}, 3 for $A. Inserted values are not searched
    // again, so a value holding "$B" stays as it is.
    static const QRegularExpression reference(QStringLiteral(
        R"(%([A-Za-z_][A-Za-z0-9_]*)%|\$\{([A-Za-z_][A-Za-z0-9_]*)\}|\$([A-Za-z_][A-Za-z0-9_]*))"));
    QString result;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(text).mid(last, m.capturedStart() - last);
        // A variable set to nothing expands to nothing; only an unset one leaves %NAME% standing.
        if (m.hasCaptured(1)) {
            const QByteArray name = m.captured(1).toLocal8Bit();
            result += qEnvironmentVariableIsSet(name.constData())
                          ? qEnvironmentVariable(name.constData())
                          : m.captured(0);
        } else {
            const QString name = m.hasCaptured(2) ? m.captured(2) : m.captured(3);
            result += qEnvironmentVariable(name.toLocal8Bit().constData());
        }
        last = m.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result.left(maxLength);
}

QString ProgramFolder() {
    // A copy, so the added "/" never reaches the stored override.
    QString folder = ProgramFolderOverride();
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

void SetProgramFolderForTesting(const QString& folder) {
    ProgramFolderOverride() = folder;
}

QString ProgramResourcePath(const QString& name) {
    const QString beside = ProgramFolder() + name;
    if (QFileInfo::exists(beside)) return beside;
    // From "/opt/x/bin/" this gives "/opt/x/share/brisklet/" and the name.
    const QString shared = QDir::cleanPath(ProgramFolder() + "../share/brisklet/" + name);
    if (QFileInfo::exists(shared) || ProgramIsInstalled()) return shared;
    return beside;
}

bool ProgramIsInstalled() {
    // The language files are what every tree of the program has.
    return !QFileInfo::exists(ProgramFolder() + QStringLiteral("Languages")) &&
           QFileInfo(ProgramFolder() + QStringLiteral("../share/brisklet/Languages")).isDir();
}

}  // namespace platform
