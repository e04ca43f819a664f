/*
 * Finds installed applications from their desktop entry files, works out which one handles a MIME
 * type, and starts programs. Searches go through the application folders in order, and an id found
 * in an earlier folder hides the same id in later ones. To start an application, its id is
 * resolved to a file, the file is read, its Exec line is split by ParseDesktopExec, and the result
 * goes to StartProcess. Processes and addresses leave through two replaceable functions, which
 * ScopedLaunchOverride can swap for a while. Entries and lists are read from disk on each call.
 */
#include "platform/system/desktop_entries.h"

#include "platform/system/default_browser.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace platform {

namespace {

// Returns a reference to a static created on first use, so ScopedLaunchOverride can assign a new
// function through it and later calls pick that up. The default starts a detached process with the
// arguments as a list; no shell interprets them, and the process can outlive this one.
ProcessStarter& CurrentStarter() {
    static ProcessStarter starter = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    return starter;
}

UrlOpener& CurrentOpener() {
    static UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// The groups of a key file as (group, key, value) lines; values keep their escapes.
struct KeyFileLine {
    QString group;
    QString key;
    QString value;
};

// A file that cannot be opened gives the same empty list as an empty file, so callers can go
// through candidate paths without checking first that they exist. Lines keep their file order,
// which the callers rely on for precedence.
QList<KeyFileLine> ReadKeyFile(const QString& path) {
    QList<KeyFileLine> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return out;
    QString group;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            group = trimmed.mid(1, trimmed.size() - 2);
            continue;
        }
        // Only the first "=" separates, so "Exec=app --url=%u" keeps "app --url=%u" as its value.
        // A line with no "=" or with nothing before it is skipped.
        const int eq = trimmed.indexOf(u'=');
        if (eq <= 0) continue;
        out.append({group, trimmed.left(eq).trimmed(), trimmed.mid(eq + 1).trimmed()});
    }
    return out;
}

QStringList SplitList(const QString& value) {
    QStringList items;
    // Lists usually end in ";", which would otherwise leave an empty last item. "a.desktop;
    // ;b.desktop;" gives two ids.
    for (const QString& item : value.split(u';', Qt::SkipEmptyParts)) {
        if (!item.trimmed().isEmpty()) items << item.trimmed();
    }
    return items;
}

// The desktop entries of one applications folder, by desktop id (subfolders join the id with
// "-", as the freedesktop menu rules say).
QHash<QString, QString> EntriesOfFolder(const QString& folder) {
    QHash<QString, QString> entries;
    const QDir root(folder);
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString path = it.next();
        // The id comes from the path below the folder: "sub/app.desktop" becomes
        // "sub-app.desktop". The path is stored beside it because the id alone does not tell which
        // "-" was a folder separator.
        QString id = root.relativeFilePath(path);
        id.replace(u'/', u'-');
        entries.insert(id, path);
    }
    return entries;
}

// The ids listed for `mimeType` in a folder's mimeinfo.cache, in order.
QStringList CachedIds(const QString& folder, const QString& mimeType) {
    QStringList ids;
    // The cache is used for its order alone. ApplicationsForMimeType checks that the files exist
    // and declare the type, so an outdated or absent cache does not change which applications are
    // found.
    for (const KeyFileLine& line : ReadKeyFile(QDir(folder).filePath("mimeinfo.cache"))) {
        if (line.group == QLatin1String("MIME Cache") &&
            line.key.compare(mimeType, Qt::CaseInsensitive) == 0)
            ids << SplitList(line.value);
    }
    return ids;
}

// Serves both to load an application and to test whether an id is usable: it gives nothing for an
// unknown id and for an entry that ReadDesktopApplication rejects, such as a hidden one.
std::optional<DesktopApplication> InstalledApplication(const QString& desktopId) {
    const QString path = FindDesktopEntry(desktopId);
    if (path.isEmpty()) return std::nullopt;
    return ReadDesktopApplication(path, desktopId);
}

// The mimeapps.list files in the order the freedesktop rules read them.
QStringList MimeAppsLists() {
    QStringList desktops;
    for (const QString& name :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << name.toLower();
    // Within a folder the lists of the current desktops come before the general one. With
    // XDG_CURRENT_DESKTOP set to "One:Two" the order is one-mimeapps.list, two-mimeapps.list,
    // mimeapps.list.
    auto listsIn = [&](const QString& folder) {
        QStringList files;
        for (const QString& desktop : desktops)
            files << QDir(folder).filePath(desktop + QStringLiteral("-mimeapps.list"));
        files << QDir(folder).filePath(QStringLiteral("mimeapps.list"));
        return files;
    };
    QStringList files;
    // Configuration folders come before application folders, so a choice in the user's
    // configuration is met before defaults installed with the data files.
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << listsIn(folder);
    for (const QString& folder : ApplicationFolders()) files << listsIn(folder);
    return files;
}

}  // namespace

