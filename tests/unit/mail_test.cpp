/*
 * Checks how mail is handed to the desktop: cleaning a title into a subject, building mailto:
 * addresses, attaching a document, and finding and starting the installed mail and news clients.
 * DesktopSandbox provides the application folders and settings for a test and records opened
 * addresses and started programs, so the tests write .desktop files first, call the platform
 * functions, then compare those records.
 */
#include "platform/system/mail.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

#include "unit/desktop_sandbox.h"

namespace {

using desktoptest::DesktopSandbox;
using desktoptest::Started;

// The three characters are deleted with nothing put in their place, so the blanks on both sides of
// "&" remain and "Tom & Jerry" gives two in a row. Blanks at the ends are not trimmed either.
TEST(MailSubjectFromTitle, RemovesQuotesAmpersandsAndApostrophesOnly) {
    struct Case {
        QString title;
        QString subject;
    };
    const Case cases[] = {
        {"Tom & Jerry's \"Show\"", "Tom  Jerrys Show"},
        {"&'\"", ""},
        {"", ""},
        {"  two  spaces  ", "  two  spaces  "},
        {QString::fromUtf8("Café – Überblick 日本's"), QString::fromUtf8("Café – Überblick 日本s")},
        {"100% #1? a+b=c", "100% #1? a+b=c"},
        // Look-alike marks are other characters and stay.
        {QString::fromUtf8("\u201cquoted\u201d \u2019s"),
         QString::fromUtf8("\u201cquoted\u201d \u2019s")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MailSubjectFromTitle(c.title), c.subject) << c.title.toStdString();
}

TEST(MailtoUrl, SubjectAndBodyArriveWhole) {
    const QString title = QString::fromUtf8("Tom & Jerry's Café #1? 50%");
    const QString address = "http://host/p?a=1&b=2#top";
    const QUrl url = platform::SendLinkMailtoUrl(title, address);
    ASSERT_TRUE(url.isValid());
    // Characters with a meaning in a URL have to be escaped inside the fields. A raw "&" in the
    // address would start a new field, a raw "#" would cut off the rest as a fragment, and "%"
    // itself becomes %25.
    EXPECT_EQ(url.toEncoded(),
              "mailto:?subject=Tom%20%20Jerrys%20Caf%C3%A9%20%231%3F%2050%25"
              "&body=http%3A%2F%2Fhost%2Fp%3Fa%3D1%26b%3D2%23top");
    // A mail client reading the fields back gets the cleaned title and the whole address.
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded),
              QString::fromUtf8("Tom  Jerrys Café #1? 50%"));
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), address);
    EXPECT_TRUE(url.fragment().isNull());

    // An empty field is left out altogether, and with both empty the question mark goes too.
    EXPECT_EQ(platform::MailtoUrl({}, {}).toEncoded(), "mailto:");
    EXPECT_EQ(platform::MailtoUrl({}, "x y").toEncoded(), "mailto:?body=x%20y");
}

TEST(OpenMailto, HandsOnlyMailtoAddressesToTheDesktop) {
    DesktopSandbox desktop;
    EXPECT_TRUE(platform::OpenMailto(platform::MailtoUrl({}, {})));
    EXPECT_FALSE(platform::OpenMailto(QUrl("file:///etc/passwd")));
    // The size stays at 1, so the file: address was turned down before it reached the desktop.
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first().toString(), "mailto:");
    EXPECT_TRUE(desktop.started.isEmpty());
}

TEST(SendDocument, AttachesTheFileAsOneArgument) {
    DesktopSandbox desktop;
    // The name holds quotes, a blank and a shell substitution. It has to arrive as a single list
    // element, exactly as written, which rules out building one command string for a shell.
    const QString path = desktop.home.path() + "/it's a \"page\" $(x).htm";
    ASSERT_TRUE(DesktopSandbox::WriteText(path, "<p>x</p>"));
    EXPECT_TRUE(platform::SendDocument(path, "it's a \"page\" $(x).htm"));
    EXPECT_FALSE(platform::SendDocument(desktop.home.path() + "/missing.htm", "missing.htm"));
    EXPECT_FALSE(platform::SendDocument(desktop.home.path(), "a folder"));
    // One start for three calls: neither the missing file nor the folder runs anything.
    const QList<Started> expected = {{"xdg-email", {"--attach", path}}};
    EXPECT_EQ(desktop.started, expected);
}

