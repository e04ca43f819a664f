// Reading bookmark files as browsers write them, and as damaged ones come.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <iterator>

#include "favorites/bookmark_html.h"
#include "favorites/favorite_items.h"
#include "support/test_env.h"

using favorites::ParseBookmarkHtml;
using favorites::TBookmarkNode;

namespace {

// The tree as one line: folders as "name[...]", links as "title=url", separators as "-".
QString Shape(const TBookmarkNode& node) {
    // Only the children are written, never the node's own title, so the root that
    // ParseBookmarkHtml returns leaves no mark in the text.
    QStringList parts;
    for (const TBookmarkNode& child : node.children) {
        switch (child.kind) {
            case TBookmarkNode::Kind::Separator:
                parts << QStringLiteral("-");
                break;
            case TBookmarkNode::Kind::Link:
                parts << child.title + u'=' + child.url;
                break;
            // The recursion puts a folder's content between its brackets, so an empty folder still
            // shows as "name[]" and can be told from a link or from a folder that was dropped.
            case TBookmarkNode::Kind::Folder:
                parts << child.title + u'[' + Shape(child) + u']';
                break;
        }
    }
    return parts.join(u',');
}

TEST(BookmarkHtmlTest, ReadsTheTreeOfTheFormatsBrowsersWriteAndOfDamagedFiles) {
    struct Case {
        const char* what;
        const char* html;
        const char* shape;
    };
    // In the first row X, the separator and B stand inside A's list, and Z comes after that list
    // has closed, hence "A[X=...,-,B[...]],Z=...". The rows also fix how blanks are treated: " Low
    // \n case " is trimmed and its inner run becomes one blank, giving "Low case", while a line
    // break inside an address vanishes without leaving a blank. Input with nothing usable gives a
    // root without children, which Shape turns into the empty text.
    const Case cases[] = {
        {"nested folders and a separator",
         "<DL><p><DT><H3>A</H3><DL><p><DT><A HREF=\"http://x/\">X</A><HR><DT><H3>B</H3><DL><p>"
         "<DT><A HREF='http://y/'>Y</A></DL><p></DL><p><DT><A HREF=http://z/>Z</A></DL>",
         "A[X=http://x/,-,B[Y=http://y/]],Z=http://z/"},
        {"entities in names and addresses",
         "<DL><DT><A HREF=\"http://a/?x=1&amp;y=2\">Tom &amp; Jerry&#39;s &lt;b&gt; "
         "&#x263a;</A></DL>",
         "Tom & Jerry's <b> \u263a=http://a/?x=1&y=2"},
        {"unknown and malformed entities stay as written",
         "<DL><DT><A HREF=\"h\">a &bogus; b &#xZZ; c &</A></DL>", "a &bogus; b &#xZZ; c &=h"},
        {"lower-case tags, comments and blanks",
         "<!-- <A HREF='no'>no</A> --><dl>\n <dt><a   href = \"http://l/\"  >  Low \n case "
         "</a>\n</dl>",
         "Low case=http://l/"},
        {"a folder without a list is empty", "<DL><DT><H3>Empty</H3><DT><A HREF=\"u\">U</A></DL>",
         "Empty[],U=u"},
        {"lists never closed", "<DL><DT><H3>F</H3><DL><DT><A HREF=\"u\">U</A>", "F[U=u]"},
        {"more closed lists than opened", "</DL></DL><DL><DT><A HREF=\"u\">U</A></DL></DL>", "U=u"},
        {"an unterminated tag", "<DL><DT><A HREF=\"http://cut", ""},
        {"line breaks inside an address are dropped", "<A HREF=\"http://a/\r\nIconFile=x\">T</A>",
         "T=http://a/IconFile=x"},
        {"nothing of the format", "just some text <b>bold</b>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shape(ParseBookmarkHtml(QByteArray(c.html))), QString::fromUtf8(c.shape));
    }
}

TEST(BookmarkHtmlTest, DatesAndIconsAreRead) {
    // The length is given so that the array holds exactly these eight bytes. The first is above
    // 0x7F and others are control characters, so the picture survives only if it is handled as
    // bytes and not as text.
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const QByteArray html =
        "<DL><DT><H3 ADD_DATE=\"1700000000\">F</H3><DL><DT><A HREF=\"u\" "
        "ADD_DATE=\"1600000000\" ICON=\"data:image/png;base64," +
        png.toBase64() + "\">U</A><DT><A HREF=\"v\" ICON=\"http://x/i.png\">V</A></DL></DL>";
    const TBookmarkNode root = ParseBookmarkHtml(html);
    // The size checks have to be ASSERTs: the lines after them index into the lists, which must
    // not happen when the parser returned fewer nodes.
    ASSERT_EQ(root.children.size(), 1);
    // The folder takes its date from the H3 tag and the link from its A tag. Both numbers are kept
    // as written in the file, with no conversion.
    EXPECT_EQ(root.children[0].addDate, 1700000000);
    ASSERT_EQ(root.children[0].children.size(), 2);
    EXPECT_EQ(root.children[0].children[0].addDate, 1600000000);
    EXPECT_EQ(root.children[0].children[0].iconData, png);
    // Only pictures carried in the file itself are taken.
    EXPECT_TRUE(root.children[0].children[1].iconData.isEmpty());
}

TEST(BookmarkHtmlTest, DeepNestingStopsAtTheDepthLimitAndWrittenTreesReadBack) {
    QByteArray html;
    // None of the 200 lists is closed, so this covers unclosed lists together with nesting beyond
    // the limit.
    for (int i = 0; i < 200; ++i) html += "<DT><H3>f</H3><DL>";
    // Empty folders at the deepest level, one before a link and one at the very end.
    html += "<DT><H3>empty</H3><DT><A HREF=\"deep\">D</A><DT><H3>last</H3>";
    TBookmarkNode root = ParseBookmarkHtml(html);
    int depth = 0;
    // The pointer looks into root, so root must stay alive and unchanged until the walk is over.
    const TBookmarkNode* node = &root;
    // The emptiness test has to come first, since first() needs a list with at least one element.
    // Only first children are followed, so later siblings such as the link and the folder "last"
    // do not add to the count.
    while (!node->children.isEmpty() &&
           node->children.first().kind == TBookmarkNode::Kind::Folder) {
        node = &node->children.first();
        ++depth;
    }
    // The walk starts at depth 0 on the root and counts each step down, so the deepest folder
    // reached is one less than the limit.
    EXPECT_EQ(depth, favorites::kMaxBookmarkDepth - 1);

    const QByteArray written = favorites::WriteBookmarkHtml(root, QStringLiteral("B & B"));
    EXPECT_TRUE(written.startsWith("<!DOCTYPE NETSCAPE-Bookmark-file-1>"));
    EXPECT_TRUE(written.contains("<TITLE>B &amp; B</TITLE>"));
    // Comparing shapes covers titles, addresses, separators and nesting. Dates and icons are not
    // part of a shape, so this line says nothing about them.
    EXPECT_EQ(Shape(ParseBookmarkHtml(written)), Shape(root));
}

TEST(BookmarkHtmlTest, TitlesBecomeNamesAFolderCanHold) {
    // The first title loses nine characters that are not kept in names and keeps its ten letters.
    // Leading dots and blanks go together, so ". .hidden" becomes "hidden" and not ".hidden"; when
    // nothing remains, as with "..", the name is "Untitled". A line break is dropped without a
    // blank in its place.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij"},
        {"  spaced \t out  ", "spaced out"},
        {"..", "Untitled"},
        {".hidden", "hidden"},
        {"", "Untitled"},
        {"line\nbreak", "linebreak"},
        {". .hidden", "hidden"},
        {".. . ..", "Untitled"},
    };
    for (const auto& [title, name] : cases)
        EXPECT_EQ(favorites::SafeFileName(QString::fromUtf8(title)), QString::fromUtf8(name))
            << title;
    EXPECT_EQ(favorites::SafeFileName(QString(300, u'n')).size(), 100);
}

// The .url files of a folder, name -> address.
QMap<QString, QString> Shortcuts(const QString& folder) {
    // A QMap is sorted by key, so keys() and values() come in the order of the file names, which
    // the comparisons in the import tests depend on.
    QMap<QString, QString> found;
    // Hidden files are asked for too, so a shortcut whose name begins with a dot would not go
    // unnoticed. A folder named like a shortcut is left out by QDir::Files.
    for (const QString& name : QDir(folder).entryList({"*.url"}, QDir::Files | QDir::Hidden))
        found.insert(name, favorites::ShortcutTarget(folder + "/" + name));
    return found;
}

TEST(BookmarkImportTest, OnlyWebAddressesAreImported) {
    QTemporaryDir dir;
    // A scheme is matched without regard to case, but it has to be http or https and be followed
    // by a host: "http:/dev/zero" has the right scheme and is still refused.
    const struct {
        const char* href;
        bool imported;
    } cases[] = {
        {"http://dms.example/a", true},
        {"HTTPS://dms.example/b", true},
        {"/dev/zero", false},
        {"/etc/passwd", false},
        {"~/.ssh/id_rsa", false},
        {"../../etc/passwd", false},
        {"file:///etc/passwd", false},
        {"FILE:/dev/zero", false},
        {"javascript:alert(1)", false},
        {" java\tscript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://files.example/x", false},
        {"mailto:a@example.com", false},
        {"http:/dev/zero", false},
        {"about:blank", false},
    };
    QByteArray html = "<DL>";
    int expected = 0;
    for (const auto& c : cases) {
        // The address also serves as the title, so hostile-looking text passes through the naming
        // of files as well as through the check of addresses.
        html += QByteArray("<DT><A HREF=\"") + c.href + "\">" + c.href + "</A>";
        // The bool counts as 0 or 1, so expected ends at 2 and the 15 rows leave 13 refused links.
        expected += c.imported;
    }
    const favorites::TImportResult result =
        favorites::ImportBookmarkTree(ParseBookmarkHtml(html + "</DL>"), dir.path());
    EXPECT_EQ(result.links, expected);
    EXPECT_EQ(result.refused, int(std::size(cases)) - expected);
    EXPECT_EQ(result.failed, 0);
    const QMap<QString, QString> made = Shortcuts(dir.path());
    // The values follow the file names. Those come from the titles, and a capital H sorts before a
    // small h, so the HTTPS address is first although its row is second.
    EXPECT_EQ(made.values(), QStringList({"HTTPS://dms.example/b", "http://dms.example/a"}))
        << QStringList(made.keys()).join('|').toStdString();
    // Nothing else was made, hidden or not.
    QStringList everything =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Unsorted);
    // QString's plain comparison orders both this list and the map's keys. The sorting of QDir
    // itself may place capitals differently, which is why the entries are fetched unsorted.
    everything.sort();
    EXPECT_EQ(everything, QStringList(made.keys()));
}

