#include <gtest/gtest.h>

#include <QStringList>

#include "blocking/list_match.h"

namespace {

struct MatchCase {
    const char* name;
    QStringList list;
    QString address;
    TListMatch expected;
};

class UrlMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(UrlMatchTest, FirstMatchingEntryDecides) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(MatchUrlList(c.list, c.address), c.expected)
        << c.name << ": " << c.address.toStdString();
}

const QStringList kHostPopup = {"host/popup"};
const QStringList kAnchored = {"http://host/a.htm$"};
const QStringList kGoodFirst = {"$http://good.host/*", "http://*.host/*"};
const QStringList kBlockFirst = {"http://*.host/*", "$http://good.host/*"};
const QStringList kQuestion = {"http://pop?.host/*"};
const QStringList kBanners = {"ads.host/banners"};
const QStringList kBannersWithException = {"$ads.host/banners/ok*", "ads.host/banners"};
const QStringList kNothingUsable = {"", "$", "", "$"};

INSTANTIATE_TEST_SUITE_P(
    Entries, UrlMatchTest,
    ::testing::Values(
        // A scheme-less entry covers the plain and the secure form, and nothing else.
        MatchCase{"schemeless http", kHostPopup, "http://host/popup.html", lmBlocked},
        MatchCase{"schemeless https", kHostPopup, "https://host/popup?x=1", lmBlocked},
        MatchCase{"schemeless ftp", kHostPopup, "ftp://host/popup", lmNone},
        MatchCase{"schemeless other host", kHostPopup, "http://otherhost/popup", lmNone},
        MatchCase{"schemeless needs the scheme", kHostPopup, "host/popup", lmNone},
        // "$" at the end anchors; without it the entry is a prefix.
        MatchCase{"anchored exact", kAnchored, "http://host/a.htm", lmBlocked},
        MatchCase{"anchored longer", kAnchored, "http://host/a.html", lmNone},
        MatchCase{"prefix longer", {"http://host/a.htm"}, "http://host/a.html", lmBlocked},
        MatchCase{"anchored schemeless", {"host/$"}, "https://host/", lmBlocked},
        MatchCase{"anchored schemeless longer", {"host/$"}, "https://host/x", lmNone},
        MatchCase{"trailing star kept", {"host/a*"}, "http://host/a", lmBlocked},
        // The first matching entry decides between exception and block.
        MatchCase{"exception first", kGoodFirst, "http://good.host/p", lmExempt},
        MatchCase{"block first", kBlockFirst, "http://good.host/p", lmBlocked},
        MatchCase{"exception not matching", kGoodFirst, "http://bad.host/p", lmBlocked},
        MatchCase{"exception alone", {"$good.host"}, "http://good.host/", lmExempt},
        // "?" is exactly one character.
        MatchCase{"question one", kQuestion, "http://pop1.host/x", lmBlocked},
        MatchCase{"question two", kQuestion, "http://pop12.host/x", lmNone},
        MatchCase{"question none", kQuestion, "http://pop.host/x", lmNone},
        // A body with "://" is compared with the whole address, whatever its scheme.
        MatchCase{"any scheme", {"*://host/*"}, "ftp://host/file", lmBlocked},
        MatchCase{"https entry on http", {"https://host/*"}, "http://host/x", lmNone},
        // Entries are compared with case; addresses arrive lower-cased.
        MatchCase{"upper-case entry", {"Host/popup"}, "http://host/popup", lmNone},
        MatchCase{"upper-case scheme", {"HTTP://host/*"}, "http://host/x", lmNone},
        MatchCase{
            "upper-case exception", {"$Good.host", "good.host"}, "http://good.host/", lmBlocked},
        // Empty entries and a lone "$" match nothing.
        MatchCase{"nothing usable", kNothingUsable, "http://host/", lmNone},
        MatchCase{"nothing usable https", kNothingUsable, "https://", lmNone},
        MatchCase{"empty list", {}, "http://host/", lmNone},
        MatchCase{"empty entries skipped", {"", "host"}, "http://host/", lmBlocked},
        // The blocker's examples.
        MatchCase{"banner image", kBanners, "http://ads.host/banners/1.gif", lmBlocked},
        MatchCase{"banner secure", kBanners, "https://ads.host/banners/x", lmBlocked},
        MatchCase{"banner other", kBanners, "http://ads.host/other", lmNone},
        MatchCase{"banner exception", kBannersWithException, "http://ads.host/banners/ok.gif",
                  lmExempt},
        MatchCase{"banner after exception", kBannersWithException, "http://ads.host/banners/no.gif",
                  lmBlocked},
        // Escapes are compared as they stand: addresses come percent-encoded, as sent.
        MatchCase{"escaped space", {"host/my%20page"}, "http://host/my%20page.htm", lmBlocked},
        MatchCase{"escaped space decoded", {"host/my%20page"}, "http://host/my page.htm", lmNone},
        MatchCase{"escaped exception", {"$host/ok%20*", "host"}, "https://host/ok%20x", lmExempt},
        MatchCase{"escape lower-cased", {"host/a%2fb$"}, "http://host/a%2fb", lmBlocked},
        // Non-ASCII text is compared byte for byte.
        MatchCase{"non-ascii", {"hôte/*"}, "http://hôte/x", lmBlocked},
        MatchCase{"non-ascii question is one byte", {"h?te/"}, "http://hôte/", lmNone}),
    [](const ::testing::TestParamInfo<MatchCase>& param) {
        std::string name = param.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(ListEntryTest, ParsingMarksExceptionsAnchorsAndSchemes) {
    const blocking::TListEntry plain = blocking::ParseListEntry("host/a");
    EXPECT_TRUE(plain.usable);
    EXPECT_FALSE(plain.exception);
    EXPECT_FALSE(plain.hasScheme);
    EXPECT_EQ(plain.PatternFor("http://x"), QByteArray("http://host/a*"));
    EXPECT_EQ(plain.PatternFor("https://x"), QByteArray("https://host/a*"));
    EXPECT_EQ(plain.PatternFor("HTTP://x"), QByteArray("https://host/a*"));

    const blocking::TListEntry exception = blocking::ParseListEntry("$http://h/a$");
    EXPECT_TRUE(exception.usable);
    EXPECT_TRUE(exception.exception);
    EXPECT_TRUE(exception.hasScheme);
    EXPECT_EQ(exception.PatternFor("https://x"), QByteArray("http://h/a"));

    // "$$": an exception whose body is empty once the anchor is taken off.
    const blocking::TListEntry doubled = blocking::ParseListEntry("$$");
    EXPECT_TRUE(doubled.usable);
    EXPECT_TRUE(doubled.exception);
    EXPECT_EQ(doubled.PatternFor("http://"), QByteArray("http://"));
    EXPECT_EQ(MatchUrlList({"$$"}, "http://"), lmExempt);
    EXPECT_EQ(MatchUrlList({"$$"}, "http://a"), lmNone);

    EXPECT_FALSE(blocking::ParseListEntry("").usable);
    EXPECT_FALSE(blocking::ParseListEntry("$").usable);
}

TEST(ListEntryTest, LowerCasingChangesOnlyAToZ) {
    EXPECT_EQ(blocking::LowerCaseAZ(QString("HTTP://ÉX.Com/ÀB?Q=Z")),
              QString("http://Éx.com/Àb?q=z"));
    EXPECT_EQ(blocking::LowerCaseAZ(QByteArray("AZ[@`az\xC3\x89")), QByteArray("az[@`az\xC3\x89"));
}

}  // namespace
