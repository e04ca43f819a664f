#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace platform {

class RegistryStore;

// The program as the user's default browser.
//
// Two places record it. The registry store keeps the classes "htmlfile", "http", "https",
// "file" and "InternetShortcut" under HKEY_CLASSES_ROOT, each with a default shell verb
// ("<class>\shell", default value) that is "Brisklet" while the program owns the class. The
// desktop keeps the default application per MIME type in $XDG_CONFIG_HOME/mimeapps.list,
// group [Default Applications]; the program owns a type while the first entry there is
// "brisklet.desktop".
//
// When the program makes itself the default, it records the application it replaces in the
// registry store: HKEY_CURRENT_USER "Software\Marrowby\brisk\PreviousDefaults", one string
// value per MIME type (the value name is the type, the data the replaced desktop file id).

inline constexpr char kBriskletDesktopId[] = "brisklet.desktop";
inline constexpr char kShellVerb[] = "Brisklet";
inline constexpr char kPreviousDefaultsKey[] = "Software\\Marrowby\\brisk\\PreviousDefaults";

// The association classes, in their fixed order.
QStringList AssociationTypes();
// The MIME types that stand for a class on the desktop ("file" only has the weak
// x-scheme-handler/file). Empty for an unknown class.
QStringList MimeTypesForAssociation(const QString& type);

// $XDG_CONFIG_HOME/mimeapps.list.
QString UserMimeAppsPath();

// The text of a mimeapps.list file, changed line by line so that everything else (other groups,
// comments, order) stays as it was.
class MimeAppsList {
public:
    static MimeAppsList fromText(const QString& text);
    // Empty when the file is missing.
    static MimeAppsList fromFile(const QString& path);

    // The entries of `mimeType` in [Default Applications] (desktop file ids, in order).
    QStringList defaults(const QString& mimeType) const;
    // Replaces the entries; an empty list removes the line.
    void setDefaults(const QString& mimeType, const QStringList& desktopIds);

    QString toText() const;
    // Written whole to a temporary file renamed over the old one.
    bool saveToFile(const QString& path) const;

private:
    int findEntry(const QString& mimeType) const;
    QStringList lines_;
};

// The application recorded as replaced for `mimeType`, if any.
std::optional<QString> PreviousDefault(RegistryStore& store, const QString& mimeType);
void RecordPreviousDefault(RegistryStore& store, const QString& mimeType, const QString& desktopId);

// Gives the class back: in the registry store, a default shell verb "Brisklet" becomes "open"
// (the program's own verb keys stay); on the desktop, every MIME type of the class whose default
// is the program gets the recorded previous application back, or loses the program's entry
// when none was recorded. A class another program owns is left alone.
void WithdrawAssociation(RegistryStore& store, const QString& type,
                         const QString& mimeAppsPath = UserMimeAppsPath());
// WithdrawAssociation for every class in order.
void RemoveAllAssociations(RegistryStore& store, const QString& mimeAppsPath = UserMimeAppsPath());

// The browser the program replaced: the recorded previous application for web addresses
// (x-scheme-handler/http, then https, then text/html), if any and not the program itself.
std::optional<QString> PreviousDefaultBrowser(RegistryStore& store);

// The path of a desktop file id in $XDG_DATA_HOME/applications, then $XDG_DATA_DIRS (an id with
// "-" may name a file in a subfolder); empty when not found or the id is not a plain file name.
QString FindDesktopEntry(const QString& desktopId);

// The program and arguments of a desktop entry's Exec line: quoting and escapes undone, field
// codes ("%u", "%F", ...) dropped, "%%" made "%". Empty when the line is malformed.
QStringList ParseDesktopExec(const QString& exec);
// The same with a document to open: it takes the place of the first "%f", "%F", "%u", "%U" or
// "%1" as one argument, whatever it contains (later field codes are dropped), or is appended as
// the last argument when there is no such code.
QStringList ParseDesktopExec(const QString& exec, const QString& document);

// Starts the previous default browser (no address) directly, never through a shell. False when
// none was recorded or it could not be started.
bool StartPreviousDefaultBrowser(RegistryStore& store);

// True for the addresses the program hands to another browser: http and https with a host.
bool IsWebAddress(const QUrl& url);

// Opens a web address in a browser other than this program. While the desktop opens such
// addresses with the program itself, handing the address to the desktop would bring it straight
// back here: the browser the program replaced (recorded when it became the default) is started
// with it, else the desktop's next choice for the scheme. Otherwise the desktop opens it. False
// for any other kind of address, or when no browser could be started.
bool OpenInOtherBrowser(RegistryStore& store, const QUrl& url);

}  // namespace platform