TEST(BookmarkImportTest, ManyLinksOfOneTitleGetNumberedNamesAndAnotherImportAddsNothing) {
    QTemporaryDir dir;
    // What was there: the plain name and a numbered one, with addresses the file also has.
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("Same.url"),
                                       "[InternetShortcut]\r\nURL=http://dms.example/0\r\n"));
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("Same (3).url"),
                                       "[InternetShortcut]\r\nURL=http://dms.example/500\r\n"));
    constexpr int kLinks = 1000;
    QByteArray html = "<DL>";
    for (int i = 0; i < kLinks; ++i)
        html += "<DT><A HREF=\"http://dms.example/" + QByteArray::number(i) + "\">Same</A>";
    const TBookmarkNode tree = ParseBookmarkHtml(html + "</DL>");

    favorites::TImportResult result = favorites::ImportBookmarkTree(tree, dir.path());
    // Links whose address was already in the folder are counted as well: 998 files are new, yet
    // the result is 1000.
    EXPECT_EQ(result.links, kLinks);
    EXPECT_EQ(result.failed, 0);
    const QMap<QString, QString> made = Shortcuts(dir.path());
    ASSERT_EQ(made.size(), kLinks);
    // Each address once; the two that were there kept their names.
    QStringList addresses = made.values();
    addresses.removeDuplicates();
    EXPECT_EQ(addresses.size(), kLinks);
    EXPECT_EQ(made.value("Same.url"), "http://dms.example/0");
    EXPECT_EQ(made.value("Same (3).url"), "http://dms.example/500");
    // The next free names in turn, the gaps first.
    EXPECT_EQ(made.value("Same (2).url"), "http://dms.example/1");
    EXPECT_EQ(made.value("Same (4).url"), "http://dms.example/2");
    // Address 1 takes (2), and 2 to 499 take (4) to (501) because (3) is occupied. Address 500 is
    // already there and uses no new name, so 501 takes (502) and 999 ends at (1000).
    EXPECT_EQ(made.value(QStringLiteral("Same (%1).url").arg(kLinks)),
              QStringLiteral("http://dms.example/%1").arg(kLinks - 1));
    // No temporary file is left.
    EXPECT_TRUE(QDir(dir.path()).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());

    // Imported again: everything is already there.
    result = favorites::ImportBookmarkTree(tree, dir.path());
    EXPECT_EQ(result.links, kLinks);
    // The whole map is compared, so a renamed shortcut would fail here just as an added one would.
    EXPECT_EQ(Shortcuts(dir.path()), made);
}

