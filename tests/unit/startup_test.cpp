/*
 * Checks what the program does with its command line and with texts handed over to it, and how it
 * gives up its place as default browser. The command line tests run tables of arguments, with a
 * recording object in place of the real tasks so that the order of calls can be compared. The
 * texts are sorted with the help of real files in temporary folders. The remaining tests mostly
 * work on a registry store and a mimeapps.list below a test home made anew for each test; the last
 * one runs the real tasks on the process-wide store and resets it before and after.
 */
#include "core/startup.h"
#include "platform/registry/registry_store.h"
#include "platform/system/default_browser.h"

#include "support/test_env.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using platform::Hive;

namespace {

using testsupport::WaitUntil;
using testsupport::WriteFile;

// Records the tasks in the order they are asked for.
class RecordingTasks : public StartupTasks {
public:
    // The overrides only note a word, so nothing is removed or started while the table runs, and a
    // task asked for twice shows up twice.
    void RemoveAllAssociations() override { calls << "remove"; }
    void StartPreviousBrowser() override { calls << "start"; }
    void ShowAssociationsRemovedBox() override { calls << "box"; }
    QStringList calls;
};

// One or two dashes work alike. "boing" removes first and then shows the box, while "undef" and
// "uninstall" start the previous browser before they remove anything.
TEST(ParseCommandLine, SwitchesPerformTheirTasksInOrderAndEndTheRun) {
    // goOn is the expected return value: false as soon as one argument is a switch that ends the
    // run, whatever else is on the line.
    struct Case {
        QStringList args;
        bool goOn;
        QStringList calls;
    };
    const QStringList none;
    const Case cases[] = {
        {{}, true, none},
        {{"--boing"}, false, {"remove", "box"}},
        {{"-boing"}, false, {"remove", "box"}},
        {{"--undef"}, false, {"start", "remove"}},
        {{"-undef"}, false, {"start", "remove"}},
        {{"--uninstall"}, false, {"start", "remove"}},
        {{"-uninstall"}, false, {"start", "remove"}},
        // Every argument is looked at, also after a switch that ends the run.
        {{"--undef", "--boing"}, false, {"start", "remove", "remove", "box"}},
        {{"http://dms.example/", "-boing", "x"}, false, {"remove", "box"}},
        // Exact, whole and case-sensitive.
        {{"--Boing"}, true, none},
        {{"-BOING"}, true, none},
        {{"--boing=1"}, true, none},
        {{" --boing"}, true, none},
        {{"boing"}, true, none},
        {{"---undef"}, true, none},
        {{"/uninstall"}, true, none},
        // Everything else is accepted and does nothing, addresses and the clean switches too.
        {{"--cleano"}, true, none},
        {{"--clean", "-clean", "-cleano", "https://example.com/", "/tmp/x.kgp"}, true, none},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, since calls only grows.
        RecordingTasks tasks;
        // This check makes the call, so it has to come before the one that looks at tasks.calls.
        EXPECT_EQ(ParseCommandLine(c.args, tasks), c.goOn) << c.args.join(' ').toStdString();
        EXPECT_EQ(tasks.calls, c.calls) << c.args.join(' ').toStdString();
    }
}

// The result keeps the order and spelling of the arguments. A leading "-" with something after it
// makes a switch, a leading "/" alone does not, so "/uninstall" is not reported. The program's own
// switches need their exact letter case: "--Boing" is reported, while "-AUTOMATION" is not.
TEST(ParseCommandLine, SwitchesItDoesNotKnowAreNamedAndAddressesAreNot) {
    struct Case {
        QStringList args;
        QStringList unknown;
    };
    // In the last row the scan stops at "--webEngineArgs", so "--frob" before it is reported and
    // "--frob2" after it is not.
    const Case cases[] = {
        {{"--boing", "-undef", "--uninstall", "--clean", "-cleano", "--help", "-h", "--version"},
         {}},
        // The automation switches, with "/" or "-", in any letter case.
        {{"/RegServer", "-unregserver", "-AUTOMATION", "/Embedding"}, {}},
        {{"--frobnicate", "-x", "--Boing", "---undef", "-RegServer=1"},
         {"--frobnicate", "-x", "--Boing", "---undef", "-RegServer=1"}},
        // Addresses, paths and a lone "-" are no switches.
        {{"http://dms.example/", "/tmp/x.kgp", "/uninstall", "-", "dms.example"}, {}},
        // What follows "--webEngineArgs" is the engine's.
        {{"--webEngineArgs", "--remote-debugging-port=9222", "--frob"}, {}},
        {{"--frob", "--webEngineArgs", "--frob2"}, {"--frob"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnknownSwitches(c.args), c.unknown) << c.args.join(' ').toStdString();
}

TEST(ParseCommandLine, HelpAndVersionAreAnsweredAnywhereOnTheLine) {
    EXPECT_TRUE(InformationText({}).isEmpty());
    EXPECT_TRUE(InformationText({"--boing", "http://a/"}).isEmpty());
    // Arguments behind "--webEngineArgs" do not count as a request for help either.
    EXPECT_TRUE(InformationText({"--webEngineArgs", "--help"}).isEmpty());
    EXPECT_EQ(InformationText({"--version"}), "Brisklet " + ProgramVersion() + "\n");
    EXPECT_EQ(InformationText({"http://a/", "--version"}), InformationText({"--version"}));
    const QString help = InformationText({"x", "-h"});
    // Help wins when both are asked for. The comparison also shows that "-h" and "--help" give the
    // same text.
    EXPECT_EQ(InformationText({"--help", "--version"}), help);
    // contains() is a case-sensitive search, so the help text must spell the automation switches
    // exactly like this, although UnknownSwitches accepts them in any letter case.
    for (const char* known : {"--boing", "--undef", "--uninstall", "--cleano", "-RegServer",
                              "-UnregServer", "-Automation", "--help", "--version"})
        EXPECT_TRUE(help.contains(QLatin1String(known))) << known;
    // Three groups of digits with dots between them; a suffix as in "1.2.3-beta" would fail.
    EXPECT_TRUE(ProgramVersion().contains(QRegularExpression("^\\d+\\.\\d+\\.\\d+$")));
}

TEST(ParseCommandLine, EveryLaunchIsANewInstance) {
    EXPECT_TRUE(AllowNewInstance());
}

// The kind depends on the disk as well as on the text. An existing .kgp file is a view and another
// existing file a document, while the same path without a file behind it is taken for an address.
TEST(ClassifyHandedOver, SortsTextsIntoAddressesViewsAndFiles) {
    // Deletes its folder when it is destroyed, so it has to live until the loop is done: the
    // expected kinds hold only while the files exist.
    QTemporaryDir dir;
    // The upper-case extension here and the lower-case one of "a.b.kgp" show that letter case is
    // ignored and that an earlier dot in the name does no harm.
    const QString view = dir.filePath("Monday.KGP");
    const QString lowerView = dir.filePath("a.b.kgp");
    const QString shortcut = dir.filePath("Dealer.URL");
    const QString bareShortcut = dir.filePath("empty.url");
    const QString page = dir.filePath("page.html");
    const QString kgpFolder = dir.filePath("folder.kgp");
    ASSERT_TRUE(WriteFile(view, "[Group]\n"));
    ASSERT_TRUE(WriteFile(lowerView, ""));
    // The address has to come from the URL line under [InternetShortcut]; the BASEURL line in the
    // section before it must not be taken for it.
    ASSERT_TRUE(WriteFile(shortcut,
                          "[DEFAULT]\r\nBASEURL=x\r\n[InternetShortcut]\r\nURL="
                          "https://dms.example/stock?id=3\r\nIconIndex=0\r\n"));
    // There is a URL line, but under another section, so the file counts as a shortcut without an
    // address.
    ASSERT_TRUE(WriteFile(bareShortcut, "[Other]\nURL=https://no.example/\n"));
    ASSERT_TRUE(WriteFile(page, "<p>x</p>"));
    ASSERT_TRUE(QDir().mkpath(kgpFolder));

    using Kind = HandedOverItem::Kind;
    struct Case {
        QString text;
        Kind kind;
        QString target;
    };
    // The target is the text itself, unchanged, except for a shortcut with an address, where it is
    // the address read from the file.
    const Case cases[] = {
        {"", Kind::None, ""},
        {"https://dms.example/", Kind::Address, "https://dms.example/"},
        {"dms.example", Kind::Address, "dms.example"},
        {view, Kind::View, view},
        {lowerView, Kind::View, lowerView},
        // A view that does not exist is just an address.
        {dir.filePath("missing.KGP"), Kind::Address, dir.filePath("missing.KGP")},
        // A folder is not a file.
        {kgpFolder, Kind::Address, kgpFolder},
        {shortcut, Kind::Document, "https://dms.example/stock?id=3"},
        // A shortcut without an address, and a text that is no address, are said to be none.
        {bareShortcut, Kind::NotAddress, bareShortcut},
        {"vehicle record 4711", Kind::NotAddress, "vehicle record 4711"},
        {dir.filePath("gone.url"), Kind::Address, dir.filePath("gone.url")},
        {page, Kind::Document, page},
    };
    for (const Case& c : cases) {
        const HandedOverItem item = ClassifyHandedOver(c.text);
        EXPECT_EQ(item.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(item.target, c.target) << c.text.toStdString();
    }
}

// The script check has to win over the file check: "javascript:alert(2)" is the name of an
// existing file here and is refused all the same.
TEST(ClassifyHandedOver, ScriptAddressesAreRefusedWhetherGivenOrInAShortcut) {
    QTemporaryDir dir;
    const QString shortcut = dir.filePath("evil.url");
    // The blank after "URL=" is gone from the expected target, but the mixed letter case is kept:
    // the check ignores case without changing the address.
    ASSERT_TRUE(WriteFile(shortcut, "[InternetShortcut]\r\nURL= JavaScript:alert(1)\r\n"));
    // A file whose name reads as a script address is not opened as a file either.
    const QString named = "javascript:alert(2)";
    // The bare name is found as a file only from inside this folder. The working directory belongs
    // to the whole process, so it is changed back at the end.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(WriteFile(dir.filePath(named), "x"));

    using Kind = HandedOverItem::Kind;
    const std::pair<QString, QString> cases[] = {
        {"javascript:alert(1)", "javascript:alert(1)"},
        {shortcut, "JavaScript:alert(1)"},
        {named, named},
        {"data:text/html,<script>alert(1)</script>", "data:text/html,<script>alert(1)</script>"},
    };
    for (const auto& [text, target] : cases) {
        const HandedOverItem item = ClassifyHandedOver(text);
        EXPECT_EQ(item.kind, Kind::Refused) << text.toStdString();
        EXPECT_EQ(item.target, target) << text.toStdString();
    }
    // Leaves the folder before dir deletes it; otherwise later tests in this process would start
    // in a directory that no longer exists.
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
}

// Only the scheme at the start decides, so the same word in a path or a query gives false, and so
// does "javascript" without its colon. "view-source:" is looked through: the answer is that for
// the address behind it.
TEST(IsScriptAddress, ScriptSchemesInAnyDisguiseAndNothingElse) {
    // A hex escape runs on as long as hex digits follow. "\x01" ends here because "j" is not one;
    // in front of a word such as "data" the literal would have to be split.
    const std::pair<const char*, bool> cases[] = {
        {"javascript:alert(1)", true},
        {"JAVASCRIPT:alert(1)", true},
        {"  \x01javascript:alert(1)", true},  // leading blanks and controls are dropped
        {"java\tscr\nipt:alert(1)", true},    // so are tabs and line breaks inside
        {"vbscript:msgbox(1)", true},
        {"VBScript:msgbox(1)", true},
        {"livescript:x", true},
        {"data:text/html,<script>alert(1)</script>", true},
        {"DATA:text/html;base64,PHNjcmlwdD4=", true},
        {"blob:http://dms.example/1234", true},
        {"view-source:javascript:alert(1)", true},
        {"view-source:https://dms.example/", false},
        {"https://dms.example/javascript:x", false},
        {"http://dms.example/?u=javascript:alert(1)", false},
        {"dms.example", false},
        {"javascript", false},
        {"/home/user/javascript:x", false},
        {"java script:alert(1)", false},  // a space inside is not a scheme
        {"file:///home/user/page.html", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [text, script] : cases)
        EXPECT_EQ(IsScriptAddress(QString::fromUtf8(text)), script) << text;
}

// Members are built in the order they are declared, so home has to stay first: store and mimeApps
// take their paths from it.
class DefaultBrowserTest : public ::testing::Test {
protected:
    testsupport::ScopedTestHome home;
    platform::RegistryStore store{home.configHome() + "/brisklet/registry"};
    QString mimeApps = home.configHome() + "/mimeapps.list";

    // Makes sure that the code under test finds the mimeapps.list of this test home. If the paths
    // differ, the fatal failure keeps the test body from running, so it cannot go on to edit
    // another file.
    void SetUp() override { ASSERT_EQ(platform::UserMimeAppsPath(), mimeApps); }
};

// Only a default verb spelled exactly "Brisklet" is turned into "open". The types cover that case,
// a verb that is "open" already, one in other letter case, and no shell key at all.
TEST_F(DefaultBrowserTest, RegistryVerbBriskletBecomesOpenOthersAreLeftAlone) {
    const QString exe = "/opt/brisklet/brisklet \"%1\"";
    // The description is the default value of the type's own key, the verb that of its shell
    // subkey. Both are filled so the test can show that only the verb is rewritten.
    for (const QString& type : platform::AssociationTypes()) {
        store.setString(Hive::ClassesRoot, type, "", type + " description");
    }
    store.setString(Hive::ClassesRoot, "htmlfile\\shell", "", "Brisklet");
    store.setString(Hive::ClassesRoot, "htmlfile\\shell\\Brisklet\\command", "", exe);
    store.setString(Hive::ClassesRoot, "http\\shell", "", "open");
    store.setString(Hive::ClassesRoot, "https\\shell", "", "brisklet");  // not exactly ours
    store.setString(Hive::ClassesRoot, "InternetShortcut\\shell", "", "Brisklet");
    // "file" has no shell key at all.

    platform::RemoveAllAssociations(store, mimeApps);

    // The empty value name reads the default value of the key.
    auto verb = [&](const QString& type) {
        return store.stringValue(Hive::ClassesRoot, type + "\\shell", "");
    };
    EXPECT_EQ(verb("htmlfile"), "open");
    EXPECT_EQ(verb("http"), "open");
    EXPECT_EQ(verb("https"), "brisklet");
    EXPECT_EQ(verb("InternetShortcut"), "open");
    // The withdrawal must not create a shell key where there was none.
    EXPECT_FALSE(store.keyExists(Hive::ClassesRoot, "file\\shell"));
    // The program's own verb stays; only the default changes.
    EXPECT_EQ(store.stringValue(Hive::ClassesRoot, "htmlfile\\shell\\Brisklet\\command", ""), exe);
    EXPECT_EQ(store.stringValue(Hive::ClassesRoot, "htmlfile", ""), "htmlfile description");
    // Nothing was ours on the desktop: the file is not created.
    EXPECT_FALSE(QFile::exists(mimeApps));
}

// A type is owned when brisklet.desktop stands first in its line under [Default Applications]. The
// recorded entry then takes exactly that place: "brisklet.desktop;epiphany.desktop;" becomes
// "firefox-esr.desktop;epiphany.desktop;", with the rest of the line kept.
TEST_F(DefaultBrowserTest, OwnedTypesGetThePreviousDefaultBackForeignTypesStay) {
    // The program's entry also stands in the groups for added and removed associations, to show
    // that those are left as they are, like the comment and the blank lines.
    const QByteArray before =
        "# kept comment\n"
        "[Added Associations]\n"
        "text/html=brisklet.desktop;firefox-esr.desktop;\n"
        "\n"
        "[Default Applications]\n"
        "text/html=brisklet.desktop;\n"
        "application/xhtml+xml=brisklet.desktop;epiphany.desktop;\n"
        "x-scheme-handler/http=brisklet.desktop;\n"
        "x-scheme-handler/https=chromium.desktop;brisklet.desktop;\n"
        "x-scheme-handler/file=brisklet.desktop;\n"
        "application/pdf=evince.desktop;\n"
        "\n"
        "[Removed Associations]\n"
        "x-scheme-handler/http=brisklet.desktop;\n";
    ASSERT_TRUE(WriteFile(mimeApps, before));
    platform::RecordPreviousDefault(store, "text/html", "firefox-esr.desktop");
    platform::RecordPreviousDefault(store, "application/xhtml+xml", "firefox-esr.desktop");
    platform::RecordPreviousDefault(store, "x-scheme-handler/http", "firefox-esr.desktop");
    // https has a record too, so its line stays because chromium.desktop stands first, not because
    // there is nothing to put back.
    platform::RecordPreviousDefault(store, "x-scheme-handler/https", "firefox-esr.desktop");
    // Nothing recorded for x-scheme-handler/file: our entry just goes.

    platform::RemoveAllAssociations(store, mimeApps);

    EXPECT_EQ(testsupport::ReadFile(mimeApps),
              "# kept comment\n"
              "[Added Associations]\n"
              "text/html=brisklet.desktop;firefox-esr.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "text/html=firefox-esr.desktop;\n"
              "application/xhtml+xml=firefox-esr.desktop;epiphany.desktop;\n"
              "x-scheme-handler/http=firefox-esr.desktop;\n"
              "x-scheme-handler/https=chromium.desktop;brisklet.desktop;\n"
              "application/pdf=evince.desktop;\n"
              "\n"
              "[Removed Associations]\n"
              "x-scheme-handler/http=brisklet.desktop;\n");

    // A second withdrawal finds nothing of ours and changes nothing.
    const QByteArray after = testsupport::ReadFile(mimeApps);
    platform::RemoveAllAssociations(store, mimeApps);
    EXPECT_EQ(testsupport::ReadFile(mimeApps), after);
}

// Works on text alone, without a file. Reading drops blanks around names and entries and skips
// empty entries; writing ends each line with LF and puts a ";" after each entry.
TEST_F(DefaultBrowserTest, MimeAppsListEditsKeepTheRest) {
    auto list = platform::MimeAppsList::fromText(
        "[Default Applications]\r\ntext/plain = gedit.desktop ; "
        ";kate.desktop\r\n\r\n[X]\r\na=b\r\n");
    EXPECT_EQ(list.defaults("text/plain"), QStringList({"gedit.desktop", "kate.desktop"}));
    EXPECT_EQ(list.defaults("TEXT/PLAIN"), QStringList({"gedit.desktop", "kate.desktop"}));
    EXPECT_TRUE(list.defaults("a").isEmpty());  // other groups are not defaults
    list.setDefaults("image/png", {"eog.desktop"});
    // An empty list removes the whole line for the type instead of leaving "text/plain=" behind.
    list.setDefaults("text/plain", {});
    // The new line goes in before the blank line that closes its group, and [X] keeps its content
    // although its line ends change from CR LF to LF.
    EXPECT_EQ(list.toText(), "[Default Applications]\nimage/png=eog.desktop;\n\n[X]\na=b\n");

    auto empty = platform::MimeAppsList::fromText("");
    // The text has no group yet, so setDefaults has to add the header as well. The entries keep
    // the order they are given in.
    empty.setDefaults("text/html", {"a.desktop", "b.desktop"});
    EXPECT_EQ(empty.toText(), "[Default Applications]\ntext/html=a.desktop;b.desktop;\n");
}

// A field code disappears together with its argument when nothing else is in it, so "%u" leaves
// none, while "--file=%f" leaves "--file=". An empty pair of quotes, in contrast, is a real, empty
// argument. An open quote gives no arguments at all, not a shortened command.
TEST(ParseDesktopExec, UndoesQuotingAndDropsFieldCodes) {
    struct Case {
        QString exec;
        QStringList args;
    };
    // Read the literals without their C++ escapes first: the one with "sspaced" is "run\sspaced"
    // in quotes, where \s is the desktop entry escape for a blank. As it stands inside the quotes,
    // the result is one argument.
    const Case cases[] = {
        {"firefox-esr %u", {"firefox-esr"}},
        {"/usr/bin/chromium --new-window %U", {"/usr/bin/chromium", "--new-window"}},
        {"\"/opt/My Browser/run\" --flag  %F", {"/opt/My Browser/run", "--flag"}},
        {"run \"a \\\"quoted\\\" word\" \"\"", {"run", "a \"quoted\" word", ""}},
        {"run --file=%f 100%%", {"run", "--file=", "100%"}},
        {"run %i %c %k x", {"run", "x"}},
        {"\"run\\sspaced\"", {"run spaced"}},
        {"run \"unterminated", {}},
        {"", {}},
        // Outside text cannot add arguments: a ';' or '$(...)' is just text.
        {"run a;b $(rm)", {"run", "a;b", "$(rm)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ParseDesktopExec(c.exec), c.args) << c.exec.toStdString();
}

// Follows the whole path from the recorded name to the desktop entry, its Exec line and a running
// process. The command is touch, so a successful start leaves a file that can be seen.
TEST_F(DefaultBrowserTest, StartsThePreviousBrowserFromItsDesktopEntry) {
    // Nothing recorded: nothing starts.
    EXPECT_FALSE(platform::PreviousDefaultBrowser(store).has_value());
    EXPECT_FALSE(platform::StartPreviousDefaultBrowser(store));

    // The blanks in the name test the quoting: if the path were split, touch would create files
    // under other names and the marker would not appear.
    const QString marker = home.path() + "/started with args";
    // The action group comes first and has an Exec line of its own. Taking that one instead of the
    // line under [Desktop Entry] would run "false" and leave no marker.
    ASSERT_TRUE(WriteFile(home.dataHome() + "/applications/oldbrowser.desktop",
                          "[Desktop Action New]\nExec=false\n\n[Desktop Entry]\nType=Application\n"
                          "Name=Old\nExec=touch \"" +
                              marker.toUtf8() + "\" %u\n"));
    // The program itself is never "the previous browser".
    platform::RecordPreviousDefault(store, "x-scheme-handler/http", "brisklet.desktop");
    platform::RecordPreviousDefault(store, "text/html", "oldbrowser.desktop");
    // The record for http names the program itself and is passed over, so the search has to go on
    // to the one for text/html.
    EXPECT_EQ(platform::PreviousDefaultBrowser(store), "oldbrowser.desktop");
    EXPECT_EQ(platform::FindDesktopEntry("oldbrowser.desktop"),
              home.dataHome() + "/applications/oldbrowser.desktop");
    // A name that climbs out of the applications folder finds no entry.
    EXPECT_TRUE(platform::FindDesktopEntry("../oldbrowser.desktop").isEmpty());

    ASSERT_TRUE(platform::StartPreviousDefaultBrowser(store));
    // The new process runs beside the test, so the file may appear only after the call has
    // returned; hence the wait instead of a single look.
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(marker); }));

    // A recorded browser that is no longer installed starts nothing.
    platform::RecordPreviousDefault(store, "text/html", "uninstalled.desktop");
    EXPECT_FALSE(platform::StartPreviousDefaultBrowser(store));
}

TEST_F(DefaultBrowserTest, SystemTasksWorkOnTheUsersOwnFiles) {
    // The real tasks use the process-wide store of this (test) home.
    platform::RegistryStore::resetInstance();
    // Fetched only after the reset, so that it is not a store left over from an earlier test. The
    // reference is valid until the next reset.
    auto& shared = platform::RegistryStore::instance();
    shared.setString(Hive::ClassesRoot, "http\\shell", "", "Brisklet");
    ASSERT_TRUE(
        WriteFile(mimeApps, "[Default Applications]\nx-scheme-handler/http=brisklet.desktop;\n"));
    // Takes neither a store nor a path and has to find both by itself, unlike the direct calls in
    // the tests above.
    SystemStartupTasks tasks;
    tasks.RemoveAllAssociations();
    EXPECT_EQ(shared.stringValue(Hive::ClassesRoot, "http\\shell", ""), "open");
    // No previous default was recorded, so the program's entry just goes and the group header is
    // left alone in the file.
    EXPECT_EQ(testsupport::ReadFile(mimeApps), "[Default Applications]\n");
    // Keeps later tests from getting a store that belongs to this home; shared must not be used
    // after this.
    platform::RegistryStore::resetInstance();
}

}  // namespace
