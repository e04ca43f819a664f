/*
 * Reads a favorites folder from disk and turns its entries into captions, shortcut data and a
 * sorted listing. ReadLevel lists one folder without descending, and orders it by whatever caption
 * function the caller passes, so the order follows the text shown and not the raw file name.
 * Shortcut files are parsed as INI documents afresh on each call; nothing is cached, so a caller
 * wanting both address and icon does better with one ReadShortcutFile than with the two single
 * getters.
 */
#include "favorites/favorite_items.h"

#include <QCollator>
#include <QDir>
#include <QUrl>

#include <algorithm>

#include "browser/browser_texts.h"
#include "core/address_check.h"
#include "core/folders.h"
#include "core/ini_document.h"
#include "core/string_loader.h"
#include "platform/system/bounded_file.h"

namespace favorites {

namespace {

constexpr int kLongName = 46;
// Two ends of 21 and three dots make 45 characters, one below kLongName, so shortening always
// yields a shorter text: a name of 45 stays whole, one of 46 becomes 45.
constexpr int kKeptEnds = 21;

}  // namespace

QString ShortenName(const QString& name) {
    if (name.size() < kLongName) return name;
    return name.left(kKeptEnds) + QStringLiteral("...") + name.right(kKeptEnds);
}

// Drops the last four characters, the length of ".url", without checking them; the lower bound of
// 0 turns a shorter name into an empty caption.
QString MenuCaptionOfFile(const QString& fileName) {
    return browsertexts::MenuText(
        ShortenName(fileName.left(std::max<qsizetype>(0, fileName.size() - 4))));
}

QString MenuCaptionOfFolder(const QString& folderName) {
    return browsertexts::MenuText(ShortenName(folderName));
}

// Cuts at the last dot only, so "a.b.url" gives "a.b".
QString LinksCaptionOfFile(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return ShortenName(dot < 0 ? fileName : fileName.left(dot));
}

bool CaptionLess(const QString& a, const QString& b) {
    const int order = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
    // Names equal but for case fall back to the exact comparison, which keeps their order
    // definite.
    return order != 0 ? order < 0 : a < b;
}

bool IsShortcut(const QString& path) {
    return path.endsWith(QStringLiteral(".url"), Qt::CaseInsensitive);
}

namespace {

core::IniDocument ReadShortcut(const QString& path) {
    platform::FileReadResult read;
    return core::IniDocument::fromFile(path, platform::kMaxShortcutFileBytes, &read);
}

}  // namespace

TShortcut ReadShortcutFile(const QString& path) {
    const core::IniDocument ini = ReadShortcut(path);
    const QString section = QStringLiteral("InternetShortcut");
    TShortcut shortcut;
    shortcut.url = ini.value(section, QStringLiteral("URL")).trimmed();
    QString icon = ini.value(section, QStringLiteral("IconFile"));
    if (icon.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        icon = QUrl(icon).toLocalFile();
    if (!icon.isEmpty()) {
        // A relative name is taken beside the shortcut.
        const QFileInfo info(QFileInfo(path).dir(), icon);
        // An icon that is missing or unreadable leaves iconFile empty, while the address is still
        // returned.
        if (info.isFile() && info.isReadable()) shortcut.iconFile = info.absoluteFilePath();
    }
    return shortcut;
}

QString ShortcutProblem(const QString& path) {
    platform::FileReadResult read;
    const core::IniDocument ini =
        core::IniDocument::fromFile(path, platform::kMaxShortcutFileBytes, &read);
    // A failed read is reported first, since otherwise it could pass for a shortcut without an
    // address.
    if (!read.ok()) return read.reason.isEmpty() ? Text("MAIN", "FileMissing") : read.reason;
    const QString url = ini.value(QStringLiteral("InternetShortcut"), QStringLiteral("URL"));
    if (url.trimmed().isEmpty()) return Text("MAIN", "ShortcutWithoutAddress");
    return addresscheck::AddressProblem(url);
}

QString ShortcutTarget(const QString& path) {
    return ReadShortcutFile(path).url;
}

QString ShortcutIconFile(const QString& path) {
    return ReadShortcutFile(path).iconFile;
}

TFolderLevel ReadLevel(const QString& folder, QString (*folderCaption)(const QString&),
                       QString (*fileCaption)(const QString&)) {
    TFolderLevel level;
    const QDir dir(folder);
    // "System" entries on this platform are pipes, sockets and devices: of them only real
    // folders are kept.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)) {
        // isDir follows symbolic links, so a link to a folder is listed too; callers that recurse
        // must skip links themselves to avoid cycles.
        if (info.isDir()) level.folders.append(info);
    }
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::NoSort)) {
        if (info.isFile()) level.files.append(info);
    }
    // Each caption's sort key is made once: a large folder is sorted without comparing
    // texts afresh at every step.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto sortBy = [&collator](QList<QFileInfo>& list, QString (*caption)(const QString&)) {
        struct Keyed {
            QCollatorSortKey key;
            QString caption;
            QFileInfo info;
        };
        QList<Keyed> keyed;
        keyed.reserve(list.size());
        for (const QFileInfo& info : list) {
            const QString text = caption(info.fileName());
            keyed.append({collator.sortKey(text.toCaseFolded()), text, info});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            const int order = a.key.compare(b.key);
            // Keys come from case-folded text, so "News" and "news" tie and the caption decides,
            // putting "News" first. Entries with identical captions, such as two long names
            // shortened alike, keep their listing order.
            return order != 0 ? order < 0 : a.caption < b.caption;
        });
        list.clear();
        for (const Keyed& entry : keyed) list.append(entry.info);
    };
    sortBy(level.folders, folderCaption);
    sortBy(level.files, fileCaption);
    return level;
}

QString SystemFavoritesFolder() {
    const QString chosen = GetShellFolder(QStringLiteral("Favorites"));
    return chosen.isEmpty() ? GetFavoritesFolder() : WithBackslash(chosen);
}

}  // namespace favorites
