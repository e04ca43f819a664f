#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/system/bounded_file.h"

namespace core {

// An INI text held in memory: "[Section]" lines, "key=value" lines, ";" comments. Section and
// key names match without regard to case; a value runs to the end of its line (inner text kept;
// blanks around the key and the value are dropped, as Windows reads such files). When a section
// or key occurs twice, the first one counts. Lines end in LF or CR LF. Text that is not valid UTF-8
// is read as Windows-1252, so files made on Windows still load. Sections, keys and every other line
// (comments, blank lines) keep their order, so a file written back differs only where changed.
class IniDocument {
public:
    IniDocument() = default;

    // Text of a file: UTF-8 (a leading byte-order mark dropped), or Windows-1252 when the bytes
    // are not valid UTF-8.
    static QString decodeBytes(const QByteArray& bytes);

    static IniDocument fromText(const QString& text);
    static IniDocument fromBytes(const QByteArray& bytes);
    // Empty document when the file is missing or cannot be used: unreadable, not a regular file
    // (a pipe is never waited on) or larger than `maxBytes` (`ok` is false for all of these).
    static IniDocument fromFile(const QString& path, bool* ok = nullptr,
                                qint64 maxBytes = platform::kMaxIniFileBytes);
    // The same; `read` tells what became of the file, and why it was not read.
    static IniDocument fromFile(const QString& path, qint64 maxBytes,
                                platform::FileReadResult* read);

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sectionNames() const;
    QStringList keys(const QString& section) const;
    QString value(const QString& section, const QString& key,
                  const QString& defaultValue = QString()) const;

    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);

    // UTF-8 text with the given line ending.
    QString toText(const QString& lineEnd = QStringLiteral("\n")) const;
    // Writes the whole document atomically (temporary file renamed over the old one).
    bool saveToFile(const QString& path, const QString& lineEnd = QStringLiteral("\n")) const;

private:
    struct Line {
        QString key;   // empty for a comment or other non-entry line
        QString text;  // the value for an entry, otherwise the whole raw line
        QString raw;   // an entry's line as read, written back while the value is unchanged
    };
    struct Section {
        QString name;    // empty for lines before the first section header
        QString header;  // the header line as read (empty for a new section)
        QVector<Line> lines;
    };
    int findSection(const QString& name) const;
    int findKey(const Section& section, const QString& key) const;
    QVector<Section> sections_;
};

}  // namespace core
