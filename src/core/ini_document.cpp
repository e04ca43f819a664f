/*
 * Parses INI text into an ordered list of sections, each with an ordered list of lines, and writes
 * it back with untouched lines as they were read. A line with a key is an entry; one without a key
 * holds a comment, a blank line or text that is no entry. An entry also keeps its raw line until
 * its value changes, after which it is rebuilt from key and value. Lookups ignore case and take
 * the first match, while removals take out all matches. Changes stay in memory until saveToFile
 * writes the whole document.
 */
#include "core/ini_document.h"

#include "core/text_codec.h"
#include "platform/system/atomic_file.h"

namespace core {

namespace {

// Only spaces and tabs count; other white space stays part of a key or value.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QString trimBlanks(QStringView s) {
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin])) ++begin;
    while (end > begin && isBlank(s[end - 1])) --end;
    return s.mid(begin, end - begin).toString();
}

// A key that would not read back as the same key is refused.
bool isWritableKey(const QString& key) {
    const QString t = trimBlanks(key);
    // The key "a=b" with the value "1" would be written as "a=b=1" and read back as key "a" with
    // the value "b=1".
    return !t.isEmpty() && t == key && !key.contains(u'=') && !key.contains(u'\n') &&
           !key.contains(u'\r') && !key.startsWith(u'[') && !key.startsWith(u';');
}

bool isWritableSection(const QString& name) {
    const QString t = trimBlanks(name);
    // Reading ends a name at the first "]", so "a]b" would come back as "a".
    return !t.isEmpty() && t == name && !name.contains(u']') && !name.contains(u'\n') &&
           !name.contains(u'\r');
}

// A value stays on one line.
QString oneLine(const QString& value) {
    QString v = value;
    // The pair goes first so that it becomes one space and not two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return trimBlanks(v);
}

}  // namespace

QString IniDocument::decodeBytes(const QByteArray& bytes) {
    return DecodeFileText(bytes);
}

IniDocument IniDocument::fromBytes(const QByteArray& bytes) {
    return fromText(decodeBytes(bytes));
}

IniDocument IniDocument::fromFile(const QString& path, bool* ok, qint64 maxBytes) {
    platform::FileReadResult read;
    IniDocument doc = fromFile(path, maxBytes, &read);
    if (ok) *ok = read.ok();
    return doc;
}

IniDocument IniDocument::fromFile(const QString& path, qint64 maxBytes,
                                  platform::FileReadResult* read) {
    QByteArray bytes;
    const platform::FileReadResult result = platform::ReadRegularFile(path, maxBytes, bytes);
    if (read) *read = result;
    // A failed read gives the same empty document as an empty file; only the read result tells
    // them apart, so check it before saving back to the same path.
    return result.ok() ? fromBytes(bytes) : IniDocument();
}

IniDocument IniDocument::fromText(const QString& text) {
    IniDocument doc;
    QStringView rest(text);
    // A byte order mark left in place would hide a header on the first line.
    if (rest.startsWith(QChar(0xFEFF))) rest = rest.mid(1);
    // The lines before the first header form a nameless section, kept only to be written back.
    doc.sections_.append(Section{});
    while (!rest.isEmpty()) {
        qsizetype nl = rest.indexOf(u'\n');
        QStringView line = nl < 0 ? rest : rest.left(nl);
        rest = nl < 0 ? QStringView() : rest.mid(nl + 1);
        if (line.endsWith(u'\r')) line.chop(1);

        const QString trimmed = trimBlanks(line);
        // Fetched anew for each line, because appending a section may move the list's elements and
        // leave an older reference dangling.
        Section& current = doc.sections_.last();
        if (trimmed.startsWith(u'[') && trimmed.indexOf(u']') > 0) {
            Section section;
            // For "[ Main ] ; x" the bracket closes at 7, so the name is "Main"; the header keeps
            // the whole line for writing back.
            section.name = trimBlanks(QStringView(trimmed).mid(1, trimmed.indexOf(u']') - 1));
            section.header = line.toString();
            doc.sections_.append(section);
            continue;
        }
        const qsizetype eq = trimmed.indexOf(u'=');
        // Lines under a nameless section never become entries, even with a "=". The first "="
        // splits, so "a=b=c" has the value "b=c", and "=x" is kept as plain text.
        if (!current.name.isEmpty() && !trimmed.startsWith(u';') && eq > 0) {
            const QString key = trimBlanks(QStringView(trimmed).left(eq));
            if (!key.isEmpty()) {
                current.lines.append(
                    Line{key, trimBlanks(QStringView(trimmed).mid(eq + 1)), line.toString()});
                continue;
            }
        }
        current.lines.append(Line{QString(), line.toString(), QString()});
    }
    // Left in, the empty section would make setValue put a blank line at the top of a new
    // document.
    if (doc.sections_.first().lines.isEmpty()) doc.sections_.removeFirst();
    return doc;
}

