/*
 * Supplies the text handling under the search lists and shortcut files: trimming, splitting,
 * unquoting, URL escaping and taking an address apart. Escaping works on bytes, with the QString
 * versions converting to UTF-8 on the way in. DomainOfUrl chains HostOfUrl and DomainOfHost, and
 * an address that cannot be parsed travels through both as an empty text. Failed decoding is
 * reported as std::nullopt, which callers must tell apart from an empty result.
 */
#include "search/text_utils.h"

#include <QStringDecoder>
#include <QUrl>

#include "core/ini_document.h"
#include "core/options.h"
#include "core/text_codec.h"

namespace search {

namespace {

// Codes 0 to 32 count as blank, so control characters are trimmed along with spaces and tabs, but
// a no-break space (160) is not.
bool IsBlank(QChar ch) {
    return ch.unicode() <= 32;
}

// Value of a hexadecimal digit, or -1.
int HexValue(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

bool StaysUnescaped(unsigned char ch) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
        return true;
    switch (ch) {
        case '!':
        case '$':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '-':
        case '.':
        case '@':
        case '_':
            return true;
        default:
            return false;
    }
}

QString TextOfBytes(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when the result is converted to QString. Kept as "auto", the text
    // would not be decoded yet and hasError() below would have nothing to report.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return core::DecodeFileText(bytes);  // not UTF-8: read as the Windows code page
}

}  // namespace

QString TrimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text.at(start))) ++start;
    while (end > start && IsBlank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

// Empty pieces are dropped, but a piece made of blanks is kept as an empty text: "a,,b" gives "a"
// and "b", while "a, ,b" gives "a", "" and "b".
void SplitTrimmed(const QString& text, QChar separator, QStringList& list) {
    list.clear();
    qsizetype pieceStart = 0;
    // Runs one position past the end, so that the last piece is closed by the same code as the
    // others.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != separator) continue;
        if (i > pieceStart) list << TrimBlanks(text.mid(pieceStart, i - pieceStart));
        pieceStart = i + 1;
    }
}

QString PairName(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : TrimBlanks(line.left(equals));
}

QString PairValue(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) return {};
    const QString value = StripEnclosing(TrimBlanks(line.mid(equals + 1)), QLatin1Char('"'));
    // Double quotes come off before single ones. This second call trims again, so blanks just
    // inside double quotes are lost as well.
    return StripEnclosing(value, QLatin1Char('\''));
}

// Each end is treated on its own, so a mark on one side only is removed too. A text that is a
// single mark is empty after the first step, and the second then finds nothing.
QString StripEnclosing(const QString& text, QChar mark) {
    QString result = TrimBlanks(text);
    if (result.startsWith(mark)) result.remove(0, 1);
    if (result.endsWith(mark)) result.chop(1);
    return result;
}

bool StartsWithText(const QString& text, const QString& prefix) {
    return text.startsWith(prefix, Qt::CaseSensitive);
}

bool EndsWithText(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseSensitive);
}

QString LeftPart(const QString& text, int count) {
    // QString::left returns the whole text for a negative count, hence the test; RightPart needs
    // it for the same reason.
    return count <= 0 ? QString() : text.left(count);
}

QString RightPart(const QString& text, int count) {
    return count <= 0 ? QString() : text.right(count);
}

QByteArray UrlEncode(const QByteArray& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(bytes.size() * 3);
    for (const char raw : bytes) {
        // Bytes above 127 may be negative as plain char, and the shift below would then index
        // outside the digit table. As unsigned, C3 splits into 12 and 3 and gives "%C3".
        const auto ch = static_cast<unsigned char>(raw);
        if (StaysUnescaped(ch)) {
            result += raw;
        } else if (ch == ' ') {
            result += '+';
        } else {
            result += '%';
            result += kHex[ch >> 4];
            result += kHex[ch & 0x0F];
        }
    }
    result.squeeze();
    return result;
}

QString UrlEncode(const QString& text) {
    // The escaped bytes are pure ASCII, so Latin-1 loses nothing. A character outside ASCII
    // becomes several escapes: "é" gives "%C3%A9".
    return QString::fromLatin1(UrlEncode(text.toUtf8()));
}

