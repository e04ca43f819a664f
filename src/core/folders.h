#pragma once

#include <QString>

class TCVOptions;
namespace platform {
class RegistryStore;
}

// Where the program keeps and finds its files. Folder paths that end with a separator are
// marked so; callers append file names directly.

// The per-user data folder (lists, views, favorites), with a trailing "/". Created on first use;
// when it had to be created, list and view files of the older data folder are copied into it.
// `options` defaults to AppOptions(); it supplies the AppDataFolder override and the registry.
QString GetDataFolder(const TCVOptions* options = nullptr);
QString GetViewsFolder(const TCVOptions* options = nullptr);      // data folder + "Views/"
QString GetFavoritesFolder(const TCVOptions* options = nullptr);  // data folder + "Favorites/"
// Folders beside the program, without a trailing separator.
QString GetDefDataFolder();
QString GetLanguagesFolder();
QString GetSoundsFolder();
// The default copy of a list file ("search.dat"): the administrator's, from "DefData" in the
// first system settings folder that has it (see RegistryStore::SystemSettingsFolders), else the
// one in the program's "DefData".
QString GetDefaultListPath(const QString& fileName);
// A file the administrator keeps for every user ("brisk.ini"): the path in the first system
// settings folder that has it; empty when none has.
QString GetSystemSettingsFile(const QString& fileName);
// The user's "History" shell folder, else the system's history folder.
QString GetHistoryFolder(platform::RegistryStore* store = nullptr);
// The older data folder ("Local AppData" + "/Marrowby/brisk/"), read only for the first-run copy.
QString GetOlderDataFolder(platform::RegistryStore* store = nullptr);

// Appends the native separator unless the path already ends with one.
QString WithBackslash(const QString& path);

// A folder of the user's shell-folder settings ("AppData", "Local AppData", "History"...):
// the "User Shell Folders" value, then the "Shell Folders" value, each with environment
// references expanded, when it names an existing folder; otherwise empty.
QString GetShellFolder(const QString& name, platform::RegistryStore* store = nullptr);

// Copies one of the program's or the administrator's files (a default list, an older data
// file) to `target` in the user's folders: read as every file the program reads (a regular
// file of at most the size of a list; a pipe, device or folder is never waited on), written
// whole with mode 0644. A source that is there but cannot be used, and a copy that cannot be
// written, are told through TCVOptions::ReportFailure. True when `target` holds the copy.
bool CopyDataFile(const QString& source, const QString& target);

// Copies the files matching `mask` ("*.dat") from `source` to `target` with CopyDataFile,
// recursively (folders whose names begin with "." are skipped). An existing target file is
// replaced only with `overwrite`; with `move` each copied source file is deleted, and a source
// folder in which a file matched is removed when it has become empty.
void CopyTree(const QString& source, const QString& target, const QString& mask, bool overwrite,
              bool move);

// Opens the data folder (made if missing) in the desktop's file manager; false when nothing
// could be started for it.
bool ExploreDataFolder();
