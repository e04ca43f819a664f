#include "core/page_text.h"

#include <algorithm>

namespace pagetext {

namespace {

constexpr char16_t kEllipsis = 0x2026;

bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Embeddings and overrides (LRE RLE PDF LRO RLO) and isolates (LRI RLI FSI PDI): one left
// open turns the text after it around, the program's own text beside it included.
bool IsDirectionControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString Clean(const QString& text, int maxChars, int maxLines) {
    maxChars = std::max(maxChars, 1);
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), maxChars) + 1);
    int lines = 1;
    bool cut = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (out.size() >= maxChars) {
            cut = true;
            break;
        }
        const char16_t c = text.at(i).unicode();
        if (IsLineBreak(c)) {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n') ++i;
            if (lines < maxLines) {
                out.append(QChar(u'\n'));
                ++lines;
            } else {
                out.append(QChar(u' '));
            }
        } else if (IsControl(c)) {
            out.append(QChar(u' '));
        } else if (IsDirectionControl(c)) {
            continue;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            // A pair is kept whole or not at all.
            if (out.size() + 2 > maxChars) {
                cut = true;
                break;
            }
            out.append(text.at(i));
            out.append(text.at(++i));
        } else if (QChar::isSurrogate(c)) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(QChar(c));
        }
    }
    if (cut) out.append(QChar(kEllipsis));
    return out;
}

}  // namespace

QString Line(const QString& text, int maxChars) {
    return Clean(text, maxChars, 1);
}

QString Message(const QString& text, int maxChars, int maxLines) {
    return Clean(text, maxChars, std::max(maxLines, 1));
}

QString MenuCaption(const QString& text, int maxChars) {
    return Line(text, maxChars).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString WindowTitle(const QString& text, int maxChars) {
    // Qt shows "[*][*]" as "[*]".
    return Line(text, maxChars).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString AsRichText(const QString& safeText) {
    // Without "<" or "&" no widget takes a text for markup: it stays as it is.
    if (!safeText.contains(QLatin1Char('<')) && !safeText.contains(QLatin1Char('&')))
        return safeText;
    // "<qt>" makes every widget that guesses take the rest as rich text, in which the escaped
    // page text is only characters.
    QString escaped = safeText.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<qt>") + escaped + QStringLiteral("</qt>");
}

QString Html(const QString& text, int maxChars) {
    return Line(text, maxChars).toHtmlEscaped();
}

QString ToolTip(const QString& text, int maxChars) {
    if (text.isEmpty()) return QString();
    return AsRichText(Message(text, maxChars, 5));
}

}  // namespace pagetext
