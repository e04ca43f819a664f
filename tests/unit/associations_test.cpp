/*
 * Tests switching file and link classes to the program and back, which touches two records: the
 * class's default verb in the registry store and the user's mimeapps.list. Each test starts in a
 * sandboxed desktop where another browser is the system-wide choice, calls SetAssociation and
 * reads both records back. Switching on remembers the default it replaces, and switching off
 * relies on that memory to restore it.
 */
#include "platform/system/associations.h"

#include <QMimeDatabase>

#include <gtest/gtest.h>

#include "platform/registry/registry_store.h"
#include "platform/system/default_browser.h"
#include "unit/desktop_sandbox.h"

namespace {

using desktoptest::DesktopSandbox;
using platform::Hive;

// The folder name contains a blank, so a launch command that split the path would show up as an
// extra argument.
const QString kExe = "/opt/brisk let/brisklet";

class AssociationsTest : public ::testing::Test {
protected:
    // Must stay the first member: store and mimeApps are initialised from its folders, and members
    // are built in declaration order.
    DesktopSandbox desktop;
    platform::RegistryStore store{desktop.home.configHome() + "/brisklet/registry"};
    QString mimeApps = desktop.userConfig() + "/mimeapps.list";

    void SetUp() override {
        // The tests write and delete mimeApps directly, so it has to be the very file the platform
        // code uses; otherwise the two would work on different lists.
        ASSERT_EQ(platform::UserMimeAppsPath(), mimeApps);
        // Another browser installed system-wide, the desktop's choice for web pages.
        ASSERT_TRUE(DesktopSandbox::WriteApp(
            desktop.systemApplications(), "other.desktop", "Other", "other %u",
            "text/html;application/xhtml+xml;x-scheme-handler/http;x-scheme-handler/https;"));
        // Only text/html and http get a chosen default. For xhtml and https the other browser is
        // merely installed as a handler, which lets the tests cover the fallback too.
        ASSERT_TRUE(DesktopSandbox::WriteText(
            desktop.systemConfig() + "/mimeapps.list",
            "[Default "
            "Applications]\ntext/html=other.desktop\nx-scheme-handler/http=other.desktop\n"));
    }

