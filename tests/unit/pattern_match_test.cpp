/*
 * Checks core::PatternMatch, a wildcard matcher in which "*" stands for any run of bytes and "?"
 * for exactly one, against two sources of truth. A hand-written table pins the edge cases and runs
 * through both the matcher and a small recursive reference, so the reference is tested too. The
 * reference then judges 200000 random inputs. The long-text and byte-level tests call only the
 * matcher, because the reference would be far too slow on the long ones.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <random>
#include <string>

#include "core/pattern_match.h"

namespace {

// The matcher's original recursive definition, kept here as the oracle: exponential on hostile
// patterns, but plainly right for short inputs.
bool ReferenceMatch(const char* t, const char* p) {
    // Must come before the end-of-text check: it lets a lone "*" match the empty text, while "**"
    // against "" falls through and fails because pattern characters are left over.
    if (std::string(p) == "*") return true;
    if (*t == '\0') return *p == '\0';
    // The first branch lets "*" stand for nothing, the second lets it take one character and stay
    // in force. For "abc" and "ab**" this leaves "c" against "**", then "c" against "*", which
    // matches.
    if (*p == '*') return ReferenceMatch(t, p + 1) || ReferenceMatch(t + 1, p);
    if (*p != '?' && *p != *t) return false;
    return ReferenceMatch(t + 1, p + 1);
}

struct Case {
    const char* text;
    const char* pattern;
    bool expected;
};

TEST(PatternMatch, EdgeCases) {
    const Case cases[] = {
        {"abc", "a*c", true},
        {"abc", "a?c", true},
        {"ac", "a*c", true},
        {"abcd", "a?c", false},
        {"ab", "abc", false},
        {"", "*", true},
        {"", "", true},
        {"x", "", false},
        {"ABC", "abc", false},
        {"abc", "abc", true},
        {"abc", "*", true},
        {"abc", "???", true},
        {"abc", "????", false},
        {"abc", "*c", true},
        {"abc", "*b", false},
        {"abc", "a*", true},
        {"abc", "*b*", true},
        // End-of-text rule: only an empty remainder or a lone "*" matches the used-up text.
        {"", "**", false},
        {"", "?", false},
        {"ab", "ab*", true},
        {"ab", "ab**", false},
        {"abc", "ab**", true},
        {"x", "**", true},
        {"ab", "a**b", true},
        {"http://ad.doubleclick.net/x.gif", "*.doubleclick.net/*", true},
        {"http://doubleclick.net/x.gif", "*.doubleclick.net/*", false},
        {"http://www.example.com/", "http://*.example.com/", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::PatternMatch(QByteArray(c.text), QByteArray(c.pattern)), c.expected)
            << "text '" << c.text << "' pattern '" << c.pattern << "'";
        // A failure here alone points at the reference, not at the matcher.
        EXPECT_EQ(ReferenceMatch(c.text, c.pattern), c.expected)
            << "oracle disagrees on text '" << c.text << "' pattern '" << c.pattern << "'";
    }
}

TEST(PatternMatch, AgreesWithTheRecursiveDefinitionOnRandomInputs) {
    // The fixed seed gives the same inputs on each run, so a failure can be repeated.
    std::mt19937 random(20240611u);
    const char textAlphabet[] = "ab";
    const char patternAlphabet[] = "ab*?";
    int matches = 0;
    for (int round = 0; round < 200000; ++round) {
        // Lengths run from 0 to 7, which includes empty text and empty patterns and keeps the
        // reference cheap.
        std::string text(random() % 8, ' ');
        for (char& ch : text) ch = textAlphabet[random() % 2];
        std::string pattern(random() % 8, ' ');
        for (char& ch : pattern) ch = patternAlphabet[random() % 4];
        const bool expected = ReferenceMatch(text.c_str(), pattern.c_str());
        matches += expected ? 1 : 0;
        ASSERT_EQ(
            core::PatternMatch(QByteArray::fromStdString(text), QByteArray::fromStdString(pattern)),
            expected)
            << "text '" << text << "' pattern '" << pattern << "'";
    }
    // Both outcomes are well represented, so the comparison means something.
    EXPECT_GT(matches, 10000);
    EXPECT_LT(matches, 190000);
}

TEST(PatternMatch, HostilePatternAgainstALongTextGivesTheRightAnswer) {
    const QByteArray text(10000, 'a');
    EXPECT_FALSE(core::PatternMatch(text, QByteArray("*a*a*a*a*a*a*b")));
    EXPECT_TRUE(core::PatternMatch(text + 'b', QByteArray("*a*a*a*a*a*a*b")));
    // The last "**" needs at least one character left over, since used-up text matches only a
    // single "*".
    EXPECT_TRUE(core::PatternMatch(text, QByteArray("*a*a*a*a*a*a*a**")));
    EXPECT_FALSE(core::PatternMatch(text, QByteArray(10001, 'a')));
}

TEST(PatternMatch, WorksOnBytesOfUtf8Text) {
    // "é" is two bytes in UTF-8, so one "?" does not cover it but two do.
    EXPECT_FALSE(core::PatternMatch(QString::fromUtf8("caf\xc3\xa9"), QStringLiteral("caf?")));
    EXPECT_TRUE(core::PatternMatch(QString::fromUtf8("caf\xc3\xa9"), QStringLiteral("caf??")));
    EXPECT_TRUE(core::PatternMatch(QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QStringLiteral("*t*")));
    // A byte above 127 is compared as itself, case and all.
    EXPECT_TRUE(core::PatternMatch(QByteArray("x\xe9y"), QByteArray("x\xe9?")));
    // 0xE9 and 0xC9 are the two cases of one letter in Latin-1, and they still differ.
    EXPECT_FALSE(core::PatternMatch(QByteArray("x\xe9y"), QByteArray("x\xc9y")));
}

}  // namespace
