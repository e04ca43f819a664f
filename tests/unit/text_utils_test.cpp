#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <random>

#include "search/text_utils.h"

namespace {

using namespace search;

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(TextUtils, TrimBlanksRemovesEveryControlCharacterAndSpaceAtTheEnds) {
    EXPECT_EQ(TrimBlanks(S(" \t\r\n\x01 a b \x1f\x7f \x02")), S("a b \x1f\x7f"));
    EXPECT_EQ(TrimBlanks(S("\x01\x02")), QString());
    // U+00A0 is not a blank: only codes up to 32 are.
    EXPECT_EQ(TrimBlanks(S("\xc2\xa0x ")), S("\xc2\xa0x"));
}

TEST(TextUtils, SplitTrimmed) {
    const struct {
        const char* text;
        char separator;
        QStringList pieces;
    } cases[] = {
        {"a; b;;c ;", ';', {"a", "b", "c"}},
        {" ;x", ';', {"", "x"}},
        {"", ';', {}},
        {";;;", ';', {}},
        {"one", ';', {"one"}},
        {" a , b ", ',', {"a", "b"}},
        {"a;\t;b", ';', {"a", "", "b"}},
        {"a b;c", ' ', {"a", "b;c"}},
    };
    for (const auto& c : cases) {
        QStringList list = {"left over"};
        SplitTrimmed(S(c.text), QLatin1Char(c.separator), list);
        EXPECT_EQ(list, c.pieces) << c.text;
    }
}

TEST(TextUtils, PairNameAndValue) {
    const struct {
        const char* line;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=b=c", "a", "b=c"},
        {"no equals sign", "", ""},
        {"title = \"abc\"", "title", "abc"},
        {"title=\"abc", "title", "abc"},
        {"title=abc\"", "title", "abc"},
        {"q='single'", "q", "single"},
        {"q=\"'both'\"", "q", "both"},
        {"q='\"both\"'", "q", "\"both\""},
        {"q=\"\"x\"\"", "q", "\"x\""},
        {"q=\"", "q", ""},
        {"  key  =  spaced value \r", "key", "spaced value"},
        {"=value", "", "value"},
        {"name=", "name", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PairName(S(c.line)), S(c.name)) << c.line;
        EXPECT_EQ(PairValue(S(c.line)), S(c.value)) << c.line;
    }
}

TEST(TextUtils, StripEnclosing) {
    const struct {
        const char* text;
        char mark;
        const char* result;
    } cases[] = {
        {" [x] ", '[', "x]"},  // the trailing mark must be the same mark
        {"  \"abc\"  ", '"', "abc"},
        {"\"\"abc\"\"", '"', "\"abc\""},
        {"\"", '"', ""},
        {"\"\"", '"', ""},
        {"abc", '"', "abc"},
        {"", '"', ""},
        {"'x", '\'', "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripEnclosing(S(c.text), QLatin1Char(c.mark)), S(c.result)) << c.text;
}

TEST(TextUtils, StartsAndEndsWithText) {
    EXPECT_TRUE(StartsWithText(S("abc"), S("")));
    EXPECT_TRUE(EndsWithText(S("abc"), S("")));
    EXPECT_TRUE(StartsWithText(S(""), S("")));
    EXPECT_TRUE(StartsWithText(S("abc"), S("ab")));
    EXPECT_TRUE(EndsWithText(S("abc"), S("bc")));
    EXPECT_TRUE(StartsWithText(S("abc"), S("abc")));
    EXPECT_FALSE(StartsWithText(S("abc"), S("Ab")));
    EXPECT_FALSE(EndsWithText(S("abc"), S("BC")));
    EXPECT_FALSE(StartsWithText(S("ab"), S("abc")));
    EXPECT_FALSE(EndsWithText(S("bc"), S("abc")));
}

TEST(TextUtils, LeftAndRightPart) {
    EXPECT_EQ(LeftPart(S("abcdef"), 2), S("ab"));
    EXPECT_EQ(RightPart(S("abcdef"), 2), S("ef"));
    EXPECT_EQ(LeftPart(S("ab"), 5), S("ab"));
    EXPECT_EQ(RightPart(S("ab"), 5), S("ab"));
    EXPECT_EQ(LeftPart(S("ab"), 0), QString());
    EXPECT_EQ(RightPart(S("ab"), -1), QString());
    EXPECT_EQ(LeftPart(S(""), 3), QString());
}

TEST(TextUtils, UrlEncode) {
    const struct {
        QByteArray text;
        QByteArray encoded;
    } cases[] = {
        {"a b/c~", "a+b%2Fc%7E"},
        {"100%", "100%25"},
        {QByteArray(1, char(233)), "%E9"},
        {"", ""},
        {"AZaz09!$'()*-.@_", "AZaz09!$'()*-.@_"},
        {"+&=?#\"<>", "%2B%26%3D%3F%23%22%3C%3E"},
        {"\t\r\n\x7f", "%09%0D%0A%7F"},
        {QByteArray("a\0b", 3), "a%00b"},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.text), c.encoded) << c.text.toStdString();
    // Text is escaped as its UTF-8 bytes.
    EXPECT_EQ(UrlEncode(S("caf\xc3\xa9 ok")), S("caf%C3%A9+ok"));
}

TEST(TextUtils, UrlDecode) {
    const struct {
        QByteArray text;
        std::optional<QByteArray> decoded;
    } cases[] = {
        {"a+b%2fc", QByteArray("a b/c")},
        {"100%%", QByteArray("100%")},
        {"%E9", QByteArray(1, char(233))},
        {"%41%4a%4A", QByteArray("AJJ")},
        {"", QByteArray("")},
        {"%%%41", QByteArray("%A")},
        {"%zz", std::nullopt},
        {"50%", std::nullopt},
        {"50%4", std::nullopt},
        {"%4g", std::nullopt},
        {"ok%%then%", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(UrlDecode(c.text), c.decoded) << c.text.toStdString();

    EXPECT_EQ(UrlDecode(S("caf%C3%A9+ok")), std::optional<QString>(S("caf\xc3\xa9 ok")));
    // Bytes that are not UTF-8 are read in the Windows code page.
    EXPECT_EQ(UrlDecode(S("caf%E9")), std::optional<QString>(S("caf\xc3\xa9")));
    EXPECT_EQ(UrlDecode(S("100%")), std::nullopt);
}

TEST(TextUtils, UrlDecodeUndoesUrlEncodeForAnyBytes) {
    std::mt19937 random(7u);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bytes(int(random() % 40), '\0');
        for (char& ch : bytes) ch = char(random() % 256);
        const std::optional<QByteArray> back = UrlDecode(UrlEncode(bytes));
        ASSERT_TRUE(back.has_value());
        ASSERT_EQ(*back, bytes);
    }
}

TEST(TextUtils, FileUrlToPath) {
    const struct {
        const char* url;
        std::optional<QString> path;
    } cases[] = {
        {"file:///home/a/My%20Pages/a.htm", S("/home/a/My Pages/a.htm")},
        {"FILE:///c:/x/y.htm", S("/c:/x/y.htm")},
        {"File:///tmp/a+b.htm", S("/tmp/a b.htm")},
        {"/already/a/path", S("/already/a/path")},
        {"file:///caf%C3%A9/x", S("/caf\xc3\xa9/x")},
        {"file:///bad%zz", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FileUrlToPath(S(c.url)), c.path) << c.url;
}

TEST(TextUtils, HostAndDomain) {
    const struct {
        const char* url;
        const char* host;
        const char* domain;
    } cases[] = {
        {"http://user:pw@mail.alpha.beta:8080/path?q=1#f", "mail.alpha.beta", "alpha.beta"},
        {"https://w.shop.co.xy/", "w.shop.co.xy", "shop.co.xy"},
        {"http://alpha.beta/", "alpha.beta", "alpha.beta"},
        {"http://intranet/", "intranet", "intranet"},
        {"http://10.0.0.1/x", "10.0.0.1", "10.0.0.1"},
        {"http://a.b.cd/", "a.b.cd", "a.b.cd"},
        {"http://x.y.www.example.com/", "x.y.www.example.com", "example.com"},
        {"http://exa mple.com/", "", ""},
        // Addresses as the engine hands them out, and what a path may hold besides.
        {"http://dms.example.com/parts/my%20list.htm?q=a%20b#x%20y", "dms.example.com",
         "example.com"},
        {"http://dms.example.com/parts/my list.htm", "dms.example.com", "example.com"},
        {"https://dms.example.com:8443/100%/{x}|^", "dms.example.com", "example.com"},
        {"http://dms.example.com?q=%zz", "dms.example.com", "example.com"},
        {"http://dms.example.com#top", "dms.example.com", "example.com"},
        {"http://user:p%20w@dms.example.com/", "dms.example.com", "example.com"},
        {"http://dms.exa%mple.com/", "", ""},
        {"about:blank", "", ""},
        {"mailto:someone@example.com", "", ""},
        {"www.example.com", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostOfUrl(S(c.url)), S(c.host)) << c.url;
        EXPECT_EQ(DomainOfUrl(S(c.url)), S(c.domain)) << c.url;
    }
}

TEST(TextUtils, DomainOfHostEdgeCases) {
    const struct {
        const char* host;
        const char* domain;
    } cases[] = {
        {"mail.alpha.beta", "alpha.beta"},
        {"w.shop.co.xy", "shop.co.xy"},
        {"alpha.beta", "alpha.beta"},
        {"intranet", "intranet"},
        {"10.0.0.1", "10.0.0.1"},
        {"", ""},
        {"..", ".."},
        {"a.b.c.", "c."},  // a host ending in a dot takes its last label to be the whole host
        {".b.cd", ".b.cd"},
        {"1.2.3.x", "3.x"},
    };
    for (const auto& c : cases) EXPECT_EQ(DomainOfHost(S(c.host)), S(c.domain)) << c.host;
}

TEST(TextUtils, IsShortcutFile) {
    const struct {
        const char* path;
        bool shortcut;
    } cases[] = {
        {"/home/a/links/Site.Url", true},
        {"/home/a/links/site.URL", true},
        {"C:\\links\\Site.Url", true},
        {"C:\\links.url\\readme", false},
        {"/home/a/links.url/readme", false},
        {"/home/a/site.urls", false},
        {"/home/a/site.ur", false},
        {"/home/a/url", false},
        {".url", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsShortcutFile(S(c.path)), c.shortcut) << c.path;
}

TEST(TextUtils, ReadShortcutUrl) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const struct {
        QByteArray content;
        const char* url;
    } cases[] = {
        {"[InternetShortcut]\r\nURL=http://example.com/a?b=c\r\n", "http://example.com/a?b=c"},
        {"[other]\nURL=http://wrong/\n[internetshortcut]\nurl=http://right/\n", "http://right/"},
        {"[InternetShortcut]\nIconIndex=0\n", ""},
        {"[Other]\nURL=http://wrong/\n", ""},
        {"", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = write(QStringLiteral("s%1.url").arg(n++), c.content);
        EXPECT_EQ(ReadShortcutUrl(path), S(c.url)) << c.content.toStdString();
    }
    EXPECT_EQ(ReadShortcutUrl(dir.filePath("missing.url")), QString());
}

}  // namespace
