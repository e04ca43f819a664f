#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Bookmark files in the HTML format every browser imports and exports ("NETSCAPE-Bookmark-
// file-1"): read into a tree, written from a favorites folder, and turned into shortcut files.
namespace favorites {

struct TBookmarkNode {
    enum class Kind { Folder, Link, Separator };
    Kind kind = Kind::Folder;
    QString title;
    QString url;                    // links only
    qint64 addDate = 0;             // seconds since 1970, 0 when not given
    QByteArray iconData;            // the picture's bytes from an ICON data address
    QList<TBookmarkNode> children;  // folders only
};

// Folders deeper than this are read into the deepest one allowed.
constexpr int kMaxBookmarkDepth = 32;

// Reads a bookmark file. Anything that is not part of the format is skipped; the root folder
// holds what the file's outermost list holds. Never fails: a file without bookmarks gives an
// empty root.
TBookmarkNode ParseBookmarkHtml(const QByteArray& html);

// Writes the tree in the same format (UTF-8, names and addresses escaped).
QByteArray WriteBookmarkHtml(const TBookmarkNode& root, const QString& title);

// The favorites folder as a tree: subfolders as folders, shortcut files as links (their icon
// file embedded when it is a picture), in menu order; hidden entries and other files left out.
TBookmarkNode ReadFavoritesTree(const QString& folder);

// A title as a file or folder name, cleaned as a favorite added from a page is
// (pagecommands::CleanFavoriteTitle: no separators, never a leading dot), blanks made single,
// at most 100 characters; "Untitled" when nothing is left.
QString SafeFileName(const QString& title);

struct TImportResult {
    int links = 0;
    int folders = 0;
    int refused = 0;  // addresses left out: not http or https (script, local file, ftp...)
    int failed = 0;   // files that could not be written
};

// Writes the tree into `folder` as subfolders and shortcut files. Folders of the same name are
// merged; a shortcut is named after its title, and when that name is taken, " (2)", " (3)"...
// is added, unless a shortcut of that name or one of its numbered forms already leads to the
// same address (it is then kept as it is). Only web addresses (http and https) are imported:
// script addresses, local paths and files and other schemes are left out. Separators have no
// place in a folder. The names are found without going back to the disk for each one, and the
// files are written together (platform::NewFileBatch): large files import in seconds.
TImportResult ImportBookmarkTree(const TBookmarkNode& root, const QString& folder);

}  // namespace favorites
