#pragma once

#include <QString>

// The file-and-text side of the page commands: what they compute and write without asking the
// engine anything. The browser wrapper calls these with what the engine reported.

namespace pagecommands {

// Text size: the five steps 0 (smallest) to 4 (largest); 2 is the normal size.
constexpr int kSmallestTextSize = 0;
constexpr int kLargestTextSize = 4;
constexpr int kDefaultTextSize = 2;
// A requested step outside the scale becomes the nearest step.
int ClampTextSize(int value);
// The engine's zoom factor for a step.
double ZoomFactorForTextSize(int level);

// The address relative links of a saved copy resolve against: the address up to and including
// its last "/" after the scheme's "//", the address's own last character not examined; with no
// such "/" the address and a "/".
QString BaseHref(const QString& currentUrl);

// The first line of a page saved for mailing, so its relative links keep working.
QString BaseHrefLine(const QString& base);

// A file name (without extension) made from a page's location name: letters, digits, spaces,
// "." and every non-ASCII character stay, anything else becomes a space. A name left empty
// becomes "page".
QString MailFileName(const QString& locationName);

// A page title as the name of a favorite or shortcut file: the characters a file name cannot
// hold or that would lead elsewhere (\ / : * " ? > < |) removed, control characters made
// blanks, then the dots and blanks it starts with removed, so the name never starts with a dot;
// at most 200 bytes in UTF-8. Empty when nothing is left.
QString CleanFavoriteTitle(const QString& title);

// Writes `data` to `path` whole: the file appears complete or not at all, an old one stays as it
// was on failure. False (and `error` set) on failure.
bool WriteFileWhole(const QString& path, const QByteArray& data, QString* error = nullptr);

// Writes `html` to `path` preceded by the base line; false (and `error` set) on failure. The
// file appears whole or not at all.
bool WriteBaseHrefFile(const QString& path, const QString& base, const QString& html,
                       QString* error = nullptr);

// Creates a folder only this user can enter, kept after the program ends so that the program
// the file is handed to can still read it. Empty on failure.
QString MakePrivateTempFolder();

// The content of an Internet shortcut (".url") file for `url`, CR LF line ends.
QByteArray InternetShortcutContent(const QString& url);
// Writes an Internet shortcut file whole; false on failure.
bool WriteInternetShortcut(const QString& path, const QString& url, QString* error = nullptr);

// The content of a freedesktop link file (".desktop", Type=Link) for the page.
QByteArray DesktopLinkContent(const QString& title, const QString& url);
// Writes a link file for the page into `folder` (created when missing), named after the title;
// an existing file of that name is kept and the new one gets " (2)", " (3)"... Returns the path,
// empty on failure.
QString WriteDesktopLink(const QString& folder, const QString& title, const QString& url,
                         QString* error = nullptr);

}  // namespace pagecommands
