#include "platform/system/associations.h"

#include "platform/registry/registry_store.h"
#include "platform/system/atomic_file.h"
#include "platform/system/default_browser.h"
#include "platform/system/desktop_entries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace platform {

namespace {

QString ShellKey(const QString& type) {
    return type + QStringLiteral("\\shell");
}

// The registry record: the program's verb becomes the default, with its command.
void TakeOverClass(RegistryStore& store, const QString& type, const QString& programPath) {
    const QString shell = ShellKey(type);
    const QString verb = QLatin1String(kShellVerb);
    const QString verbKey = shell + u'\\' + verb;
    store.createKey(Hive::ClassesRoot, shell);
    store.setString(Hive::ClassesRoot, shell, QString(), verb);
    store.createKey(Hive::ClassesRoot, verbKey);
    store.setString(Hive::ClassesRoot, verbKey, QString(), verb);
    store.createKey(Hive::ClassesRoot, verbKey + QStringLiteral("\\command"));
    store.setString(Hive::ClassesRoot, verbKey + QStringLiteral("\\command"), QString(),
                    QDir::toNativeSeparators(programPath) + QStringLiteral(" \"%1\""));
}

// The desktop record: brisklet.desktop first for every MIME type of the class that has another
// default, remembering that default.
void TakeOverMimeTypes(RegistryStore& store, const QString& type) {
    const QString ours = QLatin1String(kBriskletDesktopId);
    const QString path = UserMimeAppsPath();
    MimeAppsList list = MimeAppsList::fromFile(path);
    bool changed = false;
    for (const QString& mime : MimeTypesForAssociation(type)) {
        if (ChosenApplicationId(mime) == ours) continue;
        // What opens the type now, the program aside (it may handle the type without being
        // chosen). An empty record clears one left from an earlier time, so giving the type back
        // never brings in an application that was not the default just now.
        RecordPreviousDefault(store, mime, DefaultApplicationId(mime, ours));
        QStringList ids = list.defaults(mime);
        ids.removeAll(ours);
        ids.prepend(ours);
        list.setDefaults(mime, ids);
        changed = true;
    }
    if (changed) list.saveToFile(path);
}

// Quotes an Exec argument when it needs it, as the desktop entry rules say.
QString ExecArgument(const QString& arg) {
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg) needsQuotes = needsQuotes || kReserved.contains(c);
    QString out = arg;
    out.replace(u'%', QStringLiteral("%%"));
    if (!needsQuotes) return out;
    QString quoted;
    for (const QChar c : out) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// A desktop entry string value: backslashes doubled (the general escape rule), line ends kept
// out of the value.
QString EntryValue(const QString& value) {
    QString out = value;
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'\n', QStringLiteral("\\n"));
    return out;
}

}  // namespace

TAssociation ReadAssociation(RegistryStore& store, const QString& type) {
    TAssociation result;
    const QStringList mimeTypes = MimeTypesForAssociation(type);
    if (!mimeTypes.isEmpty()) {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(mimeTypes.first());
        if (mime.isValid()) result.Description = mime.comment();
    }
    const QString verb = QLatin1String(kShellVerb);
    if (!mimeTypes.isEmpty() &&
        ChosenApplicationId(mimeTypes.first()) == QLatin1String(kBriskletDesktopId)) {
        result.Verb = verb;
        return result;
    }
    // A registry record the desktop no longer agrees with does not make the program the owner.
    const QString stored =
        store.stringValue(Hive::ClassesRoot, ShellKey(type), QString()).value_or(QString());
    result.Verb = stored == verb ? QStringLiteral("open") : stored;
    return result;
}

TAssociation ReadAssociation(const QString& type) {
    return ReadAssociation(RegistryStore::instance(), type);
}

void SetAssociation(RegistryStore& store, const QString& type, bool on,
                    const QString& programPath) {
    if (MimeTypesForAssociation(type).isEmpty()) return;
    if (!on) {
        WithdrawAssociation(store, type, UserMimeAppsPath());
        return;
    }
    const auto verb = store.stringValue(Hive::ClassesRoot, ShellKey(type), QString());
    if (!verb || *verb != QLatin1String(kShellVerb)) TakeOverClass(store, type, programPath);
    // The desktop only starts an application it can find.
    EnsureBriskletDesktopEntry(programPath);
    TakeOverMimeTypes(store, type);
}

void SetAssociation(const QString& type, bool on) {
    SetAssociation(RegistryStore::instance(), type, on, QCoreApplication::applicationFilePath());
}

QString BriskletDesktopEntryText(const QString& programPath) {
    QStringList mimeTypes;
    for (const char* mime : {"text/html", "application/xhtml+xml", "x-scheme-handler/http",
                             "x-scheme-handler/https", "application/x-mswinurl"})
        mimeTypes << QLatin1String(mime);
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Version=1.0\n");
    text += QStringLiteral("Name=Brisklet\n");
    text += QStringLiteral("Icon=brisklet\n");
    text +=
        QStringLiteral("Exec=") + EntryValue(ExecArgument(programPath)) + QStringLiteral(" %U\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Network;WebBrowser;\n");
    text += QStringLiteral("MimeType=") + mimeTypes.join(u';') + QStringLiteral(";\n");
    return text;
}

QString BriskletDesktopEntryPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("applications/") + QLatin1String(kBriskletDesktopId));
}

bool EnsureBriskletDesktopEntry(const QString& programPath) {
    const QString path = BriskletDesktopEntryPath();
    if (QFileInfo::exists(path)) return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteFileAtomically(path, BriskletDesktopEntryText(programPath).toUtf8());
}

}  // namespace platform