TEST(BookmarkImportTest, AShortcutIsNeverWrittenOverWhateverTakesItsName) {
    QTemporaryDir dir;
    // A folder, a file of another kind and a dangling link where the names would go.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Taken.url")));
    ASSERT_TRUE(testsupport::WriteFile(dir.filePath("Taken (2).url"), "not a shortcut"));
    // QFileInfo::exists() follows links and reports a dangling one as missing, so a check by that
    // alone would take this name for free.
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("Taken (3).url")));
    const favorites::TImportResult result = favorites::ImportBookmarkTree(
        ParseBookmarkHtml("<DL><DT><A HREF=\"http://dms.example/\">Taken</A></DL>"), dir.path());
    EXPECT_EQ(result.links, 1);
    EXPECT_TRUE(QFileInfo(dir.filePath("Taken.url")).isDir());
    EXPECT_EQ(testsupport::ReadFile(dir.filePath("Taken (2).url")), "not a shortcut");
    EXPECT_TRUE(QFileInfo(dir.filePath("Taken (3).url")).isSymLink());
    // Writing through the link would have created its target, so the absence of "nowhere" shows
    // that the link was not followed.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
    // The plain name, (2) and (3) are all occupied by something that is not a shortcut to this
    // address, so the link ends at (4).
    EXPECT_EQ(favorites::ShortcutTarget(dir.filePath("Taken (4).url")), "http://dms.example/");
}

}  // namespace
