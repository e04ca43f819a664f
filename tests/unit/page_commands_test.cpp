/*
 * Checks the pagecommands helpers that turn a page's address or title into a base address, a file
 * name, a zoom level or a small file. The naming tests compare whole results, including what is
 * left of titles that would lead out of the folder. The file tests write into a fresh temporary
 * folder and compare bytes, so line ends and overwriting are covered too. One test changes TMPDIR
 * for the whole process and puts it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <utility>

#include "browser/page_commands.h"
#include "support/test_env.h"

namespace pc = pagecommands;

namespace {

TEST(PageCommands, BaseHref) {
    struct Case {
        const char* url;
        const char* base;
    };
    const Case cases[] = {
        {"http://dms.test/dir/page.html", "http://dms.test/dir/"},
        {"http://dms.test", "http://dms.test/"},
        // The address's last character is not examined.
        {"http://dms.test/dir/", "http://dms.test/"},
        {"http://dms.test/a/b/c.asp?x=1", "http://dms.test/a/b/"},
        {"http://dms.test/page.html", "http://dms.test/"},
        // The root page is its own base.
        {"http://dms.test/", "http://dms.test/"},
        // The whole "https://" is skipped, not only its first seven characters.
        {"https://dms.test", "https://dms.test/"},
        {"https://dms.test/", "https://dms.test/"},
        {"https://dms.test/x/y.html", "https://dms.test/x/"},
        {"ftp://h/x/y", "ftp://h/x/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::BaseHref(QString::fromLatin1(c.url)), QString::fromLatin1(c.base)) << c.url;
}

// Each unusable character turns into a space of its own, so "Report: 2004/05" gets two spaces
// after "Report". If only spaces are left, or the text is "..", the name becomes "page".
TEST(PageCommands, MailFileName) {
    struct Case {
        QString location;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("Report: 2004/05"), QStringLiteral("Report  2004 05")},
        {QStringLiteral("a.b c"), QStringLiteral("a.b c")},
        {QStringLiteral("Ümlaut – Größe"), QStringLiteral("Ümlaut – Größe")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".. .. etc passwd")},
        {QStringLiteral("x\ty\n*?"), QStringLiteral("x y   ")},
        {QString(), QStringLiteral("page")},
        {QStringLiteral("/:*?"), QStringLiteral("page")},
        {QStringLiteral(".."), QStringLiteral("page")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pc::MailFileName(c.location), c.name) << c.location.toStdString();

    const QString longName = pc::MailFileName(QString(400, u'é'));
    // The cap counts UTF-8 bytes: é takes two, so 400 of them are 800 bytes and at most 100 can
    // stay.
    EXPECT_LE(longName.toUtf8().size(), 200);
    EXPECT_FALSE(longName.isEmpty());
}

// Here reserved characters are removed, not replaced by spaces, and leading dots and spaces go
// after that: "../../tmp/x" becomes "....tmpx" and then "tmpx". Stripping first would leave
// "..tmpx", a hidden name. Dots further in stay, as in "x....", and the result may be empty.
TEST(PageCommands, TitlesBecomeNamesThatStayVisibleInTheirFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/b:c", "abc"},
        {"\\/:*\"?><|", ""},
        {"Q&A - Parts (new)", "Q&A - Parts (new)"},
        // Titles that would lead elsewhere or hide the file.
        {"../../tmp/x", "tmpx"},
        {"..\\..\\x", "x"},
        {"/etc/passwd", "etcpasswd"},
        {".bashrc", "bashrc"},
        {" . .hidden", "hidden"},
        {"..", ""},
        {"...", ""},
        {"x/../..", "x...."},
        {"Parts.v2.", "Parts.v2."},
        // Control characters have no place in a name.
        {"line\nbreak\ttab", "line break tab"},
        {"\r\n.x", "x"},
        {"\x7f\x01.x", "x"},
    };
    for (const auto& [title, name] : cases) {
        const QString made = pc::CleanFavoriteTitle(QString::fromUtf8(title));
        EXPECT_EQ(made, QString::fromUtf8(name)) << title;
        EXPECT_FALSE(made.startsWith(u'.')) << title;
    }
    // A huge title gives a name a file system can hold, at once.
    const QString huge = pc::CleanFavoriteTitle(QString(1 << 20, QChar(0xE9)));
    EXPECT_FALSE(huge.isEmpty());
    EXPECT_LE(huge.toUtf8().size(), 200);
}

TEST(PageCommands, TextSizeIsClampedToTheFiveSteps) {
    struct Case {
        int value, level;
    };
    const Case cases[] = {{-7, 0}, {-1, 0}, {0, 0}, {2, 2}, {4, 4}, {5, 4}, {1000, 4}};
    for (const Case& c : cases) EXPECT_EQ(pc::ClampTextSize(c.value), c.level) << c.value;
    EXPECT_EQ(pc::kDefaultTextSize, 2);
    EXPECT_DOUBLE_EQ(pc::ZoomFactorForTextSize(2), 1.0);
    // Each step must enlarge the page more than the one below it, with 1.0 at the default level 2.
    for (int level = 1; level <= 4; ++level)
        EXPECT_GT(pc::ZoomFactorForTextSize(level), pc::ZoomFactorForTextSize(level - 1));
}

// The text has no line end of its own, so the last newline in the expected bytes is added by the
// call.
TEST(PageCommands, BaseHrefFileStartsWithTheBaseLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    ASSERT_TRUE(pc::WriteBaseHrefFile(path, QStringLiteral("http://dms.test/dir/"),
                                      QStringLiteral("<html>\n<body>Hi</body>\n</html>")));
    EXPECT_EQ(
        testsupport::ReadFile(path),
        QByteArray("<BASE HREF=\"http://dms.test/dir/\">\n<html>\n<body>Hi</body>\n</html>\n"));
}

TEST(PageCommands, BaseHrefFileFailureIsReported) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(pc::WriteBaseHrefFile(dir.filePath(QStringLiteral("missing/page.htm")),
                                       QStringLiteral("http://x/"), QStringLiteral("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PageCommands, PrivateTempFoldersAreNewAndOwnerOnly) {
    const QString first = pc::MakePrivateTempFolder();
    const QString second = pc::MakePrivateTempFolder();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    const QFileInfo info(first);
    EXPECT_TRUE(info.isDir());
    // Only the group and other bits are looked at; the comparison with an empty set demands that
    // none of them is given.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    QDir(first).removeRecursively();
    QDir(second).removeRecursively();
}

TEST(PageCommands, PrivateTempFolderFailsWhenTheTemporaryFolderIsUnusable) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("file"));
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    const QByteArray previous = qgetenv("TMPDIR");
    for (const QString& temp : {file, dir.filePath(QStringLiteral("missing"))}) {
        qputenv("TMPDIR", temp.toUtf8());
        EXPECT_TRUE(pc::MakePrivateTempFolder().isEmpty()) << temp.toStdString();
    }
    // The environment belongs to the whole process, so a later test would otherwise get the
    // unusable folder.
    qputenv("TMPDIR", previous);
}

TEST(PageCommands, InternetShortcutFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Parts.url"));
    ASSERT_TRUE(pc::WriteInternetShortcut(path, QStringLiteral("http://dms.test/p?a=1&b=2")));
    EXPECT_EQ(testsupport::ReadFile(path),
              QByteArray("[InternetShortcut]\r\nURL=http://dms.test/p?a=1&b=2\r\n"));
    // Written again over the old one, whole.
    ASSERT_TRUE(pc::WriteInternetShortcut(path, QStringLiteral("http://x/")));
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("[InternetShortcut]\r\nURL=http://x/\r\n"));
}

TEST(PageCommands, DesktopLinkFiles) {
    QTemporaryDir dir;
    const QString desktop = dir.filePath(QStringLiteral("Desktop"));
    // The Desktop folder does not exist yet, so the call has to make it. The colon is dropped from
    // the file name but kept in the Name line, and the line break becomes a space in both, since
    // it would end the entry early.
    const QString first = pc::WriteDesktopLink(desktop, QStringLiteral("Parts: list\nnew"),
                                               QStringLiteral("http://dms.test/parts"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Parts list new.desktop"));
    EXPECT_EQ(testsupport::ReadFile(first),
              QByteArray("[Desktop Entry]\nVersion=1.0\nType=Link\n"
                         "Name=Parts: list new\nURL=http://dms.test/parts\n"
                         "Icon=text-html\n"));
    // Another page of the same title keeps the first shortcut.
    const QString second = pc::WriteDesktopLink(desktop, QStringLiteral("Parts: list\nnew"),
                                                QStringLiteral("http://dms.test/other"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Parts list new (2).desktop"));
    EXPECT_TRUE(testsupport::ReadFile(first).contains("URL=http://dms.test/parts\n"));

    // Without a title the file is called "page", while the visible name falls back to the address.
    const QString untitled =
        pc::WriteDesktopLink(desktop, QString(), QStringLiteral("http://dms.test/"));
    EXPECT_EQ(QFileInfo(untitled).fileName(), QStringLiteral("page.desktop"));
    EXPECT_TRUE(testsupport::ReadFile(untitled).contains("Name=http://dms.test/\n"));
}

}  // namespace
