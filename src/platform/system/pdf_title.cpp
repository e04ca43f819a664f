/*
 * Retitles a PDF by appending to it: a new information object, a one-entry cross-reference table
 * and a trailer that points back to the old table. PdfWithTitle reads the old trailer for the next
 * free object number, the root and the old information, and carries the latter over without its
 * title. SetPdfTitle wraps this for a file. The offsets written are byte positions in the output,
 * so the old bytes must stay in front unchanged.
 */
#include "platform/system/pdf_title.h"

#include "platform/system/atomic_file.h"

#include <QFile>
#include <QRegularExpression>

namespace platform {

namespace {

// A text string of the document information: UTF-16 with its byte order mark, in hexadecimal,
// so that no character of the title needs escaping.
QByteArray TextString(const QString& text) {
    // "Hi" becomes <FEFF00480069>: the mark, then two bytes a character, high byte first.
    QByteArray bytes("\xFE\xFF", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return '<' + bytes.toHex().toUpper() + '>';
}

// The dictionary of object `number` (its text between "<<" and ">>"), when it is a plain one.
QByteArray DictionaryOf(const QByteArray& pdf, int number) {
    // The line start before the number keeps object 1 from matching inside "11 0 obj".
    const QRegularExpression object(
        QStringLiteral("(?:^|[\\r\\n])%1 0 obj\\s*<<(.*?)>>\\s*endobj").arg(number),
        QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch found;
    // Latin-1 maps each byte to one character and back, so binary data passes through the text
    // functions unchanged.
    QRegularExpressionMatchIterator it = object.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) found = it.next();  // the latest version of the object
    return found.hasMatch() ? found.captured(1).toLatin1() : QByteArray();
}

}  // namespace

QByteArray PdfWithTitle(const QByteArray& pdf, const QString& title) {
    // The trailer must lie within the last 4096 bytes. The greedy start of the pattern picks the
    // last one there, which is the one in force after earlier updates.
    const QString text = QString::fromLatin1(pdf.right(4096));
    static const QRegularExpression trailer(
        QStringLiteral("^.*trailer\\s*<<(.*?)>>\\s*startxref\\s*(\\d+)\\s*%%EOF\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch end = trailer.match(text);
    if (!end.hasMatch()) return {};
    const QString dictionary = end.captured(1);
    static const QRegularExpression sizeEntry(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression rootEntry(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression infoEntry(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    const QRegularExpressionMatch size = sizeEntry.match(dictionary);
    const QRegularExpressionMatch root = rootEntry.match(dictionary);
    if (!size.hasMatch() || !root.hasMatch()) return {};
    // /Size is one more than the highest object number, so it is the first free one: /Size 12
    // makes the new object 12 and the new size 13. A number too large for int reads as 0 and is
    // refused.
    const int number = size.captured(1).toInt();
    if (number <= 0) return {};

    // The old information stays, without an old title.
    QByteArray info;
    const QRegularExpressionMatch oldInfo = infoEntry.match(dictionary);
    if (oldInfo.hasMatch()) {
        // When the old object is not found as a plain dictionary, `info` is empty and the new
        // object holds the title alone.
        info = DictionaryOf(pdf, oldInfo.captured(1).toInt());
        static const QRegularExpression oldTitle(
            QStringLiteral("/Title\\s*(\\([^)]*\\)|<[0-9A-Fa-f\\s]*>)"));
        info = QString::fromLatin1(info).remove(oldTitle).toLatin1();
    }

    QByteArray out = pdf;
    if (!out.endsWith('\n')) out.append('\n');
    // Measured after the line break is added, since the table must give the exact byte where "12 0
    // obj" begins.
    const qsizetype objectAt = out.size();
    out += QByteArray::number(number) + " 0 obj\n<</Title " + TextString(title) + ' ' +
           info.trimmed() + ">>\nendobj\n";
    const qsizetype xrefAt = out.size();
    // A table entry is exactly 20 bytes: offset 5321 is written as "0000005321 00000 n " and a
    // line break.
    out += "xref\n" + QByteArray::number(number) + " 1\n" +
           QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    // /Prev holds the old startxref offset; through it readers find every object that this short
    // table does not list.
    out += "trailer\n<</Size " + QByteArray::number(number + 1) + " /Root " +
           root.captured(1).toLatin1() + " /Info " + QByteArray::number(number) + " 0 R /Prev " +
           end.captured(2).toLatin1() + ">>\nstartxref\n" + QByteArray::number(xrefAt) +
           "\n%%EOF\n";
    return out;
}

bool SetPdfTitle(const QString& path, const QString& title) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray titled = PdfWithTitle(file.readAll(), title);
    file.close();
    // An empty result means the PDF was not understood, and nothing is written then.
    return !titled.isEmpty() && WriteFileAtomically(path, titled);
}

}  // namespace platform
