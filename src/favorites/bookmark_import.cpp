// Turning a bookmark tree into folders and shortcut files (ImportBookmarkTree).

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <map>

#include "browser/page_commands.h"
#include "favorites/bookmark_html.h"
#include "favorites/favorite_items.h"
#include "platform/system/new_file_batch.h"

namespace favorites {

namespace {

// Only what a page can be opened from: a favorite of a local path would open that path, and the
// engine reads neither ftp nor any other scheme as a page.
bool IsWebAddress(const QString& url) {
    const QUrl parsed(url);
    const QString scheme = parsed.scheme();
    return parsed.isValid() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !parsed.host().isEmpty();
}

// The entries of one folder being imported into, and the addresses of its shortcuts as far as
// they are needed, so that a favorite's name is found without asking the disk about each name
// it might take: a thousand favorites of one title take a thousand steps, not a million.
class FolderNames {
public:
    explicit FolderNames(const QString& folder) : folder_(folder) {
        const QDir dir(folder);
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::NoSort))
            Note(name);
    }

    void Note(const QString& name) {
        if (names_.contains(name)) return;
        names_.insert(name);
        for (const QString& base : BasesOf(name)) members_[base].append(name);
    }

    // The name a shortcut to `url` called after `base` takes: "base.url", else the first free
    // "base (n).url". Empty when that name or a numbered form of it already leads to `url`.
    QString Place(const QString& base, const QString& url) {
        Family& family = FamilyOf(base);
        if (family.urls.contains(url)) return {};
        QString name = base + QStringLiteral(".url");
        // Names are only ever added while importing, so the count never has to go back.
        while (names_.contains(name))
            name = QStringLiteral("%1 (%2).url").arg(base).arg(family.next++);
        return name;
    }

    // `name` now leads to `url`.
    void Took(const QString& name, const QString& url) {
        Note(name);
        written_.insert(name, url);
        for (const QString& base : BasesOf(name)) {
            if (const auto family = families_.find(base); family != families_.end())
                family->urls.insert(url);
        }
    }

private:
    struct Family {
        QSet<QString> urls;
        int next = 2;
    };

    // The names a shortcut file belongs to: "X (3).url" is one of "X (3)" and of "X".
    static QStringList BasesOf(const QString& name) {
        if (!name.endsWith(QLatin1String(".url"))) return {};
        const QString stem = name.chopped(4);
        QStringList bases{stem};
        const qsizetype open = stem.lastIndexOf(QLatin1String(" ("));
        if (open > 0 && stem.endsWith(u')')) {
            const QStringView number = QStringView(stem).sliced(open + 2, stem.size() - open - 3);
            const bool digits =
                !number.isEmpty() &&
                std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
            if (digits) bases << stem.left(open);
        }
        return bases;
    }

    Family& FamilyOf(const QString& base) {
        if (const auto found = families_.find(base); found != families_.end()) return *found;
        Family family;
        // The shortcuts that were there are read once, when their name first comes up.
        for (const QString& name : members_.value(base)) {
            const auto known = written_.constFind(name);
            family.urls.insert(known != written_.cend() ? *known
                                                        : ShortcutTarget(folder_ + u'/' + name));
        }
        return *families_.insert(base, family);
    }

    QString folder_;
    QSet<QString> names_;
    QHash<QString, QStringList> members_;  // base -> the shortcut names of that base
    QHash<QString, Family> families_;      // the bases looked at so far
    QHash<QString, QString> written_;      // name -> address, for the shortcuts made here
};

struct Import {
    QString iconFolder;
    platform::NewFileBatch files;
    std::map<QString, FolderNames> folders;  // stays put while folders are added
    QHash<QByteArray, QString> icons;        // a picture's hash -> its file
    TImportResult result;

    FolderNames& NamesIn(const QString& folder) {
        return folders.try_emplace(folder, folder).first->second;
    }

    // Keeps an imported favorite's picture in a hidden folder the menus do not show, named after
    // its content; the path, empty when it is no picture or could not be written.
    QString SaveIcon(const QByteArray& bytes) {
        if (bytes.isEmpty()) return {};
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
        if (const auto known = icons.constFind(hash); known != icons.cend()) return *known;
        QString path = iconFolder + u'/' + QString::fromLatin1(hash) + QStringLiteral(".png");
        if (!QFileInfo(path).isFile()) {
            QImage image;
            QByteArray png;
            QBuffer buffer(&png);
            if (!image.loadFromData(bytes) || !QDir().mkpath(iconFolder) ||
                !image.save(&buffer, "PNG") || !files.Add(path, png))
                path.clear();
        }
        icons.insert(hash, path);
        return path;
    }

    void Level(const TBookmarkNode& node, const QString& folder) {
        for (const TBookmarkNode& child : node.children) {
            switch (child.kind) {
                case TBookmarkNode::Kind::Separator:
                    break;
                case TBookmarkNode::Kind::Folder: {
                    const QString name = SafeFileName(child.title);
                    const QString path = folder + u'/' + name;
                    if (!QFileInfo(path).isDir() && !QDir().mkpath(path)) {
                        ++result.failed;
                        break;
                    }
                    NamesIn(folder).Note(name);
                    ++result.folders;
                    Level(child, path);
                    break;
                }
                case TBookmarkNode::Kind::Link:
                    Link(child, folder);
                    break;
            }
        }
    }

    void Link(const TBookmarkNode& link, const QString& folder) {
        if (link.url.isEmpty()) return;
        if (!IsWebAddress(link.url)) {
            ++result.refused;
            return;
        }
        FolderNames& names = NamesIn(folder);
        const QString name =
            names.Place(SafeFileName(link.title.isEmpty() ? link.url : link.title), link.url);
        if (name.isEmpty()) {
            // Already there under this name.
            ++result.links;
            return;
        }
        QByteArray content = pagecommands::InternetShortcutContent(link.url);
        const QString icon = SaveIcon(link.iconData);
        if (!icon.isEmpty()) content += "IconFile=" + icon.toUtf8() + "\r\nIconIndex=0\r\n";
        const QDateTime added =
            link.addDate > 0 ? QDateTime::fromSecsSinceEpoch(link.addDate) : QDateTime();
        if (!files.Add(folder + u'/' + name, content, added)) {
            ++result.failed;
            return;
        }
        names.Took(name, link.url);
        ++result.links;
    }
};

}  // namespace

TImportResult ImportBookmarkTree(const TBookmarkNode& root, const QString& folder) {
    const QString top = QDir(folder).absolutePath();
    if (!QDir().mkpath(top)) return {};
    Import import;
    import.iconFolder = top + QStringLiteral("/.icons");
    import.Level(root, top);
    import.files.Commit();
    // Shortcuts whose names were taken meanwhile, by somebody else, are not imported.
    for (const QString& path : import.files.Failed()) {
        if (!IsShortcut(path)) continue;
        --import.result.links;
        ++import.result.failed;
    }
    return import.result;
}

}  // namespace favorites