    // The unnamed value of the shell key names the default verb, and the class counts as ours when
    // that is "Brisklet". No value comes back when nothing is recorded.
    std::optional<QString> Verb(const QString& type) {
        return store.stringValue(Hive::ClassesRoot, type + "\\shell", "");
    }
    // Reads the command of our own verb whichever verb is the default, so a test can see that it
    // outlives switching off.
    std::optional<QString> Command(const QString& type) {
        return store.stringValue(Hive::ClassesRoot, type + "\\shell\\Brisklet\\command", "");
    }
};

TEST_F(AssociationsTest, OwnershipRulesOnBothRecords) {
    struct Case {
        const char* what;
        QString type;
        bool on;
        QString verbBefore;         // empty: no shell key
        QByteArray userListBefore;  // empty: no file
        QString verbAfter;
        QByteArray userListAfter;
        QString commandAfter;  // of the program's verb; empty: none
    };
    // In the row where ours is given back, no replaced default was remembered for http, so the
    // verb falls back to "open" and the list keeps only its group header. In the first row the
    // command must stay "old", which shows that switching on leaves a class alone when it is
    // already ours.
    const Case cases[] = {
        {"on when already ours changes nothing", "http", true, "Brisklet",
         "[Default Applications]\nx-scheme-handler/http=brisklet.desktop;\n", "Brisklet",
         "[Default Applications]\nx-scheme-handler/http=brisklet.desktop;\n", "old"},
        {"off when another program owns it changes nothing", "http", false, "firefox",
         "[Default Applications]\nx-scheme-handler/http=other.desktop;\n", "firefox",
         "[Default Applications]\nx-scheme-handler/http=other.desktop;\n", ""},
        {"off with no record of ours changes nothing", "htmlfile", false, "", "", "", "", ""},
        {"off when ours gives both records back", "http", false, "Brisklet",
         "[Default Applications]\nx-scheme-handler/http=brisklet.desktop;\n", "open",
         "[Default Applications]\n", "old"},
        {"on takes over both records", "https", true, "open", "", "Brisklet",
         "[Default Applications]\nx-scheme-handler/https=brisklet.desktop;\n", kExe + " \"%1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one store and one list, so each clears what the last left behind. The
        // first row leaves the command "old" under http, for example, and the second expects none
        // there.
        store.deleteKey(Hive::ClassesRoot, c.type);
        QFile::remove(mimeApps);
        QFile::remove(platform::BriskletDesktopEntryPath());
        // An empty verb leaves the key out altogether instead of storing an empty value.
        if (!c.verbBefore.isEmpty())
            store.setString(Hive::ClassesRoot, c.type + "\\shell", "", c.verbBefore);
        if (!c.userListBefore.isEmpty()) {
            ASSERT_TRUE(DesktopSandbox::WriteText(mimeApps, c.userListBefore));
        }
        // A command of ours from an earlier install stays as it is when the class is ours.
        if (c.verbBefore == "Brisklet")
            store.setString(Hive::ClassesRoot, c.type + "\\shell\\Brisklet\\command", "", "old");

        platform::SetAssociation(store, c.type, c.on, kExe);

        // A missing value and an empty one both compare as empty here, matching how the table
        // writes "none".
        EXPECT_EQ(Verb(c.type).value_or(""), c.verbAfter);
        EXPECT_EQ(DesktopSandbox::ReadText(mimeApps), c.userListAfter);
        EXPECT_EQ(Command(c.type).value_or(""), c.commandAfter);
    }
}

TEST_F(AssociationsTest, OnRecordsTheReplacedDefaultAndOffGivesItBack) {
    // One class can cover several MIME types: htmlfile stands for both text/html and
    // application/xhtml+xml, so two list entries are expected below.
    platform::SetAssociation(store, "htmlfile", true, kExe);

    // The registry record, as the original program wrote it.
    EXPECT_EQ(Verb("htmlfile"), "Brisklet");
    EXPECT_EQ(store.stringValue(Hive::ClassesRoot, "htmlfile\\shell\\Brisklet", ""), "Brisklet");
    EXPECT_EQ(Command("htmlfile"), kExe + " \"%1\"");
    // The desktop record: ours first, the replaced defaults remembered.
    EXPECT_EQ(DesktopSandbox::ReadText(mimeApps),
              "[Default Applications]\ntext/html=brisklet.desktop;\n"
              "application/xhtml+xml=brisklet.desktop;\n");
    // The replaced default is kept in the store, not in mimeapps.list, where our own entry has
    // taken its place.
    EXPECT_EQ(platform::PreviousDefault(store, "text/html"), "other.desktop");
    // xhtml had no chosen default; the desktop fell back to the only handler installed.
    EXPECT_EQ(platform::PreviousDefault(store, "application/xhtml+xml"), "other.desktop");
    // The user's list outranks the system's, which still names other.desktop.
    EXPECT_EQ(platform::DefaultApplicationId("text/html"), "brisklet.desktop");
    EXPECT_EQ(platform::ReadAssociation(store, "htmlfile").Verb, "Brisklet");

    // Our entry was written so the desktop can start us, with the path as one argument.
    const QString entry = platform::BriskletDesktopEntryPath();
    ASSERT_EQ(entry, desktop.userApplications() + "/brisklet.desktop");
    const auto app = platform::ReadDesktopApplication(entry, "brisklet.desktop");
    ASSERT_TRUE(app.has_value());
    EXPECT_EQ(app->name, "Brisklet");
    EXPECT_EQ(platform::ApplicationCommand(app->exec, "http://x/"),
              QStringList({kExe, "http://x/"}));
    // The entry offers the types of all the classes, although only htmlfile has been switched on.
    EXPECT_EQ(app->mimeTypes,
              QStringList({"text/html", "application/xhtml+xml", "x-scheme-handler/http",
                           "x-scheme-handler/https", "application/x-mswinurl"}));

    // Both remembered defaults are written back into the user's list, including the one for xhtml,
    // which was only a fallback before and is now an explicit choice.
    platform::SetAssociation(store, "htmlfile", false, kExe);
    EXPECT_EQ(Verb("htmlfile"), "open");
    EXPECT_EQ(Command("htmlfile"), kExe + " \"%1\"");  // the verb itself stays
    EXPECT_EQ(DesktopSandbox::ReadText(mimeApps),
              "[Default Applications]\ntext/html=other.desktop;\n"
              "application/xhtml+xml=other.desktop;\n");
    EXPECT_EQ(platform::DefaultApplicationId("text/html"), "other.desktop");
    EXPECT_EQ(platform::ReadAssociation(store, "htmlfile").Verb, "open");
}

TEST_F(AssociationsTest, WithNothingToReplaceOffJustRemovesUs) {
    // A stale record from long ago must not come back.
    platform::RecordPreviousDefault(store, "application/x-mswinurl", "ancient.desktop");
    platform::SetAssociation(store, "InternetShortcut", true, kExe);
    // The other browser does not list this type, so there is no default to replace. Switching on
    // must then erase the old record, or switching off would bring "ancient.desktop" back.
    EXPECT_FALSE(platform::PreviousDefault(store, "application/x-mswinurl").has_value());
    platform::SetAssociation(store, "InternetShortcut", false, kExe);
    EXPECT_EQ(DesktopSandbox::ReadText(mimeApps), "[Default Applications]\n");
    EXPECT_EQ(Verb("InternetShortcut"), "open");

    // An unknown class is nobody's business.
    platform::SetAssociation(store, "exefile", true, kExe);
    // Not even an empty key may be created for a class the program does not handle.
    EXPECT_FALSE(store.keyExists(Hive::ClassesRoot, "exefile"));
}

TEST_F(AssociationsTest, RemoveAllUndoesEveryClass) {
    for (const QString& type : platform::AssociationTypes())
        platform::SetAssociation(store, type, true, kExe);
    for (const QString& type : platform::AssociationTypes())
        EXPECT_EQ(platform::ReadAssociation(store, type).Verb, "Brisklet") << type.toStdString();
    // Every class was confirmed as ours just above, so the checks below cannot pass merely because
    // nothing had been switched on.
    platform::RemoveAllAssociations(store, mimeApps);
    for (const QString& type : platform::AssociationTypes()) {
        EXPECT_EQ(Verb(type), "open") << type.toStdString();
        EXPECT_NE(platform::ReadAssociation(store, type).Verb, "Brisklet") << type.toStdString();
    }
    EXPECT_EQ(platform::DefaultApplicationId("x-scheme-handler/http"), "other.desktop");
}

TEST_F(AssociationsTest, DescriptionIsTheDesktopsNameOfTheType) {
    // The expected text comes from the same MIME database, so the test does not depend on the
    // desktop's language. The check for an empty text keeps two missing descriptions from
    // matching.
    const QString html = QMimeDatabase().mimeTypeForName("text/html").comment();
    ASSERT_FALSE(html.isEmpty());
    EXPECT_EQ(platform::ReadAssociation(store, "htmlfile").Description, html);
    EXPECT_EQ(platform::ReadAssociation(store, "htmlfile").Verb, "");
    EXPECT_TRUE(platform::ReadAssociation(store, "nothing").Description.isEmpty());
}

TEST_F(AssociationsTest, AnExistingDesktopEntryIsKept) {
    const QString entry = platform::BriskletDesktopEntryPath();
    ASSERT_TRUE(DesktopSandbox::WriteText(entry,
                                          "[Desktop Entry]\nType=Application\nName=Mine\n"
                                          "Exec=/usr/bin/brisklet %U\n"));
    // Success means an entry is there, not that it was written: the file names another executable
    // than kExe and must keep its content.
    EXPECT_TRUE(platform::EnsureBriskletDesktopEntry(kExe));
    EXPECT_EQ(DesktopSandbox::ReadText(entry),
              "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/brisklet %U\n");
    // Paths with marks the launcher reads are quoted and escaped so they parse back whole.
    const QString odd = "/opt/a \"b\" $c\\d 100%/brisklet";
    const QString text = platform::BriskletDesktopEntryText(odd);
    // Skips the five characters of "Exec=", so that only the value up to the line's end is parsed.
    const int start = text.indexOf("Exec=") + 5;
    const QString exec = text.mid(start, text.indexOf('\n', start) - start);
    // A single element equal to the original path shows that the blanks did not split it and that
    // the quotes, dollar, backslash and percent sign survived.
    EXPECT_EQ(platform::ParseDesktopExec(exec), QStringList({odd}));
}

}  // namespace