TEST(RunDefaultMailClient, WithoutAMailClientNothingRuns) {
    DesktopSandbox desktop;
    // An editor is installed, but nothing handles mailto: or news:.
    ASSERT_TRUE(DesktopSandbox::WriteApp(desktop.systemApplications(), "editor.desktop", "Editor",
                                         "editor %f", "text/html;"));
    EXPECT_FALSE(platform::RunDefaultMailClient());
    EXPECT_FALSE(platform::RunDefaultNewsClient());
    EXPECT_TRUE(platform::MailClientItems().isEmpty());
    EXPECT_TRUE(desktop.started.isEmpty());
}

TEST(RunDefaultMailClient, StartsTheChosenDefaultWithoutAnAddress) {
    DesktopSandbox desktop;
    const QString sys = desktop.systemApplications();
    // "-compose" has to survive while the field code %u is dropped, since there is no address to
    // fill in. The other client's quoted path contains a blank and must stay one program name.
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "bird.desktop", "Bird", "bird -compose %u",
                                         "x-scheme-handler/mailto;x-scheme-handler/news;"));
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "evo.desktop", "Evo", "\"/opt/E vo/evo\" %U",
                                         "x-scheme-handler/mailto;"));
    ASSERT_TRUE(DesktopSandbox::WriteText(
        sys + "/mimeinfo.cache",
        "[MIME Cache]\nx-scheme-handler/mailto=bird.desktop;evo.desktop;\n"
        "x-scheme-handler/news=bird.desktop;\n"));

    // With no choice made, the first the desktop lists.
    EXPECT_TRUE(platform::RunDefaultMailClient());
    EXPECT_TRUE(platform::RunDefaultNewsClient());
    // The user's choice wins; a chosen client that is not installed is passed over.
    ASSERT_TRUE(DesktopSandbox::WriteText(
        desktop.userConfig() + "/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/mailto=gone.desktop;evo.desktop;\n"));
    EXPECT_TRUE(platform::RunDefaultMailClient());

    // The first two starts are the mail and the news call before a choice was made. The third is
    // the mail call after it, which skips the entry that is not installed.
    const QList<Started> expected = {
        {"bird", {"-compose"}}, {"bird", {"-compose"}}, {"/opt/E vo/evo", {}}};
    EXPECT_EQ(desktop.started, expected);
}

// The expected order is the user's own entries, then the system's as its cache lists them, then
// system entries the cache leaves out. So Beta comes before Alpha, the entry with Hidden=true is
// skipped although the cache names it, and the viewer is left out because it does not handle
// mailto:.
TEST(MailClientItems, ListsEveryMailHandlerAsTheDesktopDoes) {
    DesktopSandbox desktop;
    const QString user = desktop.userApplications();
    const QString sys = desktop.systemApplications();
    const QString mailto = "x-scheme-handler/mailto;";
    ASSERT_TRUE(DesktopSandbox::WriteApp(user, "mine.desktop", "Mine & Yours", "mine %u", mailto));
    // The user's copy of a system entry hides the system's.
    ASSERT_TRUE(
        DesktopSandbox::WriteApp(user, "zeta.desktop", "Zeta (mine)", "zeta --user", mailto));
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "zeta.desktop", "Zeta", "zeta", mailto));
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "alpha.desktop", "Alpha", "alpha", mailto));
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "beta.desktop", "Beta", "beta", mailto));
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "hidden.desktop", "Hidden", "hidden", mailto,
                                         "Hidden=true\n"));
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "viewer.desktop", "Viewer", "viewer", "text/html;"));
    ASSERT_TRUE(DesktopSandbox::WriteText(
        sys + "/mimeinfo.cache",
        "[MIME Cache]\nx-scheme-handler/mailto=beta.desktop;hidden.desktop;\n"));

    QStringList captions, commands;
    for (const platform::MailClientItem& item : platform::MailClientItems()) {
        captions << item.caption;
        commands << item.command;
    }
    EXPECT_EQ(captions, QStringList({"Mine & Yours", "Zeta (mine)", "Beta", "Alpha"}));
    // Commands are returned with their field codes still in place; those are removed only when a
    // command is run.
    EXPECT_EQ(commands, QStringList({"mine %u", "zeta --user", "beta", "alpha"}));

    // Running an item's command starts it directly, field codes dropped.
    EXPECT_TRUE(platform::RunCommandLine("mine %u"));
    EXPECT_FALSE(platform::RunCommandLine("\"unterminated"));
    // The unterminated quote was rejected without starting anything, so a single start is
    // recorded.
    const QList<Started> expected = {{"mine", {}}};
    EXPECT_EQ(desktop.started, expected);
}

}  // namespace
