#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>

// What the favorites menus, the links bar and the floating window show of a favorites folder:
// the entries of one level in menu order and the captions made from their names.
namespace favorites {

// Names of 46 characters or more become their first 21 characters, "..." and their last 21.
QString ShortenName(const QString& name);

// A favorite's caption in the Favorites menu: the file name without its last four characters
// (the extension and its dot are taken to be four long), shortened, every "&" doubled.
QString MenuCaptionOfFile(const QString& fileName);
// A folder's caption in the Favorites menu: shortened, every "&" doubled.
QString MenuCaptionOfFolder(const QString& folderName);
// A caption on the links bar: the file name without its real extension, shortened; "&" kept.
QString LinksCaptionOfFile(const QString& fileName);

// Menu order: letter case ignored, the user's locale deciding the rest.
bool CaptionLess(const QString& a, const QString& b);

// The target an Internet shortcut names, read without telling anybody: the "URL" value of its
// section "InternetShortcut"; empty for a damaged, missing or oversized file.
QString ShortcutTarget(const QString& path);
// The picture a shortcut names ("IconFile"), when that is a readable local file; else empty.
QString ShortcutIconFile(const QString& path);
// Both at once, reading the file once.
struct TShortcut {
    QString url;
    QString iconFile;
};
TShortcut ReadShortcutFile(const QString& path);
// Why a shortcut cannot be opened, in words for the user (it cannot be read, holds no address,
// or its address is none); empty when it can.
QString ShortcutProblem(const QString& path);
// Whether the path names an Internet shortcut (".url" in any case).
bool IsShortcut(const QString& path);

// One level of a favorites folder: its subfolders (hidden ones left out) and its normal files
// (hidden ones, pipes, sockets and devices left out), each sorted by `caption` of its name.
struct TFolderLevel {
    QList<QFileInfo> folders;
    QList<QFileInfo> files;
};
TFolderLevel ReadLevel(const QString& folder, QString (*folderCaption)(const QString&),
                       QString (*fileCaption)(const QString&));

// The system's "Favorites" folder: the user's shell-folder setting when it names a folder,
// otherwise the program's own favorites folder.
QString SystemFavoritesFolder();

}  // namespace favorites