// Returns the first match, so value, keys and setValue do not see a later section of the same
// name, although toText still writes it.
int IniDocument::findSection(const QString& name) const {
    if (name.isEmpty()) return -1;
    for (int i = 0; i < sections_.size(); ++i) {
        if (sections_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int IniDocument::findKey(const Section& section, const QString& key) const {
    if (key.isEmpty()) return -1;
    for (int i = 0; i < section.lines.size(); ++i) {
        const Line& line = section.lines[i];
        if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool IniDocument::hasSection(const QString& section) const {
    return findSection(section) >= 0;
}

bool IniDocument::hasKey(const QString& section, const QString& key) const {
    const int s = findSection(section);
    return s >= 0 && findKey(sections_[s], key) >= 0;
}

QStringList IniDocument::sectionNames() const {
    QStringList names;
    for (const Section& section : sections_) {
        // Repeated sections are listed once, in the spelling of the first.
        if (!section.name.isEmpty() && !names.contains(section.name, Qt::CaseInsensitive))
            names.append(section.name);
    }
    return names;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList result;
    const int s = findSection(section);
    if (s < 0) return result;
    for (const Line& line : sections_[s].lines) {
        if (!line.key.isEmpty() && !result.contains(line.key, Qt::CaseInsensitive))
            result.append(line.key);
    }
    return result;
}

QString IniDocument::value(const QString& section, const QString& key,
                           const QString& defaultValue) const {
    const int s = findSection(section);
    if (s < 0) return defaultValue;
    const int k = findKey(sections_[s], key);
    // The default stands in only for a missing key; an entry "a=" gives an empty text.
    return k < 0 ? defaultValue : sections_[s].lines[k].text;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    // A refused section or key changes nothing, and the caller is not told.
    if (!isWritableSection(section) || !isWritableKey(key)) return;
    const QString text = oneLine(value);
    int s = findSection(section);
    if (s < 0) {
        // Keep a blank line between the last section and the new one.
        if (!sections_.isEmpty()) {
            QVector<Line>& last = sections_.last().lines;
            if (last.isEmpty() || !last.last().key.isEmpty() ||
                !last.last().text.trimmed().isEmpty())
                last.append(Line{});
        }
        Section added;
        added.name = section;
        sections_.append(added);
        s = sections_.size() - 1;
    }
    Section& target = sections_[s];
    const int k = findKey(target, key);
    if (k >= 0) {
        Line& line = target.lines[k];
        // Setting the same value keeps the raw line with its spacing. A new value drops it, so "a
        // = 1" set to "2" is written as "a=2", with the key spelled as in the file.
        if (line.text != text) {
            line.text = text;
            line.raw.clear();
        }
        return;
    }
    // A new key goes after the section's last entry (or its last comment), so the blank lines
    // that separate it from the next section stay at its end.
    int insertAt = 0;
    // With the lines "x=1", "; note" and a blank one, insertAt goes to 1, then 2, and stays there,
    // so the new key lands before the blank line.
    for (int i = 0; i < target.lines.size(); ++i) {
        const Line& line = target.lines[i];
        if (!line.key.isEmpty() || !line.text.trimmed().isEmpty()) insertAt = i + 1;
    }
    target.lines.insert(insertAt, Line{key, text, QString()});
}

void IniDocument::removeKey(const QString& section, const QString& key) {
    if (key.isEmpty()) return;
    // Goes through all sections of that name and all repeats of the key; otherwise a hidden repeat
    // would surface with its old value.
    for (Section& s : sections_) {
        if (s.name.isEmpty() || s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
        s.lines.removeIf([&key](const Line& line) {
            return !line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0;
        });
    }
}

void IniDocument::removeSection(const QString& section) {
    if (section.isEmpty()) return;
    // Comments above the next header belong to this section and go with it.
    sections_.removeIf([&section](const Section& s) {
        return !s.name.isEmpty() && s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
}

// Each line gets lineEnd, the last one too, so mixed line ends become uniform and a missing final
// one is added.
QString IniDocument::toText(const QString& lineEnd) const {
    QString out;
    for (const Section& section : sections_) {
        // A header without a name ("[]") is written back too: without it, the lines under it
        // would read as the previous section's.
        if (!section.name.isEmpty() || !section.header.isEmpty()) {
            out += section.header.isEmpty() ? u'[' + section.name + u']' : section.header;
            out += lineEnd;
        }
        for (const Line& line : section.lines) {
            if (line.key.isEmpty())
                out += line.text;
            else
                out += line.raw.isEmpty() ? line.key + u'=' + line.text : line.raw;
            out += lineEnd;
        }
    }
    return out;
}

bool IniDocument::saveToFile(const QString& path, const QString& lineEnd) const {
    // The output is UTF-8, whatever encoding the text was read from.
    return platform::WriteFileAtomically(path, toText(lineEnd).toUtf8());
}

}  // namespace core
