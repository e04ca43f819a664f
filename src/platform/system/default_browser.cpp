/*
 * Edits the desktop's list of default applications, undoes the program's claims on file and
 * address types, and turns an Exec line into a program with its arguments. Giving a type back
 * reads the list into lines, changes the matching line and saves the result, with the registry
 * store supplying the application that was there before. Opening an address first asks which
 * application would receive it, so that the program does not get its own request back. Resolving
 * desktop ids and starting processes is left to the functions of desktop_entries.
 */
#include "platform/system/default_browser.h"

#include "platform/registry/registry_store.h"
#include "platform/system/atomic_file.h"
#include "platform/system/desktop_entries.h"

#include <QDir>
#include <QFile>

#include <QStandardPaths>

namespace platform {

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");

// Surrounding blanks are ignored here, so code that compares a header with kDefaultGroup has to
// trim the line as well.
bool IsGroupHeader(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

// Gives an empty key for blank lines, "#" comments and lines without "=", so a search for a real
// MIME type passes over them. "text/html = a.desktop;" gives "text/html".
QString EntryKey(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) return {};
    const int eq = trimmed.indexOf(u'=');
    return eq < 0 ? QString() : trimmed.left(eq).trimmed();
}

QString EntryValue(const QString& line) {
    const int eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

// The string-level escapes of desktop entry values.
QString UnescapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    // Works in one pass, so a character produced by an escape is not read as the start of another:
    // a doubled backslash followed by "n" becomes one backslash and the letter "n", not a line
    // end. A lone backslash at the end is kept, and so is an unknown escape, with both its
    // characters.
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
            case 's':
                out += u' ';
                break;
            case 'n':
                out += u'\n';
                break;
            case 't':
                out += u'\t';
                break;
            case 'r':
                out += u'\r';
                break;
            case '\\':
                out += u'\\';
                break;
            default:
                out += c;
                out += next;
                break;
        }
    }
    return out;
}

// Field codes the launcher would fill in. Without a document they are dropped (the program starts
// with none); with one, the first file or address code (or "%1") takes it, whole, and later codes
// are dropped.
QString ExpandFieldCodes(const QString& arg, const QString* document, bool* documentUsed) {
    static const QString kCodes = QStringLiteral("fFuUdDnNickvm");
    static const QString kDocumentCodes = QStringLiteral("fFuU");
    QString out;
    for (int i = 0; i < arg.size(); ++i) {
        // A "%" that ends the argument has no code after it and is copied as it is.
        if (arg.at(i) == u'%' && i + 1 < arg.size()) {
            const QChar code = arg.at(i + 1);
            if (code == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            const bool takesDocument = kDocumentCodes.contains(code) || code == u'1';
            // The flag belongs to the caller and lasts for the whole command line, so "%u %f"
            // fills the first code and drops the second. The inserted text is not scanned again,
            // which keeps a "%20" in an address intact.
            if (document && !*documentUsed && takesDocument) {
                out += *document;
                *documentUsed = true;
                ++i;
                continue;
            }
            // "%1" is dropped only when there is a document. Without one it stays as literal text,
            // as does any code outside the list, such as "%z".
            if (kCodes.contains(code) || (document && code == u'1')) {
                ++i;
                continue;
            }
        }
        out += arg.at(i);
    }
    return out;
}

QStringList SplitDesktopExec(const QString& exec, const QString* document) {
    // Two layers of escaping are undone in order: first the one for string values, over the whole
    // line, then the one inside quotes, in the loop below. Four backslashes inside quotes in the
    // file become two here and one in the finished argument.
    const QString line = UnescapeValue(exec);
    QStringList args;
    QString current;
    bool inToken = false;
    bool quoted = false;     // inside double quotes now
    bool wasQuoted = false;  // the token had quotes somewhere
    bool documentUsed = false;
    auto finish = [&] {
        if (!inToken) return;
        // Codes are expanded after the line has been cut into tokens, so a document containing
        // spaces or quotes still ends up as a single argument.
        const QString arg = ExpandFieldCodes(current, document, &documentUsed);
        // An argument written as "" is kept as an empty argument, while a token such as %u that
        // expands to nothing disappears. Testing `current`, the text before expansion, tells the
        // two apart.
        if (!arg.isEmpty() || (wasQuoted && current.isEmpty())) args << arg;
        current.clear();
        inToken = wasQuoted = false;
    };
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && i + 1 < line.size()) {
                // Inside quotes a backslash makes the next character literal, so an escaped quote
                // does not end the quoted part. Outside quotes a backslash is an ordinary
                // character.
                current += line.at(++i);
            } else {
                current += c;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\n') {
            finish();
        } else if (c == u'"') {
            // Quotes may begin in the middle of a token: a"b c"d is one argument, ab cd. Setting
            // inToken here is what lets an empty pair of quotes count as a token.
            quoted = wasQuoted = inToken = true;
        } else {
            current += c;
            inToken = true;
        }
    }
    // A quote that is not closed makes the whole line malformed. The empty list tells callers to
    // start nothing.
    if (quoted) return {};
    finish();
    // This test comes before the document is appended; otherwise an empty Exec line would yield
    // the document itself as the program to run.
    if (args.isEmpty()) return {};
    if (document && !documentUsed) args << *document;
    return args;
}

}  // namespace

