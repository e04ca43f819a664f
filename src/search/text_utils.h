#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

// Small stateless text and URL helpers shared across the program. A "blank" is any character
// with code 32 (space) or lower; trimming removes blanks from both ends. Byte-level escaping
// works on UTF-8 bytes.
namespace search {

// The text without blanks at its start and end.
QString TrimBlanks(const QString& text);

// Clears `list` and fills it with the trimmed pieces of `text` between `separator`s. Empty
// pieces (consecutive separators, a separator at either end) are skipped; a piece of blanks only
// gives one empty entry, because emptiness is judged before trimming.
void SplitTrimmed(const QString& text, QChar separator, QStringList& list);

// For "name = value" lines: the trimmed text before the first "=", and the trimmed text after it
// with one enclosing pair of double quotes, then of apostrophes, removed (a quote on one side
// only is removed as well). Both are empty when the line has no "=".
QString PairName(const QString& line);
QString PairValue(const QString& line);

// The trimmed text with one leading and then one trailing `mark` removed.
QString StripEnclosing(const QString& text, QChar mark);

// Case-sensitive; an empty prefix or suffix always matches.
bool StartsWithText(const QString& text, const QString& prefix);
bool EndsWithText(const QString& text, const QString& suffix);

// The first or last `count` characters (the whole text when shorter; empty for count <= 0).
QString LeftPart(const QString& text, int count);
QString RightPart(const QString& text, int count);

// Form-style escaping: letters, digits and ! $ ' ( ) * - . @ _ stay, a space becomes "+", every
// other byte becomes "%XX" (upper-case hex). The QString form escapes the text's UTF-8 bytes.
QByteArray UrlEncode(const QByteArray& bytes);
QString UrlEncode(const QString& text);

// Reverses UrlEncode: "+" is a space, "%%" a single "%", "%XX" (either case) the byte XX. A "%"
// followed by anything else, or too close to the end, makes the whole text malformed: the
// result is then std::nullopt, never a partial text. The QString form decodes UTF-8 bytes, and
// reads bytes that are not valid UTF-8 as Windows-1252.
std::optional<QByteArray> UrlDecode(const QByteArray& bytes);
std::optional<QString> UrlDecode(const QString& text);

// Local path of a file URL: every "file:///" (any letter case) is removed, the rest is decoded
// with UrlDecode and made absolute, so 'file:///home/a/My%20Pages/a.htm' gives
// '/home/a/My Pages/a.htm'. std::nullopt when the escapes are malformed.
std::optional<QString> FileUrlToPath(const QString& url);

// The host name of a URL, trimmed; empty when the URL does not parse strictly or has no scheme.
QString HostOfUrl(const QString& url);

// The part of a host name that names the site's owner: the last two labels, or the last three
// when the last label has two characters (a country code). Hosts with fewer than two dots and
// numeric addresses are returned unchanged.
QString DomainOfHost(const QString& host);
QString DomainOfUrl(const QString& url);

// True when the last element of `path` ("/"-separated) has the extension ".url" in any case.
bool IsShortcutFile(const QString& path);

// The "URL" value of section "InternetShortcut" of a shortcut file; empty when the file, the
// section or the key is missing. A file that is not a regular file, is larger than 1 MB or
// cannot be read gives nothing, and the user is told.
QString ReadShortcutUrl(const QString& path);

}  // namespace search
