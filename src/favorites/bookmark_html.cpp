#include "favorites/bookmark_html.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QUrl>

#include <algorithm>

#include "browser/page_commands.h"
#include "core/folders.h"
#include "favorites/favorite_items.h"
#include "platform/system/bounded_file.h"

namespace favorites {

namespace {

// Pictures larger than this are not embedded into or taken from a bookmark file.
constexpr qsizetype kMaxIconBytes = 256 * 1024;
constexpr int kMaxNameLength = 100;

const QHash<QString, QChar>& NamedEntities() {
    static const QHash<QString, QChar> entities = {
        {QStringLiteral("amp"), u'&'},
        {QStringLiteral("lt"), u'<'},
        {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},
        {QStringLiteral("apos"), u'\''},
        {QStringLiteral("nbsp"), QChar(0xA0)},
        {QStringLiteral("copy"), QChar(0xA9)},
        {QStringLiteral("reg"), QChar(0xAE)},
        {QStringLiteral("hellip"), QChar(0x2026)},
        {QStringLiteral("ndash"), QChar(0x2013)},
        {QStringLiteral("mdash"), QChar(0x2014)},
        {QStringLiteral("laquo"), QChar(0xAB)},
        {QStringLiteral("raquo"), QChar(0xBB)},
    };
    return entities;
}

// Replaces character references; unknown or malformed ones stay as written.
QString DecodeEntities(const QString& text) {
    if (!text.contains(u'&')) return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'&') {
            out.append(c);
            ++i;
            continue;
        }
        const qsizetype semi = text.indexOf(u';', i + 1);
        if (semi < 0 || semi - i > 12) {
            out.append(c);
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        bool done = false;
        if (name.startsWith(u'#') && name.size() > 1) {
            bool ok = false;
            const uint code = name.at(1) == u'x' || name.at(1) == u'X'
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t ch = code;
                out.append(QString::fromUcs4(&ch, 1));
                done = true;
            }
        } else if (const auto found = NamedEntities().find(name); found != NamedEntities().end()) {
            out.append(found.value());
            done = true;
        }
        if (done) {
            i = semi + 1;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

QString Escape(const QString& text) {
    return text.toHtmlEscaped();
}

struct Tag {
    QString name;                        // lower case; "/x" for an end tag
    QHash<QString, QString> attributes;  // lower-case names, decoded values
};

// Reads the tag that starts at `pos` (just after "<"); moves `pos` past its ">".
Tag ReadTag(const QString& html, qsizetype& pos) {
    Tag tag;
    const qsizetype size = html.size();
    qsizetype i = pos;
    const qsizetype nameStart = i;
    while (i < size && !html.at(i).isSpace() && html.at(i) != u'>') ++i;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    if (tag.name.endsWith(u'/')) tag.name.chop(1);
    while (i < size && html.at(i) != u'>') {
        while (i < size && (html.at(i).isSpace() || html.at(i) == u'/')) ++i;
        if (i >= size || html.at(i) == u'>') break;
        const qsizetype attrStart = i;
        while (i < size && !html.at(i).isSpace() && html.at(i) != u'=' && html.at(i) != u'>') ++i;
        const QString attr = html.mid(attrStart, i - attrStart).toLower();
        while (i < size && html.at(i).isSpace()) ++i;
        QString value;
        if (i < size && html.at(i) == u'=') {
            ++i;
            while (i < size && html.at(i).isSpace()) ++i;
            if (i < size && (html.at(i) == u'"' || html.at(i) == u'\'')) {
                const QChar quote = html.at(i++);
                const qsizetype end = html.indexOf(quote, i);
                const qsizetype stop = end < 0 ? size : end;
                value = html.mid(i, stop - i);
                i = end < 0 ? size : end + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < size && !html.at(i).isSpace() && html.at(i) != u'>') ++i;
                value = html.mid(valueStart, i - valueStart);
            }
        }
        if (!attr.isEmpty() && !tag.attributes.contains(attr))
            tag.attributes.insert(attr, DecodeEntities(value));
    }
    pos = i < size ? i + 1 : size;
    return tag;
}

QByteArray IconBytes(const QString& dataUrl) {
    // data:image/png;base64,....
    if (!dataUrl.startsWith(QStringLiteral("data:image/"), Qt::CaseInsensitive)) return {};
    const qsizetype comma = dataUrl.indexOf(u',');
    if (comma < 0 || !dataUrl.left(comma).endsWith(QStringLiteral(";base64"), Qt::CaseInsensitive))
        return {};
    const QByteArray bytes = QByteArray::fromBase64(dataUrl.mid(comma + 1).toLatin1());
    return bytes.size() <= kMaxIconBytes ? bytes : QByteArray();
}

}  // namespace

TBookmarkNode ParseBookmarkHtml(const QByteArray& bytes) {
    const QString html = QString::fromUtf8(bytes);
    TBookmarkNode root;
    // The folders open now, the root first; each points into its parent's children.
    QList<TBookmarkNode*> open{&root};
    // Lists that did not open a folder of their own (the outermost one, stray ones).
    QList<bool> listOpenedFolder;
    bool folderPending = false;
    QString pendingTitle;
    qint64 pendingDate = 0;
    // Text collected inside <A> or <H3>.
    enum class Collect { None, Link, Folder } collect = Collect::None;
    QString text;
    TBookmarkNode link;

    qsizetype pos = 0;
    const qsizetype size = html.size();
    while (pos < size) {
        const qsizetype lt = html.indexOf(u'<', pos);
        const qsizetype textEnd = lt < 0 ? size : lt;
        if (collect != Collect::None) text += html.mid(pos, textEnd - pos);
        if (lt < 0) break;
        pos = lt + 1;
        if (html.mid(pos, 3) == QLatin1String("!--")) {
            const qsizetype end = html.indexOf(QStringLiteral("-->"), pos + 3);
            pos = end < 0 ? size : end + 3;
            continue;
        }
        const Tag tag = ReadTag(html, pos);
        TBookmarkNode* current = open.last();
        if (tag.name == QLatin1String("a")) {
            collect = Collect::Link;
            text.clear();
            link = TBookmarkNode();
            link.kind = TBookmarkNode::Kind::Link;
            // Line breaks and other control characters have no place in an address (and would
            // end the shortcut file's line).
            link.url = tag.attributes.value(QStringLiteral("href"));
            link.url.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
            link.url = link.url.trimmed();
            link.addDate =
                std::max<qint64>(0, tag.attributes.value(QStringLiteral("add_date")).toLongLong());
            link.iconData = IconBytes(tag.attributes.value(QStringLiteral("icon")));
        } else if (tag.name == QLatin1String("/a")) {
            if (collect == Collect::Link) {
                link.title = DecodeEntities(text).simplified();
                current->children.append(link);
            }
            collect = Collect::None;
        } else if (tag.name == QLatin1String("h3")) {
            collect = Collect::Folder;
            text.clear();
            pendingDate =
                std::max<qint64>(0, tag.attributes.value(QStringLiteral("add_date")).toLongLong());
        } else if (tag.name == QLatin1String("/h3")) {
            if (collect == Collect::Folder) {
                folderPending = true;
                pendingTitle = DecodeEntities(text).simplified();
            }
            collect = Collect::None;
        } else if (tag.name == QLatin1String("hr")) {
            TBookmarkNode separator;
            separator.kind = TBookmarkNode::Kind::Separator;
            current->children.append(separator);
        } else if (tag.name == QLatin1String("dl")) {
            if (folderPending && open.size() < kMaxBookmarkDepth) {
                TBookmarkNode folder;
                folder.kind = TBookmarkNode::Kind::Folder;
                folder.title = pendingTitle;
                folder.addDate = pendingDate;
                current->children.append(folder);
                open.append(&current->children.last());
                listOpenedFolder.append(true);
            } else {
                listOpenedFolder.append(false);
            }
            folderPending = false;
        } else if (tag.name == QLatin1String("/dl")) {
            if (!listOpenedFolder.isEmpty() && listOpenedFolder.takeLast() && open.size() > 1)
                open.removeLast();
            folderPending = false;
        } else if (tag.name == QLatin1String("dt")) {
            // A folder heading without a list of its own is an empty folder, unless it would
            // lie deeper than folders may.
            if (folderPending && open.size() < kMaxBookmarkDepth) {
                TBookmarkNode folder;
                folder.title = pendingTitle;
                folder.addDate = pendingDate;
                current->children.append(folder);
                folderPending = false;
            }
        }
    }
    if (folderPending && open.size() < kMaxBookmarkDepth) {
        TBookmarkNode folder;
        folder.title = pendingTitle;
        folder.addDate = pendingDate;
        open.last()->children.append(folder);
    }
    return root;
}

namespace {

void WriteLevel(const TBookmarkNode& folder, int depth, QByteArray& out) {
    const QByteArray indent(4 * depth, ' ');
    out += indent + "<DL><p>\n";
    for (const TBookmarkNode& node : folder.children) {
        const QByteArray inner = indent + "    ";
        switch (node.kind) {
            case TBookmarkNode::Kind::Separator:
                out += inner + "<HR>\n";
                break;
            case TBookmarkNode::Kind::Folder:
                out += inner + "<DT><H3";
                if (node.addDate > 0)
                    out += " ADD_DATE=\"" + QByteArray::number(node.addDate) + '"';
                out += '>' + Escape(node.title).toUtf8() + "</H3>\n";
                WriteLevel(node, depth + 1, out);
                break;
            case TBookmarkNode::Kind::Link:
                out += inner + "<DT><A HREF=\"" + Escape(node.url).toUtf8() + '"';
                if (node.addDate > 0)
                    out += " ADD_DATE=\"" + QByteArray::number(node.addDate) + '"';
                if (!node.iconData.isEmpty())
                    out += " ICON=\"data:image/png;base64," + node.iconData.toBase64() + '"';
                out += '>' + Escape(node.title).toUtf8() + "</A>\n";
                break;
        }
    }
    out += indent + "</DL><p>\n";
}

}  // namespace

QByteArray WriteBookmarkHtml(const TBookmarkNode& root, const QString& title) {
    QByteArray out =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n"
        "     It will be read and overwritten.\n"
        "     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n";
    out += "<TITLE>" + Escape(title).toUtf8() + "</TITLE>\n";
    out += "<H1>" + Escape(title).toUtf8() + "</H1>\n";
    WriteLevel(root, 0, out);
    return out;
}

namespace {

QString NameOnly(const QString& fileName) {
    return fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
}

// The picture a shortcut names, as PNG bytes; empty when there is none or it is no picture.
QByteArray IconOfShortcut(const QString& path) {
    const QString file = ShortcutIconFile(path);
    if (file.isEmpty()) return {};
    QByteArray bytes;
    if (!platform::ReadRegularFile(file, kMaxIconBytes, bytes).ok()) return {};
    QImage image;
    if (!image.loadFromData(bytes)) return {};
    if (bytes.startsWith("\x89PNG")) return bytes;
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    return png;
}

void ReadFolder(const QString& folder, TBookmarkNode& node, int depth) {
    const TFolderLevel level = ReadLevel(folder, ShortenName, ShortenName);
    if (depth < kMaxBookmarkDepth) {
        for (const QFileInfo& info : level.folders) {
            if (info.isSymLink()) continue;
            TBookmarkNode sub;
            sub.title = info.fileName();
            sub.addDate = info.birthTime().isValid() ? info.birthTime().toSecsSinceEpoch() : 0;
            ReadFolder(info.absoluteFilePath(), sub, depth + 1);
            node.children.append(sub);
        }
    }
    for (const QFileInfo& info : level.files) {
        if (!IsShortcut(info.fileName())) continue;
        TBookmarkNode link;
        link.kind = TBookmarkNode::Kind::Link;
        link.title = NameOnly(info.fileName());
        link.url = ShortcutTarget(info.absoluteFilePath());
        if (link.url.isEmpty()) continue;
        link.addDate = info.lastModified().toSecsSinceEpoch();
        link.iconData = IconOfShortcut(info.absoluteFilePath());
        node.children.append(link);
    }
}

}  // namespace

TBookmarkNode ReadFavoritesTree(const QString& folder) {
    TBookmarkNode root;
    ReadFolder(folder, root, 0);
    return root;
}

QString SafeFileName(const QString& title) {
    // The same rules as a favorite added from a page, but control characters go without a
    // trace, and blanks are made single.
    QString name = title;
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    name = pagecommands::CleanFavoriteTitle(name).simplified();
    if (name.size() > kMaxNameLength) name = name.left(kMaxNameLength).trimmed();
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

}  // namespace favorites