QStringList AssociationTypes() {
    return {QStringLiteral("htmlfile"), QStringLiteral("http"), QStringLiteral("https"),
            QStringLiteral("file"), QStringLiteral("InternetShortcut")};
}

QStringList MimeTypesForAssociation(const QString& type) {
    if (type == QLatin1String("htmlfile"))
        return {QStringLiteral("text/html"), QStringLiteral("application/xhtml+xml")};
    if (type == QLatin1String("http")) return {QStringLiteral("x-scheme-handler/http")};
    if (type == QLatin1String("https")) return {QStringLiteral("x-scheme-handler/https")};
    if (type == QLatin1String("file")) return {QStringLiteral("x-scheme-handler/file")};
    if (type == QLatin1String("InternetShortcut"))
        return {QStringLiteral("application/x-mswinurl")};
    return {};
}

QString UserMimeAppsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("mimeapps.list"));
}

MimeAppsList MimeAppsList::fromText(const QString& text) {
    MimeAppsList list;
    if (text.isEmpty()) return list;
    list.lines_ = text.split(u'\n');
    // A final line end leaves one empty piece; toText puts it back.
    if (list.lines_.last().isEmpty()) list.lines_.removeLast();
    // Carriage returns are removed so that they do not end up in values; a file with CRLF line
    // ends is therefore written back with LF.
    for (QString& line : list.lines_) {
        if (line.endsWith(u'\r')) line.chop(1);
    }
    return list;
}

MimeAppsList MimeAppsList::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return fromText(QString::fromUtf8(file.readAll()));
}

