/*
 * Checks how desktop entries turn into started programs: splitting an Exec line into arguments,
 * listing the applications registered for HTML, picking the default one for a MIME type and
 * starting an entry. The command-line table needs no files; the other tests create a
 * DesktopSandbox, write entries and lists into its folders and then ask the platform functions.
 * The sandbox has to exist before those calls and outlive them, because it sets the environment
 * variables that lead to its folders and restores them when destroyed. Starts are recorded in its
 * started list, so the programs named need not exist.
 */
#include "platform/system/desktop_entries.h"

#include <gtest/gtest.h>

#include "unit/desktop_sandbox.h"

namespace {

using desktoptest::DesktopSandbox;
using desktoptest::Started;

TEST(ApplicationCommand, ThePathIsAlwaysExactlyOneArgument) {
    const QString plain = "/tmp/page.htm";
    // Holds spaces, both kinds of quote, a command substitution and a semicolon. Word splitting or
    // a shell would break it apart, so an unchanged argument shows that neither touched it.
    const QString spaced = "/tmp/my pages/it's \"new\" $(rm -rf ~); x.htm";
    // Has field codes inside the path itself; a second expansion after inserting it would replace
    // them.
    const QString percent = "/tmp/100%f %u.htm";
    struct Case {
        QString exec;
        QString path;
        // The program comes first; an empty list means there is nothing to start.
        QStringList argv;
    };
    // A code inside a word is replaced in place, and a dropped code takes its word along: "ed
    // --file=%u --icon %i" with /tmp/page.htm gives ed, --file=/tmp/page.htm and --icon, with no
    // empty fourth argument.
    const Case cases[] = {
        // No field code: the path is appended.
        {"bluefish", spaced, {"bluefish", spaced}},
        {"\"/opt/My Editor/ed\" --new", plain, {"/opt/My Editor/ed", "--new", plain}},
        // The first file or address code takes the path; later codes are dropped.
        {"gedit %U", spaced, {"gedit", spaced}},
        {"ed %f %F %u", plain, {"ed", plain}},
        {"ed --file=%u --icon %i", plain, {"ed", "--file=" + plain, "--icon"}},
        // A Windows-style "%1" counts too.
        {"wine notepad.exe \"%1\"", spaced, {"wine", "notepad.exe", spaced}},
        // What the path contains is never read as a field code or a quote.
        {"ed %f", percent, {"ed", percent}},
        {"ed 100%% %f", spaced, {"ed", "100%", spaced}},
        // Malformed lines start nothing.
        {"ed \"open", plain, {}},
        {"", plain, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ApplicationCommand(c.exec, c.path), c.argv)
            << c.exec.toStdString() << " / " << c.path.toStdString();
    }
}

TEST(HtmlEditors, ListsTheInstalledApplicationsThatOpenWebPages) {
    DesktopSandbox desktop;
    const QString sys = desktop.systemApplications();
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "bluefish.desktop", "Bluefish", "bluefish %F",
                                         "text/html;text/css;"));
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "gedit.desktop", "Text Editor", "gedit %U",
                                         "text/plain;text/html;"));
    // In a subfolder: the id joins the folder name with "-".
    ASSERT_TRUE(
        DesktopSandbox::WriteApp(sys + "/kde", "kate.desktop", "Kate", "kate %U", "TEXT/HTML;"));
    ASSERT_TRUE(DesktopSandbox::WriteApp(sys, "player.desktop", "Player", "player", "video/mp4;"));
    ASSERT_TRUE(DesktopSandbox::WriteText(sys + "/link.desktop",
                                          "[Desktop Entry]\nType=Link\nName=Link\nURL=x\n"
                                          "MimeType=text/html;\n"));
    // The cache puts gedit first, although bluefish sorts before it by name, and lists an id that
    // has no entry file.
    ASSERT_TRUE(DesktopSandbox::WriteText(sys + "/mimeinfo.cache",
                                          "[MIME Cache]\ntext/html=gedit.desktop;gone.desktop;\n"));

    QStringList names, ids;
    for (const platform::DesktopApplication& app : platform::HtmlEditors()) {
        names << app.name;
        ids << app.id;
    }
    // The cached application leads, and the two found through their own MimeType lines follow;
    // Kate's upper-case type counts too. The player lacks the type, the link is not an application
    // and gone.desktop has no file.
    EXPECT_EQ(names, QStringList({"Text Editor", "Bluefish", "Kate"}));
    EXPECT_EQ(ids, QStringList({"gedit.desktop", "bluefish.desktop", "kde-kate.desktop"}));

    EXPECT_EQ(platform::EditorCommand("kde-kate.desktop", "/tmp/a b.htm"),
              QStringList({"kate", "/tmp/a b.htm"}));
    // An id without an entry file and one with a parent step both give an empty command.
    EXPECT_TRUE(platform::EditorCommand("gone.desktop", "/tmp/a.htm").isEmpty());
    EXPECT_TRUE(platform::EditorCommand("../x.desktop", "/tmp/a.htm").isEmpty());
}

