// The administrator's layer under every user's settings: $XDG_CONFIG_DIRS/Marrowby/brisk/ with
// "brisk.ini" (the DMS host), the hives "HKCU.json"/"HKLM.json" (default and locked values) and
// "DefData/" (default lists).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/folders.h"
#include "core/ini_document.h"
#include "core/options.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/failure_checks.h"
#include "support/test_env.h"
#include "ui/dms_host.h"

using platform::Hive;
using platform::RegistryStore;
using platform::RegValue;

namespace {

const QString kSection = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");
const QString kIeMain = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");

// An administrator's hive: every value text ("SZ"); `locked` names the locked ones.
QByteArray AdminHive(const QString& key, const QList<std::pair<QString, QString>>& values,
                     const QStringList& locked = {}) {
    QStringList entries;
    for (const auto& [name, data] : values) {
        entries << QStringLiteral(R"({"name": "%1", "type": "SZ", "data": "%2"%3})")
                       .arg(name, data,
                            locked.contains(name) ? QStringLiteral(R"(, "locked": true)")
                                                  : QString());
    }
    QString escapedKey = key;
    escapedKey.replace("\\", "\\\\");
    return QStringLiteral(R"({"keys": [{"key": "%1", "values": [%2]}]})")
        .arg(escapedKey, entries.join(", "))
        .toUtf8();
}

class SystemSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TCVOptions::SetScreenSizeProvider([] { return QSize(1600, 900); });
        // A program folder that cannot be written, as an installed one: hosts go to the
        // user's file.
        platform::SetProgramFolderForTesting(home.path() + "/missing/bin");
    }
    void TearDown() override {
        TCVOptions::SetScreenSizeProvider({});
        platform::SetProgramFolderForTesting({});
    }
    QString adminFolder() const { return current->systemConfigDir() + "/Marrowby/brisk"; }
    void writeAdmin(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(testsupport::WriteFile(adminFolder() + "/" + name, bytes));
    }
    QString registryFolder() const { return current->configHome() + "/brisklet/registry"; }
    QString userHive() const { return registryFolder() + "/HKCU.json"; }
    // The store the program makes: the user's folder over the folders of $XDG_CONFIG_DIRS.
    std::unique_ptr<RegistryStore> openStore() {
        return std::make_unique<RegistryStore>(registryFolder(),
                                               RegistryStore::SystemSettingsFolders());
    }

    testsupport::ScopedTestHome home;
    // The home the files are put in: a table's case has one of its own.
    const testsupport::ScopedTestHome* current = &home;
};

TEST_F(SystemSettingsTest, TheSystemFoldersComeFromXdgConfigDirsFirstOneFirst) {
    struct Case {
        QByteArray value;
        QStringList expected;
    };
    const Case cases[] = {
        {"", {"/etc/xdg/Marrowby/brisk"}},
        {"/a:/b/", {"/a/Marrowby/brisk", "/b/Marrowby/brisk"}},
        // Relative entries do not count.
        {"relative:/c", {"/c/Marrowby/brisk"}},
        {"relative", {"/etc/xdg/Marrowby/brisk"}},
    };
    for (const Case& c : cases) {
        qputenv("XDG_CONFIG_DIRS", c.value);
        EXPECT_EQ(RegistryStore::SystemSettingsFolders(), c.expected) << c.value.constData();
    }
}

