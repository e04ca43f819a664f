/*
 * Turns list entries into wildcard patterns and finds the first one that fits an address.
 * ParseListEntry handles the "$" marks, while PatternFor adds the scheme at match time because it
 * depends on the address. MatchUrlList takes the position found and reads the verdict from that
 * entry's leading "$".
 */
#include "blocking/list_match.h"

#include "core/pattern_match.h"

namespace blocking {

namespace {
const QByteArray kHttp = QByteArrayLiteral("http://");
const QByteArray kHttps = QByteArrayLiteral("https://");
}  // namespace

TListEntry ParseListEntry(const QString& entry) {
    TListEntry parsed;
    QString body = entry;
    if (body.isEmpty()) return parsed;
    if (body.startsWith(QLatin1Char('$'))) {
        parsed.exception = true;
        body.remove(0, 1);
        if (body.isEmpty()) return parsed;
    }
    // "ads" becomes "ads*" and "ads$" becomes "ads"; "ads*" stays as it is, so no second star is
    // added.
    if (body.endsWith(QLatin1Char('$')))
        body.chop(1);
    else if (!body.endsWith(QLatin1Char('*')))
        body += QLatin1Char('*');
    parsed.usable = true;
    parsed.hasScheme = body.contains(QLatin1String("://"));
    parsed.pattern = body.toUtf8();
    return parsed;
}

bool StartsWithHttp(const QByteArray& address) {
    return address.startsWith(kHttp);
}

QByteArray TListEntry::PatternFor(const QByteArray& address) const {
    if (hasScheme) return pattern;
    return (StartsWithHttp(address) ? kHttp : kHttps) + pattern;
}

int FirstMatchingEntry(const QStringList& list, const QByteArray& address) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Unusable entries are skipped, so a position returned here belongs to an entry with a
        // real pattern.
        const TListEntry entry = ParseListEntry(list.at(i));
        if (entry.usable && core::PatternMatch(address, entry.PatternFor(address))) return int(i);
    }
    return -1;
}

QString LowerCaseAZ(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    }
    return result;
}

QByteArray LowerCaseAZ(const QByteArray& text) {
    QByteArray result = text;
    for (char& c : result) {
        // The bytes of multi-byte UTF-8 characters lie outside A to Z, so they pass through whole.
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    }
    return result;
}

}  // namespace blocking

TListMatch MatchUrlList(const QStringList& list, const QString& address) {
    const int first = blocking::FirstMatchingEntry(list, address.toUtf8());
    if (first < 0) return lmNone;
    return list.at(first).startsWith(QLatin1Char('$')) ? lmExempt : lmBlocked;
}
