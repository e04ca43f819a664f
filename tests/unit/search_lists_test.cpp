/*
 * Checks the search list functions on literal strings: splitting name=value lines, looking names
 * up, listing them, and turning stored values into addresses by filling in placeholders, search
 * terms or the current page address. The cases are mostly tables of input and expected output, run
 * in a loop that prints the failing input. The last test reads the list files in the DefData
 * folder and passes their lines through the same functions, so a change to the splitting or
 * escaping rules can fail there as well as in the tables.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "core/options.h"
#include "search/search_lists.h"
#include "support/test_env.h"

namespace {

using namespace search;

// QString's == treats null and empty strings alike, so a table row that expects "" accepts either.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Without "=" both parts are empty, so such a line gives the same name and value as "=" alone
// would. Blanks on either side of the sign belong to the name or the value and are kept.
TEST(SearchLists, EntryNameAndValueSplitAtTheFirstEqualsSign) {
    const struct {
        const char* entry;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=b=c", "a", "b=c"},     {"no equals", "", ""}, {"=x", "", "x"},
        {"g =x", "g ", "x"},       {"name=", "name", ""}, {"", "", ""},
        {" a = b ", " a ", " b "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryName(S(c.entry)), S(c.name)) << c.entry;
        EXPECT_EQ(EntryValue(S(c.entry)), S(c.value)) << c.entry;
    }
}

TEST(SearchLists, LookupValueRules) {
    // The order matters. "google" stands before "Google", so both spellings of the key must reach
    // the first address. The first entry has no "=": if it could match the empty key, it would win
    // with an empty value and the "empty name" case would fail.
    const QStringList list = {
        "no equals sign here",           "g =spaced",   "google=http://first.example/",
        "Google=http://second.example/", "=empty name", "x=a=b",
        "\xc3\x84pfel=umlaut",  // a non-ASCII name, stored in its own case
    };
    // The key written with \xc3\xa4 starts with a small a-umlaut and the stored name with the
    // capital one, so ignoring letter case has to work beyond ASCII too.
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"Google", "http://first.example/"},  // letter case ignored, first match wins
        {"GOOGLE", "http://first.example/"},
        {"g", ""},  // "g " is not "g": nothing is trimmed
        {"g ", "spaced"},
        {" g", ""},
        {"", "empty name"},  // only entries with "=" can match the empty key
        {"x", "a=b"},
        {"no equals sign here", ""},
        {"\xc3\xa4PFEL", "umlaut"},
        {"missing", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LookupValue(list, S(c.key)), S(c.value)) << c.key;
    EXPECT_EQ(LookupValue({}, "a"), QString());
    EXPECT_EQ(LookupValue({"plain", "other"}, ""), QString());
}

TEST(SearchLists, EnumerationShowsTheFirstAddressOfNamesEqualIgnoringCase) {
    const QStringList list = {"News=http://one.example/", "news=http://two.example/",
                              "line without sign", "Sports=http://sport.example/"};
    const QVector<TListEntry> rows = EnumerateEntries(list);
    const QVector<TListEntry> expected = {
        {"News", "http://one.example/"},
        {"news", "http://one.example/"},
        {"", ""},  // no entry begins with "=", so there is no address for the empty name
        {"Sports", "http://sport.example/"},
    };
    // Comparing the whole vectors also checks the number and order of the rows: duplicates and
    // lines without "=" keep their place.
    EXPECT_EQ(rows, expected);

    // A line without "=" shows the value of the first entry whose name is empty.
    const QVector<TListEntry> withEmpty =
        EnumerateEntries({"plain", "=http://empty.example/", "=second"});
    // All three names are empty, so every row looks up the same name and gets the value of the
    // first entry with "="; the value "second" is not shown.
    const QVector<TListEntry> expectedEmpty = {
        {"", "http://empty.example/"},
        {"", "http://empty.example/"},
        {"", "http://empty.example/"},
    };
    EXPECT_EQ(withEmpty, expectedEmpty);
    EXPECT_TRUE(EnumerateEntries({}).isEmpty());
}

TEST(SearchLists, ExpandPlaceholders) {
    // The host ends in the two-part suffix co.uk, so {domain} has to keep three labels, while
    // a.b.example.com in the last case keeps two. The "?a=1" shows that {url} is put in unescaped.
    const QString page = "http://www.example.co.uk/path?a=1";
    const struct {
        const char* templ;
        QString current;
        const char* result;
    } cases[] = {
        {"http://plain.example/", page, "http://plain.example/"},
        {"http://plain.example/", "", "http://plain.example/"},
        // Without an active tab the placeholders stay.
        {"http://v.example/?u={url}", "", "http://v.example/?u={url}"},
        {"http://v.example/?u={url}&again={url}", page,
         "http://v.example/?u=http://www.example.co.uk/path?a=1"
         "&again=http://www.example.co.uk/path?a=1"},
        {"http://who.example/{domain}/{domain}", page,
         "http://who.example/example.co.uk/example.co.uk"},
        // Placeholders are matched with their exact letter case only.
        {"http://v.example/{URL}/{Domain}", page, "http://v.example/{URL}/{Domain}"},
        {"{domain} of {url}", "http://a.b.example.com/", "example.com of http://a.b.example.com/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPlaceholders(S(c.templ), c.current), S(c.result)) << c.templ;
}

TEST(SearchLists, AliasValuesOpenUnchangedOrExpanded) {
    // An alias's address is its value with the placeholders expanded.
    const QStringList aliases = {"home=http://intranet.example/", "arc=http://arc.example/{url}"};
    // The lookup ignores letter case, and the value it finds holds no placeholder, so the empty
    // current address makes no difference.
    EXPECT_EQ(ExpandPlaceholders(LookupValue(aliases, "HOME"), ""), "http://intranet.example/");
    EXPECT_EQ(ExpandPlaceholders(LookupValue(aliases, "arc"), ""), "http://arc.example/{url}");
    EXPECT_EQ(ExpandPlaceholders(LookupValue(aliases, "arc"), "http://x.example/"),
              "http://arc.example/http://x.example/");
}

// Terms are encoded as in a web form: "a+b & c#" becomes "a%2Bb+%26+c%23". Blanks turn into "+"
// and a typed "+" into "%2B", which keeps the two apart.
TEST(SearchLists, QuickSearchAddress) {
    // An empty current address leaves {domain} standing, as in ExpandPlaceholders, whereas empty
    // terms still take the place of "%s".
    const struct {
        const char* value;
        const char* terms;
        const char* current;
        const char* result;
    } cases[] = {
        {"http://s.example/?q=%s", "a+b & c#", "", "http://s.example/?q=a%2Bb+%26+c%23"},
        // The label up to the first ">" is ignored.
        {"Web search>http://s.example/?q=%s", "cars", "", "http://s.example/?q=cars"},
        {"A>B>http://s.example/?q=%s", "x", "", "B>http://s.example/?q=x"},
        // Only the first "%s" receives the terms.
        {"http://s.example/?q=%s&r=%s", "one two", "", "http://s.example/?q=one+two&r=%s"},
        // Without "%s" the terms are lost.
        {"http://s.example/", "lost", "", "http://s.example/"},
        // "%S" is not the slot.
        {"http://s.example/?q=%S", "x", "", "http://s.example/?q=%S"},
        {"http://s.example/?q=%s&site={domain}", "x y", "http://www.example.org/page",
         "http://s.example/?q=x+y&site=example.org"},
        {"http://s.example/?q=%s&site={domain}", "x", "", "http://s.example/?q=x&site={domain}"},
        // Escaped terms cannot turn into a placeholder.
        {"http://s.example/?q=%s", "{url}", "http://page.example/",
         "http://s.example/?q=%7Burl%7D"},
        // Letters beyond ASCII are escaped as their UTF-8 bytes.
        {"http://s.example/?q=%s", "\xc3\xa9t\xc3\xa9", "", "http://s.example/?q=%C3%A9t%C3%A9"},
        {"http://s.example/?q=%s", "", "", "http://s.example/?q="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickSearchAddress(S(c.value), S(c.terms), S(c.current)), S(c.result))
            << c.value << " / " << c.terms;
}

// Differs from ExpandPlaceholders in the empty case: there the placeholders stay, here both are
// replaced by nothing, so "{url}|{domain}" shrinks to "|".
TEST(SearchLists, AddressToolAddressReplacesEveryPlaceholder) {
    EXPECT_EQ(AddressToolAddress("http://t.example/?u={url}&d={domain}&u2={url}",
                                 "https://news.example.com/a"),
              "http://t.example/?u=https://news.example.com/a&d=example.com"
              "&u2=https://news.example.com/a");
    EXPECT_EQ(AddressToolAddress("http://t.example/", "https://news.example.com/a"),
              "http://t.example/");
    // The caller only asks with an active tab; with an empty address the placeholders still go.
    EXPECT_EQ(AddressToolAddress("http://t.example/{url}|{domain}", ""), "http://t.example/|");
}

// The value is read as a format: the first "%s" takes the escaped page address, "%%" gives one
// "%", and any other "%" sequence rejects the whole value. A second "%s" counts as such a
// sequence.
TEST(SearchLists, TranslatorAddressFormatsTheEscapedAddress) {
    const QString page = "http://www.example.com/a b?x=1&y=2";
    const QString escaped = "http%3A%2F%2Fwww.example.com%2Fa+b%3Fx%3D1%26y%3D2";
    const struct {
        const char* value;
        // nullopt marks a rejected value, and bad then holds the offending piece: the "%" and the
        // one character after it, so "%20" is reported as "%2", or a single "%" at the end of the
        // value.
        std::optional<QString> result;
        const char* bad;
    } cases[] = {
        {"http://tr.example/?u=%s", "http://tr.example/?u=" + escaped, ""},
        {"http://tr.example/?p=100%%&u=%s", "http://tr.example/?p=100%&u=" + escaped, ""},
        {"http://tr.example/?u=%s%%", "http://tr.example/?u=" + escaped + "%", ""},
        // Without "%s" the address is simply not used.
        {"http://tr.example/", "http://tr.example/", ""},
        // An escaped space is neither "%s" nor "%%".
        {"http://tr.example/a%20b?u=%s", std::nullopt, "%2"},
        {"http://tr.example/?u=%s&v=%s", std::nullopt, "%s"},
        {"http://tr.example/?u=%d", std::nullopt, "%d"},
        {"http://tr.example/?u=%S", std::nullopt, "%S"},
        {"http://tr.example/?u=%s%", std::nullopt, "%"},
    };
    for (const auto& c : cases) {
        // A new string for each case, so the successful rows also show that nothing was reported.
        QString bad;
        EXPECT_EQ(TranslatorAddress(S(c.value), page, &bad), c.result) << c.value;
        EXPECT_EQ(bad, S(c.bad)) << c.value;
    }
    // The third argument may be left out. An empty page address is no error: the slot is just
    // filled with nothing.
    EXPECT_EQ(TranslatorAddress("http://tr.example/?u=%s", ""), QString("http://tr.example/?u="));
}

// The default lists shipped beside the program load as list files and hold usable entries.
TEST(SearchLists, ShippedDefaultListsAreWellFormed) {
    const QString folder = testsupport::programDir() + "/DefData";
    const QStringList names = {"search.dat",   "qsearch.dat",  "aliases.dat", "translate.dat",
                               "addrtool.dat", "goodtrms.dat", "badtrms.dat"};
    for (const QString& name : names) {
        QFile file(folder + "/" + name);
        // Ends the test at the first file that cannot be opened, since the checks below would have
        // nothing to compare.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        bool exists = false;
        const QStringList lines = TCVOptions::ReadListFile(file.fileName(), &exists);
        ASSERT_TRUE(exists);
        // Written as the program writes list files: every line ends in CR LF, UTF-8 text.
        QByteArray rewritten;
        // Rebuilding the file from its parsed lines reveals what the parsed lines alone would not,
        // such as a last line without CR LF or bytes that are not valid UTF-8.
        for (const QString& line : lines) rewritten += line.toUtf8() + "\r\n";
        EXPECT_EQ(bytes, rewritten) << name.toStdString();
        // The byte comparison would accept a blank line that reads back as an empty entry, so this
        // is checked on its own.
        for (const QString& line : lines) EXPECT_FALSE(line.isEmpty()) << name.toStdString();
    }

    const auto read = [&](const char* name) {
        return TCVOptions::ReadListFile(folder + "/" + name);
    };
    for (const char* name :
         {"search.dat", "qsearch.dat", "aliases.dat", "translate.dat", "addrtool.dat"}) {
        const QStringList lines = read(name);
        EXPECT_FALSE(lines.isEmpty()) << name;
        for (const QString& line : lines) {
            // A line without "=" has an empty name as well, so this also finds lines that are not
            // name=value pairs.
            EXPECT_FALSE(EntryName(line).isEmpty()) << name << ": " << line.toStdString();
            // Quick searches carry a label before the address.
            const QString value = EntryValue(line);
            EXPECT_TRUE(value.startsWith("https://") || value.contains(">https://"))
                << line.toStdString();
        }
    }
    for (const QString& line : read("qsearch.dat")) {
        EXPECT_FALSE(EntryName(line).contains(' ')) << line.toStdString();
        // With the terms "a b" the address has to end in "=a+b", so each value needs its "%s" at
        // the very end, as the value of a query field. Without "%s" the terms would be lost and
        // the second check would fail; a label left in front would fail the first.
        const QString address = QuickSearchAddress(EntryValue(line), "a b", "");
        EXPECT_TRUE(address.startsWith("https://")) << address.toStdString();
        EXPECT_TRUE(address.endsWith("=a+b")) << address.toStdString();
    }
    for (const QString& line : read("translate.dat")) {
        const auto address = TranslatorAddress(EntryValue(line), "http://page.example/");
        // Has to be fatal, because address is dereferenced next. The search for the escaped page
        // address then finds values that lack "%s", which TranslatorAddress accepts.
        ASSERT_TRUE(address.has_value()) << line.toStdString();
        EXPECT_TRUE(address->contains("http%3A%2F%2Fpage.example%2F"));
    }
    for (const QString& line : read("addrtool.dat")) {
        const QString address = AddressToolAddress(EntryValue(line), "http://www.page.example/");
        // A "{" that is left over points to a placeholder the function does not know, such as a
        // misspelt one.
        EXPECT_FALSE(address.contains('{')) << line.toStdString();
    }
    for (const char* name : {"goodtrms.dat", "badtrms.dat"}) {
        const QStringList terms = read(name);
        QStringList sorted = terms;
        // Sorting a copy and dropping its duplicates must change nothing, so the terms stand in
        // QString's default order, which does not follow the locale, and each stands once. As all
        // terms must be lower case, no two can differ by letter case alone.
        sorted.sort();
        sorted.removeDuplicates();
        EXPECT_EQ(terms, sorted) << name;
        for (const QString& term : terms) EXPECT_EQ(term, term.toLower());
    }
}

}  // namespace
