/*
 * Checks how pagetext prepares text from a page for one-line labels, messages, menus, titles and
 * tooltips. Line and Message deal with control characters, line breaks and length, and the other
 * functions also escape what a widget would take for its own marks.
 */
#include <gtest/gtest.h>

#include <QString>

#include "core/page_text.h"

namespace {

// Reads up to the first zero unit, so a case that needs a NUL inside adds it as QChar(0).
QString U(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The cap counts UTF-16 units left after removal, and the ellipsis comes on top: a cap of 5 turns
// "abcdefgh" into six. An emoji takes two units, so after "abcd" only its first half would fit and
// the whole pair goes; after "abc" it fits exactly.
TEST(PageText, OneLineIsPlainCappedAndFreeOfWhatBreaksTheLayout) {
    const struct {
        const char* name;
        QString in;
        int max;
        QString out;
    } cases[] = {
        {"markup stays as written", "<b>X</b><img src=\"/tmp/f\">", 100,
         "<b>X</b><img src=\"/tmp/f\">"},
        {"line breaks and tabs become spaces", "a\r\nb\nc\td\re", 100, "a b c d e"},
        {"other controls become spaces",
         QString("a") + QChar(0) + U(u"b\u0007c\u001bd\u007fe\u0085f\u009bg"), 100,
         "a b c d e f g"},
        {"unicode line and paragraph separators", U(u"a\u2028b\u2029c"), 100, "a b c"},
        {"direction overrides and isolates go", U(u"\u202Efdp.exe\u202C\u2066x\u2069\u202Ay"), 100,
         "fdp.exexy"},
        {"marks that do not reorder stay", U(u"a\u200Fb\u200Ec"), 100, U(u"a\u200Fb\u200Ec")},
        {"right-to-left text stays", U(u"\u05E9\u05DC\u05D5\u05DD"), 100,
         U(u"\u05E9\u05DC\u05D5\u05DD")},
        {"a lone surrogate half is replaced", U(u"a") + QChar(0xD800) + "b" + QChar(0xDC00), 100,
         U(u"a\uFFFDb\uFFFD")},
        {"a cut is marked", "abcdefgh", 5, U(u"abcde\u2026")},
        {"a text of the cap is not cut", "abcde", 5, "abcde"},
        {"a pair is never cut in half", U(u"abcd\U0001F600"), 5, U(u"abcd\u2026")},
        {"a pair that fits stays", U(u"abc\U0001F600"), 5, U(u"abc\U0001F600")},
        {"a removed character does not count", U(u"\u202E\u202Eabc"), 3, "abc"},
        {"empty", "", 10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pagetext::Line(c.in, c.max), c.out);
    }
    // A megabyte of title costs a line.
    EXPECT_EQ(pagetext::Line(QString(1 << 20, QLatin1Char('t'))).size(), pagetext::kLineChars + 1);
}

TEST(PageText, AMessageKeepsItsLinesUpToTheCap) {
    EXPECT_EQ(pagetext::Message("one\r\ntwo\rthree\nfour"), "one\ntwo\nthree\nfour");
    // Two lines allow one break; the later ones become spaces, so no text is lost.
    EXPECT_EQ(pagetext::Message("a\nb\nc\nd", 100, 2), "a\nb c d");
    EXPECT_EQ(pagetext::Message(U(u"a\tb\u202Ec\u2028d")), "a bc\nd");
    EXPECT_EQ(pagetext::Message(QString(10000, QLatin1Char('\n'))).count(QLatin1Char('\n')),
              pagetext::kMessageLines - 1);
    EXPECT_EQ(pagetext::Message(QString(10000, QLatin1Char('m'))).size(),
              pagetext::kMessageChars + 1);
}

// A single ampersand marks a shortcut letter in a Qt menu and a tab starts the shortcut column, so
// one is doubled and the other made a space. [*] is Qt's placeholder for unsaved changes and shows
// as written only when doubled.
TEST(PageText, CaptionsShowAmpersandsAndMarkersAsWritten) {
    EXPECT_EQ(pagetext::MenuCaption("Q&A\tCtrl+Q"), "Q&&A Ctrl+Q");
    EXPECT_EQ(pagetext::MenuCaption("&&x&"), "&&&&x&&");
    EXPECT_EQ(pagetext::MenuCaption(QString(500, QLatin1Char('m'))).size(),
              pagetext::kMenuChars + 1);
    EXPECT_EQ(pagetext::WindowTitle("Draft [*]\nnotes"), "Draft [*][*] notes");
}

TEST(PageText, RichTextShowsTheCharactersNotTheMarkup) {
    EXPECT_EQ(pagetext::AsRichText("<b>X</b> & \"q\"\nnext"),
              "<qt>&lt;b&gt;X&lt;/b&gt; &amp; &quot;q&quot;<br>next</qt>");
    EXPECT_EQ(pagetext::AsRichText("Q&A"), "<qt>Q&amp;A</qt>");
    // Nothing a widget could take for markup: the text as it is.
    EXPECT_EQ(pagetext::AsRichText("x is not defined\nhttp://a/b.js:3"),
              "x is not defined\nhttp://a/b.js:3");
    EXPECT_EQ(pagetext::ToolTip("http://a/b?c=d"), "http://a/b?c=d");
    // Html gives a fragment without the qt wrapper, and its line break becomes a space rather than
    // a br tag.
    EXPECT_EQ(pagetext::Html("<img src=x>\n"), "&lt;img src=x&gt; ");
    EXPECT_EQ(pagetext::ToolTip(""), "");
    EXPECT_EQ(pagetext::ToolTip("http://a/<b>"), "<qt>http://a/&lt;b&gt;</qt>");
}

}  // namespace
