/*
 * Finds folders and files by trying candidates in order of preference and taking the first that
 * serves. GetDataFolder is the base for the views and favorites folders: it tries the configured
 * folder, then the user's shell folder, then the system's. When it has to create the default
 * folder, it fills it from the older one through CopyTree, which hands each file to CopyDataFile.
 * Results are not remembered, so each call looks at the settings and the disk again and may create
 * a folder.
 */
#include "core/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "core/options.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "platform/system/atomic_file.h"
#include "platform/system/desktop_entries.h"

namespace {

constexpr const char* kExplorerKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer";

platform::RegistryStore& StoreOf(platform::RegistryStore* store) {
    return store ? *store : platform::RegistryStore::instance();
}

bool IsDirectory(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// "AppData" (or "Local AppData") from the shell-folder settings, else the system's folder.
QString UserFolder(const QString& shellName, platform::SpecialFolder fallback,
                   platform::RegistryStore* store) {
    QString folder = GetShellFolder(shellName, store);
    // The fallback is returned without a test, so it may not exist yet; the mkpath in
    // GetDataFolder creates missing parents as well.
    if (!IsDirectory(folder)) folder = platform::SpecialFolderPath(fallback);
    return folder;
}

}  // namespace

QString WithBackslash(const QString& path) {
    // An empty path becomes the separator alone, which is the root folder on Unix, so
    // GetDataFolder tests the configured folder for empty first.
    if (path.endsWith(QDir::separator())) return path;
    return path + QDir::separator();
}

QString GetShellFolder(const QString& name, platform::RegistryStore* store) {
    platform::RegistryStore& registry = StoreOf(store);
    for (const char* sub : {"User Shell Folders", "Shell Folders"}) {
        const QString key =
            QStringLiteral("%1\\%2").arg(QLatin1String(kExplorerKey), QLatin1String(sub));
        // A missing value counts as empty, and a value that names no existing folder moves the
        // loop on to the second key.
        const QString value =
            registry.stringValue(platform::Hive::CurrentUser, key, name).value_or(QString());
        const QString expanded = platform::ExpandEnvironmentStrings(value, 511);
        if (IsDirectory(expanded)) return expanded;
    }
    return {};
}

QString GetOlderDataFolder(platform::RegistryStore* store) {
    // The path is only put together, not created or tested; GetDataFolder tests it before copying.
    const QString base =
        UserFolder(QStringLiteral("Local AppData"), platform::SpecialFolder::LocalAppData, store);
    return WithBackslash(base) + "Marrowby" + QDir::separator() + "brisk" + QDir::separator();
}

QString GetDataFolder(const TCVOptions* options) {
    if (!options) options = AppOptions();
    // Without options the store stays null, and the helpers then use the shared one.
    platform::RegistryStore* store = options ? &options->store() : nullptr;

    if (options) {
        const QString chosen = options->GetStr(TCVStrOption::AppDataFolder);
        // A configured folder that cannot be used is passed over without a message, and the
        // default below is used.
        if (!chosen.isEmpty()) {
            const QString folder = WithBackslash(chosen);
            // Only the folder itself may be created; a missing parent means the choice is void.
            if (IsDirectory(folder) || QDir().mkdir(folder)) return folder;
        }
    }

    const QString base =
        UserFolder(QStringLiteral("AppData"), platform::SpecialFolder::AppData, store);
    const QString folder =
        WithBackslash(base) + "Marrowby" + QDir::separator() + "brisk" + QDir::separator();
    // The copy depends on the folder being missing: one that exists, even empty, gets no older
    // files, so lists the user deleted do not come back on the next call.
    if (!IsDirectory(folder)) {
        QDir().mkpath(folder);
        const QString older = GetOlderDataFolder(store);
        if (IsDirectory(older)) {
            // Neither overwrites nor moves, so the older folder stays as it was.
            CopyTree(older, folder, QStringLiteral("*.dat"), false, false);
            CopyTree(older, folder, QStringLiteral("*.kgp"), false, false);
        }
    }
    return folder;
}

QString GetViewsFolder(const TCVOptions* options) {
    const QString folder = GetDataFolder(options) + "Views" + QDir::separator();
    if (!IsDirectory(folder)) QDir().mkpath(folder);
    return folder;
}

QString GetFavoritesFolder(const TCVOptions* options) {
    const QString folder = GetDataFolder(options) + "Favorites" + QDir::separator();
    // mkdir is enough here, since GetDataFolder has already tried to create the parent.
    if (!IsDirectory(folder)) QDir().mkdir(folder);
    return folder;
}

QString GetDefDataFolder() {
    return platform::ProgramResourcePath(QStringLiteral("DefData"));
}
QString GetLanguagesFolder() {
    return platform::ProgramResourcePath(QStringLiteral("Languages"));
}
QString GetSoundsFolder() {
    return platform::ProgramResourcePath(QStringLiteral("Sounds"));
}

QString GetSystemSettingsFile(const QString& fileName) {
    for (const QString& folder : platform::RegistryStore::SystemSettingsFolders()) {
        const QString path = WithBackslash(folder) + fileName;
        // Anything there counts: a file that cannot be read is refused by its reader, not
        // passed over for a less important one.
        if (QFileInfo(path).exists()) return path;
    }
    return {};
}

QString GetDefaultListPath(const QString& fileName) {
    // The subfolder is part of the name looked up, so "search.dat" is sought as
    // "DefData/search.dat" in each settings folder.
    const QString admin = GetSystemSettingsFile(QStringLiteral("DefData/") + fileName);
    return admin.isEmpty() ? WithBackslash(GetDefDataFolder()) + fileName : admin;
}

QString GetHistoryFolder(platform::RegistryStore* store) {
    const QString folder = GetShellFolder(QStringLiteral("History"), store);
    return folder.isEmpty() ? platform::SpecialFolderPath(platform::SpecialFolder::History)
                            : folder;
}

bool CopyDataFile(const QString& source, const QString& target) {
    const platform::FileCopyResult copy =
        platform::CopyRegularFile(source, target, platform::kMaxListFileBytes);
    if (copy.read.refused()) {
        TCVOptions::ReportRefusedFile(source, copy.read.reason);
        return false;
    }
    // Only a source that was read but not written is reported here; a source neither refused nor
    // read gives false without a message.
    if (copy.read.ok() && !copy.written)
        TCVOptions::ReportFailure(TCVOptions::ListSaveFailedText(target));
    return copy.written;
}

void CopyTree(const QString& source, const QString& target, const QString& mask, bool overwrite,
              bool move) {
    // With both overwrite and move, a folder copied onto itself would have its files deleted right
    // after the copy. Names that differ only in case count as the same folder.
    if (WithBackslash(source).compare(WithBackslash(target), Qt::CaseInsensitive) == 0) return;
    const QDir from(source);

    // Subfolders go first, so that a move has had the chance to empty and remove them before the
    // rmdir of this folder below.
    for (const QString& sub : from.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (sub.startsWith('.')) continue;
        CopyTree(WithBackslash(source) + sub, WithBackslash(target) + sub, mask, overwrite, move);
    }

    const QStringList files =
        from.entryList({mask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : files) {
        // Done inside the loop so that a folder without matching files leaves no empty folder in
        // the target.
        QDir().mkpath(target);
        const QString src = WithBackslash(source) + name;
        const QString dst = WithBackslash(target) + name;
        // A file skipped here stays in the source even when moving.
        if (!overwrite && QFileInfo::exists(dst)) continue;
        // The source is deleted only after its copy has succeeded.
        if (CopyDataFile(src, dst) && move) QFile::remove(src);
    }
    // rmdir refuses a folder that still holds anything, so a skipped or failed file keeps its
    // folder.
    if (!files.isEmpty() && move) QDir().rmdir(source);
}

bool ExploreDataFolder() {
    // Through the desktop's handler for folders: the file manager the user chose.
    return platform::OpenExternalUrl(QUrl::fromLocalFile(GetDataFolder()));
}
