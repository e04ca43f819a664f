#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace core {

// An INI text held in memory: "[Section]" lines, "key=value" lines, ";" comments. Section and
// key names match without regard to case; a value runs to the end of its line (not trimmed of
// inner text, only of the line end). Lines end in LF or CR LF. Text that is not valid UTF-8 is
// read as Windows-1252, so files made on Windows still load. Sections, keys and every other line
// (comments, blank lines) keep their order, so a file written back differs only where changed.
class IniDocument {
public:
    IniDocument() = default;

    static IniDocument fromText(const QString& text);
    static IniDocument fromBytes(const QByteArray& bytes);
    // Empty document when the file is missing or unreadable (`ok` tells which, when given).
    static IniDocument fromFile(const QString& path, bool* ok = nullptr);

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
    };
    struct Section {
        QString name;  // empty for lines before the first section header
        QVector<Line> lines;
    };
    int findSection(const QString& name) const;
    QVector<Section> sections_;
};

}  // namespace core