// The DMS host: the administrator's brisk.ini under the user's own host.
TEST_F(SystemSettingsTest, TheAdministratorsHostIsEveryUsersUnlessTheUserHasOneOrItIsLocked) {
    struct Case {
        const char* name;
        QByteArray adminIni;  // empty: none
        QString userHost;     // empty: the user stored none
        QString expectedHost;
        QString hostTheUserTries;
        bool changeAccepted;
        QString hostAfterwards;
        int messages = 0;  // told to the user
    };
    // Larger than any brisk.ini is read: not used, however it begins.
    const QByteArray oversized =
        "[MAIN]\nHost=dms.dealer.example\n[Locked]\nHost=1\n" + QByteArray(2 << 20, ';');
    const Case cases[] = {
        {"admin host, no user host", "[MAIN]\nHost=dms.dealer.example\n", "", "dms.dealer.example",
         "mine.example", true, "mine.example"},
        {"admin host under a user host", "[MAIN]\nHost=dms.dealer.example\n", "own.example",
         "own.example", "mine.example", true, "mine.example"},
        {"locked admin host over a user host",
         "[MAIN]\nHost=dms.dealer.example\n[Locked]\nHost=1\n", "own.example", "dms.dealer.example",
         "mine.example", false, "dms.dealer.example"},
        {"no admin file", "", "own.example", "own.example", "mine.example", true, "mine.example"},
        {"damaged admin file", oversized, "own.example", "own.example", "mine.example", true,
         "mine.example", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedTestHome caseHome;
        current = &caseHome;
        if (!c.adminIni.isEmpty()) writeAdmin("brisk.ini", c.adminIni);
        const QString userFile = dmshost::UserFilePath();
        QByteArray userBytes;
        if (!c.userHost.isEmpty()) {
            userBytes = "[MAIN]\nHost=" + c.userHost.toUtf8() + "\n";
            ASSERT_TRUE(testsupport::WriteFile(userFile, userBytes));
        }

        testsupport::ReportedFailures reported;
        EXPECT_EQ(dmshost::ReadHost(), c.expectedHost);
        EXPECT_EQ(dmshost::WriteHost(c.hostTheUserTries), c.changeAccepted);
        EXPECT_EQ(dmshost::ReadHost(), c.hostAfterwards);
        EXPECT_EQ(reported.messages.size(), c.messages)
            << reported.messages.join('\n').toStdString();
        if (!c.changeAccepted) {
            // Refused: the user's file is exactly as it was.
            EXPECT_EQ(testsupport::ReadFile(userFile, "<missing>"), userBytes);
        }
        // The administrator's file is never written.
        if (!c.adminIni.isEmpty()) {
            EXPECT_EQ(testsupport::ReadFile(adminFolder() + "/brisk.ini"), c.adminIni);
        }
        current = &home;
    }
}

// Registry values: defaults for HKCU and HKLM, locks, and damaged administrator files.
TEST_F(SystemSettingsTest, AdministratorsHivesGiveDefaultsAndLocksUnderTheUsersValues) {
    struct Case {
        const char* name;
        QByteArray adminHKCU;   // the administrator's HKCU.json; empty: none
        QString userValue;      // the user's "StartupMode"; empty: none stored
        QString expectedValue;  // what the program reads
        bool changeAccepted;    // the user sets "StartupMode" to "Blank"
        int messages;           // told to the user
    };
    const QByteArray unlocked = AdminHive(kSection, {{"StartupMode", "Home"}});
    const QByteArray locked = AdminHive(kSection, {{"StartupMode", "Home"}}, {"StartupMode"});
    const Case cases[] = {
        {"admin default, nothing of the user's", unlocked, "", "Home", true, 0},
        {"the user's value over the admin default", unlocked, "Last", "Last", true, 0},
        {"locked admin value over the user's", locked, "Last", "Home", false, 0},
        {"locked admin value, nothing of the user's", locked, "", "Home", false, 0},
        {"damaged admin file", "{\"keys\": [ {\"key\": ", "Last", "Last", true, 1},
        {"admin file with a lock that is no yes or no",
         R"({"keys": [{"key": "K", "values": [{"name": "A", "type": "SZ", "data": "x",
            "locked": "yes"}]}]})",
         "", "Last", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedTestHome caseHome;
        current = &caseHome;
        writeAdmin("HKCU.json", c.adminHKCU);
        if (!c.userValue.isEmpty()) {
            RegistryStore own(registryFolder());
            ASSERT_TRUE(own.setString(Hive::CurrentUser, kSection, "StartupMode", c.userValue));
        }
        const QByteArray userBefore = testsupport::ReadFile(userHive(), "<missing>");

        testsupport::ReportedFailures reported;
        auto store = openStore();
        {
            TCVOptions options(store.get());
            options.ReportStoreProblems();
            EXPECT_EQ(options.GetStr(TCVStrOption::StartupMode), c.expectedValue);
            EXPECT_EQ(options.IsLocked(TCVStrOption::StartupMode), !c.changeAccepted);
            EXPECT_EQ(options.SetStr(TCVStrOption::StartupMode, "Blank"), c.changeAccepted);
            EXPECT_EQ(options.GetStr(TCVStrOption::StartupMode),
                      c.changeAccepted ? "Blank" : c.expectedValue);
            // Read again, and once more for the one-message promise.
            options.GetStr(TCVStrOption::StartupMode);
        }
        EXPECT_EQ(reported.messages.size(), c.messages)
            << reported.messages.join("\n").toStdString();
        if (c.messages) {
            EXPECT_TRUE(reported.messages.first().contains(adminFolder() + "/HKCU.json"));
        }
        if (!c.changeAccepted) {
            EXPECT_EQ(testsupport::ReadFile(userHive(), "<missing>"), userBefore);
        }
        // The damaged file is left where it is, as it is.
        EXPECT_EQ(testsupport::ReadFile(adminFolder() + "/HKCU.json"), c.adminHKCU);
        EXPECT_EQ(QDir(adminFolder()).entryList(QDir::Files), QStringList{"HKCU.json"});
        current = &home;
    }
}

