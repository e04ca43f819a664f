#pragma once

#include <QString>

namespace platform {

// The system's special folders, on the XDG base directories.
enum class SpecialFolder {
    AppData,       // per-user application data: $XDG_DATA_HOME
    LocalAppData,  // per-user local data: $XDG_STATE_HOME (kept apart from AppData)
    History,       // the engine's history: $XDG_CACHE_HOME/brisklet/History
    Desktop,       // the user's desktop folder
};

// The folder's path (no trailing separator); XDG variables are read on every call.
QString SpecialFolderPath(SpecialFolder folder);

// Expands %NAME%, $NAME and ${NAME} references to environment variables; unknown variables
// expand to nothing for $ forms and stay as written for %NAME%. The result is cut to
// `maxLength` characters.
QString ExpandEnvironmentStrings(const QString& text, int maxLength = 511);

// The folder of the running executable, with a trailing "/". Tests may point it elsewhere.
QString ProgramFolder();
void SetProgramFolderForTesting(const QString& folder);

// A program resource folder or file ("DefData", "Languages", "brisk.ini"...): beside the
// executable, else in <exe dir>/../share/brisklet/. When neither exists, the path in the
// program's resource folder: the shared one for an installed program, else beside it.
QString ProgramResourcePath(const QString& name);

// Whether the program runs installed: its resources are in <exe dir>/../share/brisklet/, not
// beside it. Such a tree belongs to the system's package manager; the program writes nothing
// into it.
bool ProgramIsInstalled();

}  // namespace platform