std::optional<QByteArray> UrlDecode(const QByteArray& bytes) {
    QByteArray result;
    result.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = bytes.at(i);
        if (ch == '+') {
            result += ' ';
        } else if (ch != '%') {
            result += ch;
        } else if (i + 1 < n && bytes.at(i + 1) == '%') {
            result += '%';
            ++i;
        } else {
            // The length test covers both digits, since the low one is read only after a valid
            // high one. "%41" gives 4 * 16 + 1 = 65, the letter A; "%4" at the end or "%G1" fails
            // the whole text.
            const int high = i + 2 < n ? HexValue(bytes.at(i + 1)) : -1;
            const int low = high >= 0 ? HexValue(bytes.at(i + 2)) : -1;
            if (low < 0) return std::nullopt;
            result += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return result;
}

std::optional<QString> UrlDecode(const QString& text) {
    const std::optional<QByteArray> bytes = UrlDecode(text.toUtf8());
    if (!bytes) return std::nullopt;
    // All bytes are unescaped before they are read as text, because one character may be spread
    // over several escapes.
    return TextOfBytes(*bytes);
}

std::optional<QString> FileUrlToPath(const QString& url) {
    QString rest = url;
    rest.remove(QStringLiteral("file:///"), Qt::CaseInsensitive);
    std::optional<QString> path = UrlDecode(rest);
    if (!path) return std::nullopt;
    if (!path->startsWith(QLatin1Char('/'))) path->prepend(QLatin1Char('/'));
    return path;
}

QString HostOfUrl(const QString& url) {
    // Only the scheme and the authority are parsed: whatever the path, query or fragment hold
    // (a space, a stray "%") says nothing about the host and must not hide it.
    QString head = url;
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon > 0 && QStringView(url).mid(colon + 1, 2) == QLatin1String("//")) {
        // Starts behind the "//", whose slashes would otherwise end the authority at once.
        qsizetype end = colon + 3;
        while (end < url.size() && url.at(end) != QLatin1Char('/') &&
               url.at(end) != QLatin1Char('?') && url.at(end) != QLatin1Char('#'))
            ++end;
        head = url.left(end);
    }
    const QUrl parsed(head, QUrl::StrictMode);
    // A host typed without a scheme gives an empty result.
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return {};
    return TrimBlanks(parsed.host());
}

QString DomainOfHost(const QString& host) {
    const qsizetype dots = host.count(QLatin1Char('.'));
    if (dots < 2) return host;
    bool numeric = true;
    for (const QChar ch : host) {
        if (ch != QLatin1Char('.') && !(ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))) {
            numeric = false;
            break;
        }
    }
    if (numeric) return host;
    const qsizetype lastDot = host.lastIndexOf(QLatin1Char('.'));
    // A host ending in a dot has no last label of its own; it counts as the whole host.
    const qsizetype lastLabelLength =
        lastDot == host.size() - 1 ? host.size() : host.size() - lastDot - 1;
    const int labels = lastLabelLength == 2 ? 3 : 2;
    // Text after the labels-th dot counted from the end.
    qsizetype cut = host.size();
    for (int k = 0; k < labels; ++k) {
        // Searching from cut - 1 passes over the dot just found. At cut 0 that would be -1, which
        // lastIndexOf takes as the last character, so the search would start over from the end.
        cut = cut > 0 ? host.lastIndexOf(QLatin1Char('.'), cut - 1) : -1;
        if (cut < 0) return host;
    }
    return host.mid(cut + 1);
}

QString DomainOfUrl(const QString& url) {
    return DomainOfHost(HostOfUrl(url));
}

bool IsShortcutFile(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot and exactly three characters must follow the name; the loop below relies on these
    // four positions.
    if (dot < 0 || name.size() - dot != 4) return false;
    // Only ASCII letters are folded, so no other script's letter can pass for one of these.
    static const char kUpper[] = ".URL";
    for (qsizetype i = 0; i < 4; ++i) {
        char16_t ch = name.at(dot + i).unicode();
        if (ch >= u'a' && ch <= u'z') ch = ch - u'a' + u'A';
        if (ch != char16_t(kUpper[i])) return false;
    }
    return true;
}

QString ReadShortcutUrl(const QString& path) {
    platform::FileReadResult read;
    const core::IniDocument ini =
        core::IniDocument::fromFile(path, platform::kMaxShortcutFileBytes, &read);
    // A refused read is reported but does not end the function; the value is then looked up in
    // whatever document fromFile returned.
    if (read.refused()) TCVOptions::ReportRefusedFile(path, read.reason);
    return ini.value(QStringLiteral("InternetShortcut"), QStringLiteral("URL"));
}

}  // namespace search
