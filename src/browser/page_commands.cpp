#include "browser/page_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>

#include "platform/system/atomic_file.h"

namespace pagecommands {

namespace {

// File names are limited to 255 bytes; leave room for an extension and a " (n)" suffix.
constexpr int kMaxNameBytes = 200;

QString LimitNameLength(QString name) {
    // A UTF-16 unit is at least one byte in UTF-8, so what lies past the limit in units lies
    // past it in bytes too: a long title is cut at once, not a character at a time.
    if (name.size() > kMaxNameBytes) name.truncate(kMaxNameBytes);
    while (name.toUtf8().size() > kMaxNameBytes) name.chop(1);
    // Never leave half of a surrogate pair behind.
    if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);
    return name;
}

// A value in a desktop entry: one line, backslashes escaped.
QString DesktopEntryValue(QString value) {
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    for (QChar& c : value) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = u' ';
    }
    return value;
}

}  // namespace

bool WriteFileWhole(const QString& path, const QByteArray& data, QString* error) {
    return platform::WriteFileAtomically(path, data, error);
}

int ClampTextSize(int value) {
    return std::clamp(value, kSmallestTextSize, kLargestTextSize);
}

double ZoomFactorForTextSize(int level) {
    static constexpr std::array<double, 5> kFactors = {0.75, 0.9, 1.0, 1.2, 1.5};
    return kFactors[static_cast<size_t>(ClampTextSize(level))];
}

QString BaseHref(const QString& currentUrl) {
    const QString& u = currentUrl;
    // Skip the scheme and its "//" ("http://" is seven characters, "https://" eight).
    int start = 7;
    const int schemeEnd = u.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0 && u.indexOf(QLatin1Char('/')) == schemeEnd + 1)
        start = std::max(start, schemeEnd + 3);
    // The address's own last character is not examined.
    for (int i = u.size() - 2; i >= start; --i) {
        if (u.at(i) == QLatin1Char('/')) return u.left(i + 1);
    }
    // Already ending in "/" (the site's root page): that is the base itself.
    if (u.endsWith(QLatin1Char('/')) && u.size() - 1 >= start) return u;
    return u + QLatin1Char('/');
}

QString BaseHrefLine(const QString& base) {
    return QStringLiteral("<BASE HREF=\"") + base + QStringLiteral("\">");
}

QString MailFileName(const QString& locationName) {
    QString name = locationName;
    for (QChar& c : name) {
        const char16_t code = c.unicode();
        const bool keep = (code >= u'A' && code <= u'Z') || (code >= u'a' && code <= u'z') ||
                          (code >= u'0' && code <= u'9') || code == u' ' || code == u'.' ||
                          code >= 0x80;
        if (!keep) c = u' ';
    }
    name = LimitNameLength(name);
    if (name.trimmed().isEmpty()) return QStringLiteral("page");
    // "." and ".." are no file names of their own.
    if (name.trimmed() == QLatin1String(".") || name.trimmed() == QLatin1String(".."))
        return QStringLiteral("page");
    return name;
}

QString CleanFavoriteTitle(const QString& title) {
    QString cleaned;
    cleaned.reserve(std::min<qsizetype>(title.size(), kMaxNameBytes + 1));
    for (QChar c : title) {
        const char16_t code = c.unicode();
        if (QStringView(u"\\/:*\"?><|").contains(c)) continue;
        // A line break or tab between words still parts them.
        if (code < 0x20 || code == 0x7F) c = u' ';
        // Dots and blanks in front go together: a name that starts with a dot is hidden, and
        // one of dots alone names the folder or its parent.
        if (cleaned.isEmpty() && (code == u'.' || c.isSpace())) continue;
        cleaned.append(c);
        // Only so much of a title can be a name; the rest of a huge one is not looked at.
        if (cleaned.size() > kMaxNameBytes) break;
    }
    return LimitNameLength(cleaned);
}

bool WriteBaseHrefFile(const QString& path, const QString& base, const QString& html,
                       QString* error) {
    QByteArray data = BaseHrefLine(base).toUtf8();
    data.append('\n');
    data.append(html.toUtf8());
    if (!html.isEmpty() && !html.endsWith(QLatin1Char('\n'))) data.append('\n');
    return WriteFileWhole(path, data, error);
}

QString MakePrivateTempFolder() {
    // An unusable temporary folder reads as an empty path: never fall back to the root.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty()) return QString();
    QTemporaryDir dir(temp + QStringLiteral("/brisklet-XXXXXX"));
    if (!dir.isValid()) return QString();
    dir.setAutoRemove(false);
    // QTemporaryDir creates the folder for its owner only (0700).
    return dir.path();
}

QByteArray InternetShortcutContent(const QString& url) {
    return QByteArrayLiteral("[InternetShortcut]\r\nURL=") + url.toUtf8() +
           QByteArrayLiteral("\r\n");
}

bool WriteInternetShortcut(const QString& path, const QString& url, QString* error) {
    return WriteFileWhole(path, InternetShortcutContent(url), error);
}

QByteArray DesktopLinkContent(const QString& title, const QString& url) {
    QString text = QStringLiteral("[Desktop Entry]\nVersion=1.0\nType=Link\n");
    text += QStringLiteral("Name=") + DesktopEntryValue(title.isEmpty() ? url : title) + u'\n';
    text += QStringLiteral("URL=") + DesktopEntryValue(url) + u'\n';
    text += QStringLiteral("Icon=text-html\n");
    return text.toUtf8();
}

QString WriteDesktopLink(const QString& folder, const QString& title, const QString& url,
                         QString* error) {
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create %1").arg(folder);
        return QString();
    }
    QString base = LimitNameLength(CleanFavoriteTitle(title).simplified());
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        base = QStringLiteral("page");
    const QDir dir(folder);
    QString path = dir.filePath(base + QStringLiteral(".desktop"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).desktop").arg(base).arg(n));
    if (!WriteFileWhole(path, DesktopLinkContent(title, url), error)) return QString();
    return path;
}

}  // namespace pagecommands
