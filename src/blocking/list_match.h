#pragma once

// Address pattern lists, shared by the popup list and the URL block list.
//
// An entry is a wildcard pattern ("*" any run, "?" one byte, everything else itself, compared
// with case). A leading "$" makes it an exception entry (an address it matches is allowed); a
// trailing "$" anchors the end, otherwise the entry matches every address that begins with it.
// An entry without "://" is tried with the address's own scheme in front ("http://" when the
// address begins with it, "https://" otherwise). Addresses are lower-cased before they are
// matched and entries are not, so an entry holding an upper-case letter never matches.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The answer of a match against an address pattern list such as the popup list: no entry
// matched, the first match is an exception entry, or the first match is a blocking entry.
enum TListMatch { lmNone = 0, lmExempt = 1, lmBlocked = 2 };

namespace blocking {

// One entry made ready for matching.
struct TListEntry {
    bool usable = false;     // empty entries and a lone "$" match nothing
    bool exception = false;  // leading "$"
    bool hasScheme = false;  // the body contains "://" and is compared with the whole address
    QByteArray pattern;      // with a scheme: the whole pattern; without: what follows "://"

    // The pattern used for `address` (UTF-8, already lower-cased by the caller).
    QByteArray PatternFor(const QByteArray& address) const;
};

TListEntry ParseListEntry(const QString& entry);

// True when the address begins with "http://" exactly; such addresses get "http://" in front of
// scheme-less entries, all others "https://".
bool StartsWithHttp(const QByteArray& address);

// Position of the entry that decides for `address` (the first one that matches), -1 when none
// matches. `address` is UTF-8.
int FirstMatchingEntry(const QStringList& list, const QByteArray& address);

// Lower-cases the letters A to Z only; every other character is kept.
QString LowerCaseAZ(const QString& text);
QByteArray LowerCaseAZ(const QByteArray& text);

}  // namespace blocking

// Matches an address (expected to be lower-case already) against the list, from its first
// entry to its last; the first matching entry decides.
TListMatch MatchUrlList(const QStringList& list, const QString& address);
