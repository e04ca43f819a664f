#pragma once

#include <QString>
#include <QUrl>

// The DMS server the home tab shows: value "Host" of section "MAIN" of "brisk.ini".
//
// The file beside the program is the one to use. When it cannot be written there (an installed,
// read-only program folder), the user's copy in $XDG_CONFIG_HOME/Marrowby/brisk/ takes the
// changes and is read first, the file beside the program still serving as the default.
namespace dmshost {

// An administrator may give every user's host in a "brisk.ini" in the system settings folders
// ($XDG_CONFIG_DIRS/Marrowby/brisk/): it is used when the user has stored none, and always when
// its section "Locked" holds "Host=1" (the user's host then cannot be changed).

// "brisk.ini" beside the program (or in the shared resource folder).
QString ProgramFilePath();
// The administrator's "brisk.ini"; empty when there is none.
QString SystemFilePath();
// Whether the administrator's host is locked.
bool IsHostLocked();
// The user's "brisk.ini".
QString UserFilePath();
// The file a changed host is written to: the program's when it can be written, else the user's.
QString WritableFilePath();

// The stored host, trimmed; empty when none is stored or it holds control characters. A file
// that is not a regular file or is larger than 1 MB is not read, and the user is told.
QString ReadHost();
// Stores the host; false when no file could be written, the host is no server or
// the administrator's host is locked (then no file is touched).
// A file that could not be read whole is never replaced.
bool WriteHost(const QString& host);

// The address the home tab opens for a host: one that starts with "http://" or "https://" as it
// stands, anything else after "http://". Empty for an empty host.
QString StartUrl(const QString& host);

// True when the page is on the DMS server of `host` (same scheme, host and port).
bool IsDmsPage(const QUrl& pageUrl, const QString& host);

}  // namespace dmshost