// Returns the index of the first match inside the default group, or -1. The same MIME type may
// also stand in other groups, such as the added associations, and those lines must not be taken
// for defaults. The index holds until lines_ is next changed.
int MimeAppsList::findEntry(const QString& mimeType) const {
    bool inGroup = false;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString& line = lines_.at(i);
        if (IsGroupHeader(line)) {
            inGroup = line.trimmed() == kDefaultGroup;
            continue;
        }
        if (inGroup && EntryKey(line).compare(mimeType, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QStringList MimeAppsList::defaults(const QString& mimeType) const {
    const int index = findEntry(mimeType);
    if (index < 0) return {};
    QStringList ids;
    for (const QString& id : EntryValue(lines_.at(index)).split(u';', Qt::SkipEmptyParts)) {
        if (!id.trimmed().isEmpty()) ids << id.trimmed();
    }
    return ids;
}

void MimeAppsList::setDefaults(const QString& mimeType, const QStringList& desktopIds) {
    const int index = findEntry(mimeType);
    if (desktopIds.isEmpty()) {
        if (index >= 0) lines_.removeAt(index);
        return;
    }
    // The closing ";" follows the list format of the file: two ids give
    // "text/html=a.desktop;b.desktop;".
    const QString line = mimeType + u'=' + desktopIds.join(u';') + u';';
    if (index >= 0) {
        lines_[index] = line;
        return;
    }
    int group = -1;
    for (int i = 0; i < lines_.size(); ++i) {
        if (IsGroupHeader(lines_.at(i)) && lines_.at(i).trimmed() == kDefaultGroup) {
            group = i;
            break;
        }
    }
    if (group < 0) {
        lines_ << kDefaultGroup << line;
        return;
    }
    // After the group's last entry, before any blank lines that end it.
    int insertAt = group + 1;
    for (int i = group + 1; i < lines_.size() && !IsGroupHeader(lines_.at(i)); ++i) {
        if (!lines_.at(i).trimmed().isEmpty()) insertAt = i + 1;
    }
    lines_.insert(insertAt, line);
}

QString MimeAppsList::toText() const {
    if (lines_.isEmpty()) return {};
    return lines_.join(u'\n') + u'\n';
}

bool MimeAppsList::saveToFile(const QString& path) const {
    // Writing a file does not create its folder, and the configuration folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteFileAtomically(path, toText().toUtf8());
}

// A value of nothing but blanks counts as no record, so callers need to test only the optional and
// not the text inside it.
std::optional<QString> PreviousDefault(RegistryStore& store, const QString& mimeType) {
    auto value =
        store.stringValue(Hive::CurrentUser, QLatin1String(kPreviousDefaultsKey), mimeType);
    if (!value || value->trimmed().isEmpty()) return std::nullopt;
    return value->trimmed();
}

void RecordPreviousDefault(RegistryStore& store, const QString& mimeType,
                           const QString& desktopId) {
    store.setString(Hive::CurrentUser, QLatin1String(kPreviousDefaultsKey), mimeType, desktopId);
}

void WithdrawAssociation(RegistryStore& store, const QString& type, const QString& mimeAppsPath) {
    const QString shellKey = type + QStringLiteral("\\shell");
    // The empty value name addresses the key's default value, which holds the verb.
    const auto verb = store.stringValue(Hive::ClassesRoot, shellKey, QString());
    if (verb && *verb == QLatin1String(kShellVerb) && store.keyExists(Hive::ClassesRoot, shellKey))
        store.setString(Hive::ClassesRoot, shellKey, QString(), QStringLiteral("open"));

    const QString ours = QLatin1String(kBriskletDesktopId);
    MimeAppsList list = MimeAppsList::fromFile(mimeAppsPath);
    bool changed = false;
    for (const QString& mime : MimeTypesForAssociation(type)) {
        QStringList ids = list.defaults(mime);
        // Only the first id decides who owns the type. If the program stands further down, or not
        // at all, the line is left as it is.
        if (ids.isEmpty() || ids.first() != ours) continue;
        ids.removeAll(ours);
        const auto previous = PreviousDefault(store, mime);
        if (previous && *previous != ours) {
            // The previous application is taken out before it is put in front, so it is not listed
            // twice. With "brisklet.desktop;alt.desktop;old.desktop;" and old.desktop recorded,
            // the result is "old.desktop;alt.desktop;".
            ids.removeAll(*previous);
            ids.prepend(*previous);
        }
        // When nothing is left in `ids`, this removes the line, and the desktop falls back to its
        // other sources.
        list.setDefaults(mime, ids);
        changed = true;
    }
    // A class with two MIME types is saved once, after both are changed, and an untouched list
    // causes no write.
    if (changed) list.saveToFile(mimeAppsPath);
}

void RemoveAllAssociations(RegistryStore& store, const QString& mimeAppsPath) {
    for (const QString& type : AssociationTypes()) WithdrawAssociation(store, type, mimeAppsPath);
}

std::optional<QString> PreviousDefaultBrowser(RegistryStore& store) {
    for (const char* mime : {"x-scheme-handler/http", "x-scheme-handler/https", "text/html"}) {
        const auto previous = PreviousDefault(store, QLatin1String(mime));
        // A record naming the program itself is passed over, since starting it would not lead to
        // another browser; the next type is tried instead.
        if (previous && *previous != QLatin1String(kBriskletDesktopId)) return previous;
    }
    return std::nullopt;
}

QStringList ParseDesktopExec(const QString& exec) {
    return SplitDesktopExec(exec, nullptr);
}

QStringList ParseDesktopExec(const QString& exec, const QString& document) {
    return SplitDesktopExec(exec, &document);
}

bool StartPreviousDefaultBrowser(RegistryStore& store) {
    const auto previous = PreviousDefaultBrowser(store);
    if (!previous) return false;
    return StartApplication(*previous);
}

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool OpenInOtherBrowser(RegistryStore& store, const QUrl& url) {
    if (!IsWebAddress(url)) return false;
    const QString mimeType = QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    const QString ours = QLatin1String(kBriskletDesktopId);
    // No exclusion is passed here, so the answer can be the program itself. Only in that case is
    // the desktop's own opener avoided.
    if (DefaultApplicationId(mimeType) != ours) return OpenExternalUrl(url);
    const QString address = url.toString(QUrl::FullyEncoded);
    // A recorded browser that has since been uninstalled makes StartApplication return false, and
    // control goes on to the next choice below.
    if (const auto previous = PreviousDefaultBrowser(store);
        previous && StartApplication(*previous, address))
        return true;
    // Passing `ours` as excluded makes the search continue past the program to whatever the
    // desktop lists or has installed next.
    const QString next = DefaultApplicationId(mimeType, ours);
    return !next.isEmpty() && next != ours && StartApplication(next, address);
}

}  // namespace platform