TEST_F(SystemSettingsTest, LockedValuesCannotBeSetOrDeletedThroughTheStoreAndTheFileStaysAsItWas) {
    writeAdmin("HKLM.json", AdminHive(kIeMain,
                                      {{"Start Page", "http://dms.example/"},
                                       {"Search Page", "http://search.example/"}},
                                      {"Start Page"}));
    auto store = openStore();
    ASSERT_TRUE(store->setString(Hive::LocalMachine, "Software\\Other", "Kept", "1"));
    const QByteArray before =
        testsupport::ReadFile(store->hiveFilePath(Hive::LocalMachine), "<missing>");

    EXPECT_EQ(store->stringValue(Hive::LocalMachine, kIeMain, "Start Page"),
              std::optional<QString>("http://dms.example/"));
    EXPECT_TRUE(store->isLocked(Hive::LocalMachine, kIeMain, "Start Page"));
    EXPECT_FALSE(store->isLocked(Hive::LocalMachine, kIeMain, "Search Page"));
    EXPECT_FALSE(store->isLocked(Hive::CurrentUser, kIeMain, "Start Page"));
    EXPECT_FALSE(store->setString(Hive::LocalMachine, kIeMain, "Start Page", "http://x/"));
    EXPECT_FALSE(store->deleteValue(Hive::LocalMachine, kIeMain, "Start Page"));
    // One locked value refuses the whole change.
    EXPECT_FALSE(store->setValues(
        Hive::LocalMachine, kIeMain,
        {{"Other", RegValue::fromString("1")}, {"start page", RegValue::fromString("http://x/")}}));
    EXPECT_EQ(testsupport::ReadFile(store->hiveFilePath(Hive::LocalMachine), "<missing>"), before);

    // Both layers are listed together; a default the user overrides is listed once.
    ASSERT_TRUE(store->setString(Hive::LocalMachine, kIeMain, "Search Page", "http://mine/"));
    EXPECT_EQ(store->valueNames(Hive::LocalMachine, kIeMain),
              (QStringList{"Search Page", "Start Page"}));
    EXPECT_EQ(store->subKeyNames(Hive::LocalMachine, "Software"),
              (QStringList{"Microsoft", "Other"}));
    EXPECT_TRUE(store->keyExists(Hive::LocalMachine, kIeMain));
    // Deleting the user's value brings the administrator's default back.
    ASSERT_TRUE(store->deleteValue(Hive::LocalMachine, kIeMain, "Search Page"));
    EXPECT_EQ(store->stringValue(Hive::LocalMachine, kIeMain, "Search Page"),
              std::optional<QString>("http://search.example/"));
}

TEST_F(SystemSettingsTest, TheFirstSystemFolderWinsOverTheOnesAfterIt) {
    const QString second = home.path() + "/etc-second/Marrowby/brisk";
    qputenv("XDG_CONFIG_DIRS",
            (home.systemConfigDir() + ":" + home.path() + "/etc-second").toUtf8());
    writeAdmin("HKCU.json", AdminHive(kSection, {{"StartupMode", "Home"}}));
    ASSERT_TRUE(testsupport::WriteFile(
        second + "/HKCU.json",
        AdminHive(kSection, {{"StartupMode", "Blank"}, {"TabColorScheme", "gray"}},
                  {"StartupMode"})));
    auto store = openStore();
    // The first folder gives the value without a lock; the second still gives what the
    // first does not mention.
    EXPECT_EQ(store->stringValue(Hive::CurrentUser, kSection, "StartupMode"),
              std::optional<QString>("Home"));
    EXPECT_FALSE(store->isLocked(Hive::CurrentUser, kSection, "StartupMode"));
    EXPECT_EQ(store->stringValue(Hive::CurrentUser, kSection, "TabColorScheme"),
              std::optional<QString>("gray"));
}

TEST_F(SystemSettingsTest, LockedSettingsWrittenAtExitAreLeftOutWithoutABox) {
    writeAdmin("HKCU.json", AdminHive(kSection, {{"Maximized", "1"}}, {"Maximized"}));
    testsupport::ReportedFailures reported;
    auto store = openStore();
    {
        TCVOptions options(store.get());
        TCVOptions::TChangeBatch batch(options);
        EXPECT_FALSE(options.SetBool(TCVBoolOption::Maximized, false));
        EXPECT_TRUE(options.SetInt(TCVIntOption::Height, 700));
    }
    EXPECT_TRUE(reported.messages.isEmpty()) << reported.messages.join("\n").toStdString();
    RegistryStore own(registryFolder());
    EXPECT_EQ(own.stringValue(Hive::CurrentUser, kSection, "Height"),
              std::optional<QString>("700"));
    EXPECT_FALSE(own.valueExists(Hive::CurrentUser, kSection, "Maximized"));
}

TEST_F(SystemSettingsTest, TheAdministratorsDefaultListsComeBeforeTheProgramsOwn) {
    const QString program = home.path() + "/program";
    platform::SetProgramFolderForTesting(program);
    ASSERT_TRUE(testsupport::WriteFile(program + "/DefData/search.dat", "Program=http://p/\r\n"));
    ASSERT_TRUE(testsupport::WriteFile(program + "/DefData/aliases.dat", "p=http://p/\r\n"));
    writeAdmin("DefData/search.dat", "Dealer=http://search.dealer.example/?q=%s\r\n");

    auto store = openStore();
    TCVOptions options(store.get());
    EXPECT_EQ(options.LoadSearchEngines(),
              QStringList{"Dealer=http://search.dealer.example/?q=%s"});
    // Lists the administrator does not give come from the program.
    EXPECT_EQ(options.LoadAliases(), QStringList{"p=http://p/"});
    // The user's copy starts as the administrator's and is the user's from then on.
    EXPECT_EQ(testsupport::ReadFile(GetDataFolder(&options) + "search.dat"),
              "Dealer=http://search.dealer.example/?q=%s\r\n");
}

}  // namespace
