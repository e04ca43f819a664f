#include "favorites/favorite_items.h"

#include <QDir>
#include <QUrl>

#include <algorithm>

#include "browser/browser_texts.h"
#include "core/folders.h"
#include "core/ini_document.h"
#include "platform/system/bounded_file.h"

namespace favorites {

namespace {

constexpr int kLongName = 46;
constexpr int kKeptEnds = 21;

}  // namespace

QString ShortenName(const QString& name) {
    if (name.size() < kLongName) return name;
    return name.left(kKeptEnds) + QStringLiteral("...") + name.right(kKeptEnds);
}

QString MenuCaptionOfFile(const QString& fileName) {
    return browsertexts::MenuText(
        ShortenName(fileName.left(std::max<qsizetype>(0, fileName.size() - 4))));
}

QString MenuCaptionOfFolder(const QString& folderName) {
    return browsertexts::MenuText(ShortenName(folderName));
}

QString LinksCaptionOfFile(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return ShortenName(dot < 0 ? fileName : fileName.left(dot));
}

bool CaptionLess(const QString& a, const QString& b) {
    const int order = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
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

QString ShortcutTarget(const QString& path) {
    return ReadShortcut(path)
        .value(QStringLiteral("InternetShortcut"), QStringLiteral("URL"))
        .trimmed();
}

QString ShortcutIconFile(const QString& path) {
    QString icon =
        ReadShortcut(path).value(QStringLiteral("InternetShortcut"), QStringLiteral("IconFile"));
    if (icon.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        icon = QUrl(icon).toLocalFile();
    if (icon.isEmpty()) return {};
    // A relative name is taken beside the shortcut.
    const QFileInfo info(QFileInfo(path).dir(), icon);
    return info.isFile() && info.isReadable() ? info.absoluteFilePath() : QString();
}

TFolderLevel ReadLevel(const QString& folder, QString (*folderCaption)(const QString&),
                       QString (*fileCaption)(const QString&)) {
    TFolderLevel level;
    const QDir dir(folder);
    // "System" entries on this platform are pipes, sockets and devices: of them only real
    // folders are kept.
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort)) {
        if (info.isDir()) level.folders.append(info);
    }
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::NoSort)) {
        if (info.isFile()) level.files.append(info);
    }
    const auto sortBy = [](QList<QFileInfo>& list, QString (*caption)(const QString&)) {
        QList<std::pair<QString, QFileInfo>> keyed;
        keyed.reserve(list.size());
        for (const QFileInfo& info : list) keyed.append({caption(info.fileName()), info});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return CaptionLess(a.first, b.first);
        });
        list.clear();
        for (const auto& entry : keyed) list.append(entry.second);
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