QString FindDesktopEntry(const QString& desktopId) {
    // The id is joined to a folder path below, so a "/" or a leading "." is refused to keep the
    // lookup from reaching outside the application folders.
    if (desktopId.isEmpty() || desktopId.contains(u'/') || desktopId.startsWith(u'.')) return {};
    for (const QString& folder : ApplicationFolders()) {
        // The plain file name is tried first, which avoids walking the whole folder tree in the
        // common case. Both forms are tried in one folder before moving to the next, so folder
        // order outranks the way the id is written.
        const QString direct = QDir(folder).filePath(desktopId);
        if (QFileInfo(direct).isFile()) return direct;
        // An id with "-" may stand for a file in a subfolder.
        const QHash<QString, QString> entries = EntriesOfFolder(folder);
        const auto found = entries.constFind(desktopId);
        if (found != entries.constEnd()) return found.value();
    }
    return {};
}

// Every program started from here passes through this function, so an override of the starter
// covers them all. The result says whether the process was started, not how it ended.
bool StartProcess(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) return false;
    return CurrentStarter()(program, arguments);
}

bool OpenExternalUrl(const QUrl& url) {
    return CurrentOpener()(url);
}

// The current functions are copied before either is replaced. An empty argument leaves that
// function as it was, so a caller may override just one of the two.
ScopedLaunchOverride::ScopedLaunchOverride(ProcessStarter starter, UrlOpener opener)
    : previousStarter_(CurrentStarter()), previousOpener_(CurrentOpener()) {
    if (starter) CurrentStarter() = std::move(starter);
    if (opener) CurrentOpener() = std::move(opener);
}

// Restores what was in place at construction, not the built-in defaults, so overrides can be
// nested as long as the inner one is destroyed first.
ScopedLaunchOverride::~ScopedLaunchOverride() {
    CurrentStarter() = std::move(previousStarter_);
    CurrentOpener() = std::move(previousOpener_);
}

QStringList ApplicationFolders() {
    QStringList folders;
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString folder = QDir(data).filePath(QStringLiteral("applications"));
        // A data folder may be listed twice. Keeping its first position preserves precedence and
        // saves scanning it again.
        if (!folders.contains(folder)) folders << folder;
    }
    return folders;
}

std::optional<DesktopApplication> ReadDesktopApplication(const QString& path, const QString& id) {
    DesktopApplication app;
    app.id = id;
    app.path = path;
    bool hasGroup = false;
    QString type;
    bool hidden = false;
    for (const KeyFileLine& line : ReadKeyFile(path)) {
        // Other groups, such as those for extra actions, can have their own Name and Exec, which
        // must not replace the main ones.
        if (line.group != QLatin1String("Desktop Entry")) continue;
        hasGroup = true;
        // Keys are compared whole, so a translated "Name[de]" is not taken for the name. If a key
        // is repeated, the last line wins.
        if (line.key == QLatin1String("Name"))
            app.name = line.value;
        else if (line.key == QLatin1String("Exec"))
            app.exec = line.value;
        else if (line.key == QLatin1String("Type"))
            type = line.value;
        else if (line.key == QLatin1String("MimeType"))
            app.mimeTypes = SplitList(line.value);
        else if (line.key == QLatin1String("Hidden"))
            hidden = line.value == QLatin1String("true");
    }
    // Links and folders are also described by desktop entries, hence the check of the type.
    // Without an Exec line there would be nothing to start.
    if (!hasGroup || hidden || type != QLatin1String("Application") || app.exec.isEmpty())
        return std::nullopt;
    // Only the last suffix is cut: "org.sample.app.desktop" gives "org.sample.app".
    if (app.name.isEmpty()) app.name = QFileInfo(path).completeBaseName();
    return app;
}

QList<DesktopApplication> ApplicationsForMimeType(const QString& mimeType) {
    QList<DesktopApplication> apps;
    QSet<QString> seen;  // ids found in an earlier folder, usable or not
    for (const QString& folder : ApplicationFolders()) {
        const QHash<QString, QString> entries = EntriesOfFolder(folder);
        QStringList order;
        // Cached ids come first in their own order, skipping any whose file is gone. The rest
        // follow sorted, because a hash has no stable order and the list would otherwise vary
        // between runs. Entries a, b and c with b cached give b, a, c.
        for (const QString& id : CachedIds(folder, mimeType)) {
            if (entries.contains(id) && !order.contains(id)) order << id;
        }
        QStringList rest = entries.keys();
        std::sort(rest.begin(), rest.end());
        for (const QString& id : rest) {
            if (!order.contains(id)) order << id;
        }
        for (const QString& id : order) {
            if (seen.contains(id)) continue;
            const auto app = ReadDesktopApplication(entries.value(id), id);
            if (!app) continue;
            const bool handles =
                std::any_of(app->mimeTypes.begin(), app->mimeTypes.end(), [&](const QString& type) {
                    return type.compare(mimeType, Qt::CaseInsensitive) == 0;
                });
            if (!handles) continue;
            seen.insert(id);
            apps << *app;
        }
        // Ids that were hidden, unusable or of another type are marked too. A user's copy with
        // "Hidden=true" thus hides the system entry of the same name instead of letting it
        // reappear from a later folder.
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) seen.insert(it.key());
    }
    return apps;
}