TEST(DefaultApplicationId, FollowsTheDesktopsLookupRules) {
    DesktopSandbox desktop;
    const QString sys = desktop.systemApplications();
    const QString html = "text/html;";
    // All four claim the type, so only the lists written below can decide between them.
    for (const char* id : {"a.desktop", "b.desktop", "c.desktop", "d.desktop"})
        ASSERT_TRUE(DesktopSandbox::WriteApp(sys, id, id, "run", html));
    // b and d are left out here, so they can be the answer only when another list names them.
    ASSERT_TRUE(DesktopSandbox::WriteText(sys + "/mimeinfo.cache",
                                          "[MIME Cache]\ntext/html=c.desktop;a.desktop;\n"));
    const QString userList = desktop.userConfig() + "/mimeapps.list";
    const QString systemList = desktop.systemConfig() + "/mimeapps.list";

    struct Case {
        const char* what;
        QByteArray userList;
        QByteArray systemList;
        QByteArray desktopList;  // the user's list for the desktop named "Test"
        QString expected;
    };
    const Case cases[] = {
        {"nothing chosen: the first the desktop lists", "", "", "", "c.desktop"},
        {"the system's choice", "", "[Default Applications]\ntext/html=b.desktop\n", "",
         "b.desktop"},
        {"the user's choice before the system's",
         "[Default Applications]\ntext/html=gone.desktop;d.desktop;\n",
         "[Default Applications]\ntext/html=b.desktop\n", "", "d.desktop"},
        {"the desktop's own list first", "[Default Applications]\ntext/html=d.desktop\n", "",
         "[Default Applications]\ntext/html=a.desktop\n", "a.desktop"},
        {"an added association before the cache", "[Added Associations]\ntext/html=d.desktop;\n",
         "", "", "d.desktop"},
        {"a removed association does not count",
         "[Removed Associations]\ntext/html=c.desktop;b.desktop;\n",
         "[Default Applications]\ntext/html=b.desktop\n", "", "a.desktop"},
    };
    // The cases share one sandbox, so the lists of the previous case are removed first; otherwise
    // its choice would leak into this one.
    for (const Case& c : cases) {
        QFile::remove(userList);
        QFile::remove(systemList);
        QFile::remove(desktop.userConfig() + "/test-mimeapps.list");
        if (!c.userList.isEmpty()) {
            ASSERT_TRUE(DesktopSandbox::WriteText(userList, c.userList));
        }
        if (!c.systemList.isEmpty()) {
            ASSERT_TRUE(DesktopSandbox::WriteText(systemList, c.systemList));
        }
        // The desktop is called "Test" but its file name starts with "test" in lower case. The
        // variable must be unset in the other cases, or the name from an earlier case would
        // remain.
        if (!c.desktopList.isEmpty()) {
            ASSERT_TRUE(DesktopSandbox::WriteText(desktop.userConfig() + "/test-mimeapps.list",
                                                  c.desktopList));
            qputenv("XDG_CURRENT_DESKTOP", "Test");
        } else {
            qunsetenv("XDG_CURRENT_DESKTOP");
        }
        // In the last case the user's removals strike out b, the system's default, as well as c,
        // the head of the cache, which leaves a.
        EXPECT_EQ(platform::DefaultApplicationId("text/html"), c.expected) << c.what;
    }
    EXPECT_TRUE(platform::DefaultApplicationId("x-scheme-handler/none").isEmpty());
}

TEST(StartApplication, StartsTheEntryWithoutADocument) {
    DesktopSandbox desktop;
    ASSERT_TRUE(DesktopSandbox::WriteApp(desktop.userApplications(), "ed.desktop", "Ed",
                                         "ed --window %U", "text/html;"));
    EXPECT_TRUE(platform::StartApplication("ed.desktop"));
    EXPECT_FALSE(platform::StartApplication("missing.desktop"));
    // Without a document %U disappears instead of becoming an empty argument. The missing entry
    // adds no record, so exactly one start is expected.
    const QList<Started> expected = {{"ed", {"--window"}}};
    EXPECT_EQ(desktop.started, expected);
}

}  // namespace
