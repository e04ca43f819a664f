#pragma once

#include <QByteArray>
#include <QString>

namespace core {

// Wildcard match of the whole text, byte by byte and case-sensitive: "*" stands for any run of
// bytes (none included), "?" for exactly one byte, every other byte for itself. The pattern "*"
// alone matches every text, the empty one included. The blocker's rules were written against
// the matcher's long-standing end-of-text rule, which is kept: once the text is used up, only
// an empty remainder or a single "*" matches, so "ab" does not match "ab**" (but "abc" does).
//
// Runs in O(len(text) * len(pattern)) at worst and without allocating for ordinary patterns, so a
// hostile rule such as "*a*a*a*a*a*a*b" cannot stall the caller.
bool PatternMatch(const QByteArray& text, const QByteArray& pattern);

// The same on the UTF-8 bytes of both texts ("?" therefore stands for one byte).
bool PatternMatch(const QString& text, const QString& pattern);

}  // namespace core