// Looks for an answer in three stages: an explicit default in the lists, then an added
// association, then any installed application that declares the type. `excluded` is treated as
// removed from the start, so it cannot be returned by any stage.
QString DefaultApplicationId(const QString& mimeType, const QString& excluded) {
    QSet<QString> removed;
    if (!excluded.isEmpty()) removed.insert(excluded);
    QStringList added;
    for (const QString& file : MimeAppsLists()) {
        const QList<KeyFileLine> lines = ReadKeyFile(file);
        for (const KeyFileLine& line : lines) {
            if (line.key.compare(mimeType, Qt::CaseInsensitive) != 0) continue;
            if (line.group == QLatin1String("Default Applications")) {
                for (const QString& id : SplitList(line.value)) {
                    // An id that is no longer installed is passed over for the next one:
                    // "gone.desktop;alt.desktop;" gives alt.desktop. If none fits, the later lists
                    // are tried.
                    if (!removed.contains(id) && InstalledApplication(id)) return id;
                }
            }
        }
        // Associations are read in a second pass, after this file's defaults, so a removal affects
        // the defaults of later files but not those of the same file.
        for (const KeyFileLine& line : lines) {
            if (line.key.compare(mimeType, Qt::CaseInsensitive) != 0) continue;
            if (line.group == QLatin1String("Added Associations")) {
                for (const QString& id : SplitList(line.value)) {
                    if (!removed.contains(id) && !added.contains(id)) added << id;
                }
            } else if (line.group == QLatin1String("Removed Associations")) {
                for (const QString& id : SplitList(line.value)) removed.insert(id);
            }
        }
    }
    // Added associations wait until all the lists are read, so an explicit default in a later list
    // still comes before them.
    for (const QString& id : added) {
        if (!removed.contains(id) && InstalledApplication(id)) return id;
    }
    for (const DesktopApplication& app : ApplicationsForMimeType(mimeType)) {
        if (!removed.contains(app.id)) return app.id;
    }
    return {};
}

// Unlike DefaultApplicationId, this reports the first id written down, without checking that it is
// installed and without falling back to associations or installed applications. Empty therefore
// means that no choice is recorded, not that nothing can open the type.
QString ChosenApplicationId(const QString& mimeType) {
    for (const QString& file : MimeAppsLists()) {
        for (const KeyFileLine& line : ReadKeyFile(file)) {
            if (line.group != QLatin1String("Default Applications") ||
                line.key.compare(mimeType, Qt::CaseInsensitive) != 0)
                continue;
            const QStringList ids = SplitList(line.value);
            if (!ids.isEmpty()) return ids.first();
        }
    }
    return {};
}

QStringList ApplicationCommand(const QString& exec, const QString& document) {
    return ParseDesktopExec(exec, document);
}

bool StartApplication(const QString& desktopId) {
    const auto app = InstalledApplication(desktopId);
    if (!app) return false;
    // Parsing without a document drops the field codes, so "app %u" starts as plain "app".
    QStringList args = ParseDesktopExec(app->exec);
    if (args.isEmpty()) return false;
    // Taking the program out of the list leaves exactly its arguments; passing the list whole
    // would hand the program its own name as the first one.
    const QString program = args.takeFirst();
    return StartProcess(program, args);
}

bool StartApplication(const QString& desktopId, const QString& document) {
    const auto app = InstalledApplication(desktopId);
    if (!app) return false;
    QStringList args = ApplicationCommand(app->exec, document);
    if (args.isEmpty()) return false;
    const QString program = args.takeFirst();
    return StartProcess(program, args);
}

// The text follows the rules of an Exec line: double quotes group words, field codes are dropped
// and a literal percent sign is written "%%". As no shell is involved, pipes and variables reach
// the program as ordinary text.
bool RunCommandLine(const QString& commandLine) {
    QStringList args = ParseDesktopExec(commandLine);
    if (args.isEmpty()) return false;
    const QString program = args.takeFirst();
    return StartProcess(program, args);
}

QList<DesktopApplication> HtmlEditors() {
    return ApplicationsForMimeType(QStringLiteral("text/html"));
}

// Builds the command without starting it, with the program as the first element. An empty list
// means that the editor is not installed or its Exec line is malformed, so check for that before
// taking the first element.
QStringList EditorCommand(const QString& desktopId, const QString& path) {
    const auto app = InstalledApplication(desktopId);
    if (!app) return {};
    return ApplicationCommand(app->exec, path);
}

}  // namespace platform
