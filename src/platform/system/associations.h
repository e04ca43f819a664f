#pragma once

#include <QString>

namespace platform {

class RegistryStore;

// The program as the handler of web pages and web addresses, for the association classes of
// default_browser.h ("htmlfile", "http", "https", "file", "InternetShortcut").
//
// Both records are kept: the registry store's classes (the default shell verb "Brisklet", with
// the program's own verb and command keys) and the desktop's default applications
// (brisklet.desktop first in $XDG_CONFIG_HOME/mimeapps.list, the application it replaced
// recorded so it can be given back). Each record follows the same rule: a class the program
// already owns is not touched when it is made the handler, and only a class it owns is given
// back; a class another program owns is left alone.

struct TAssociation {
    // The kind of document, as the desktop names it (the comment of the class's first MIME type).
    QString Description;
    // "Brisklet" while the program is the desktop's chosen default for the class; otherwise the
    // registry store's default shell verb of the class (never "Brisklet").
    QString Verb;
};

TAssociation ReadAssociation(RegistryStore& store, const QString& type);
// With the process-wide registry store.
TAssociation ReadAssociation(const QString& type);

// Makes the program the handler of `type` (on) or gives the type back (off). `programPath` is
// the program's executable (the command of the verb and the desktop entry's Exec).
void SetAssociation(RegistryStore& store, const QString& type, bool on, const QString& programPath);
// With the process-wide registry store and this program's executable.
void SetAssociation(const QString& type, bool on);

// The text of the program's desktop entry: Name "Brisklet", Exec the program with "%U", and the
// MIME types it takes over.
QString BriskletDesktopEntryText(const QString& programPath);
// $XDG_DATA_HOME/applications/brisklet.desktop.
QString BriskletDesktopEntryPath();
// Writes the desktop entry when there is none yet (an entry installed with the program or edited
// by the user is kept). False when it is missing and could not be written.
bool EnsureBriskletDesktopEntry(const QString& programPath);

}  // namespace platform
