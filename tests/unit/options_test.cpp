/*
 * Exercises TCVOptions against a registry store kept in a test home, comparing what the getters
 * return with what lies in the store and in the list files. Test bodies plant values straight in
 * the store or files in the data and DefData folders, then load them through the options object.
 * Some loads leave a file in the data folder, which then goes before the other sources, so within
 * a test the order of steps matters. The last two tests make files and folders unusable and check
 * the failures reported.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "core/folders.h"
#include "core/options.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/failure_checks.h"
#include "support/test_env.h"

using platform::Hive;
using platform::RegValue;

using testsupport::FileLook;
using testsupport::LookAt;
using testsupport::ReportedFailures;

namespace {

const QString kSection = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

class OptionsTest : public ::testing::Test {
protected:
    // The screen size and program folder must be set before a test body constructs its TCVOptions.
    // DefData is made here because tests write default lists into it without creating the folder.
    void SetUp() override {
        TCVOptions::SetScreenSizeProvider([] { return QSize(1600, 900); });
        platform::SetProgramFolderForTesting(home.path() + "/program");
        QDir().mkpath(home.path() + "/program/DefData");
    }
    // Both overrides live outside the fixture, so without this a later test in the same process
    // would still get this screen size and the path of a home that is gone.
    void TearDown() override {
        TCVOptions::SetScreenSizeProvider({});
        platform::SetProgramFolderForTesting({});
    }
    void store(const QString& name, const QString& text) {
        registry.setString(Hive::CurrentUser, kSection, name, text);
    }
    QString stored(const QString& name) {
        return registry.stringValue(Hive::CurrentUser, kSection, name).value_or("<missing>");
    }
    // ASSERT_TRUE returns only from this helper: after a failed write the test counts as failed,
    // but its body carries on.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(testsupport::WriteFile(path, bytes));
    }
    static QByteArray readFile(const QString& path) {
        return testsupport::ReadFile(path, "<missing>");
    }
    QString defData(const QString& name) { return home.path() + "/program/DefData/" + name; }

    // Must stay above registry, whose initialiser calls home.configHome(). Members are built in
    // declaration order and destroyed in reverse, so the store also goes before its home does.
    testsupport::ScopedTestHome home;
    platform::RegistryStore registry{home.configHome() + "/brisklet/registry"};
};

// The section's absence is checked before and after the getters run: a default must be answered
// without being written. Only the setter at the end brings the section into being.
TEST_F(OptionsTest, FreshStoreReadsDefaultsAndCreatesOnlyTheRootKey) {
    TCVOptions options(&registry);
    EXPECT_TRUE(registry.keyExists(Hive::CurrentUser, "Software\\Marrowby\\brisk"));
    EXPECT_FALSE(registry.keyExists(Hive::CurrentUser, kSection));

    EXPECT_TRUE(options.GetBool(TCVBoolOption::AddCorvaneUA));
    EXPECT_FALSE(options.GetBool(TCVBoolOption::AddressNewWin));
    EXPECT_TRUE(options.GetBool(TCVBoolOption::ViewToolbar));
    EXPECT_EQ(options.GetInt(TCVIntOption::FavoritesHeight), 400);
    EXPECT_EQ(options.GetInt(TCVIntOption::LimitTitleLength), 35);
    EXPECT_EQ(options.GetInt(TCVIntOption::VersionCheck), 1);
    // 11184810 is 0xAAAAAA: 170 in each of the three bytes.
    EXPECT_EQ(options.GetInt(TCVIntOption::InactiveTabColor), 11184810);
    // A first run fills the work area but for a 40-pixel margin.
    EXPECT_EQ(options.GetInt(TCVIntOption::Height), 860);
    // Derived from the 1600 by 900 screen given in SetUp: 900 - 40 = 860 for the height, 1600 - 40
    // = 1560 here.
    EXPECT_EQ(options.GetInt(TCVIntOption::Width), 1560);
    EXPECT_EQ(options.GetStr(TCVStrOption::CtrlPre), "http://www.");
    EXPECT_EQ(options.GetStr(TCVStrOption::StartupMode), "Last");
    EXPECT_EQ(options.GetStr(TCVStrOption::TabColorScheme), "custom");
    EXPECT_EQ(options.GetAutoCompleteStyle(), 2);
    EXPECT_FALSE(registry.keyExists(Hive::CurrentUser, kSection));

    options.SetBool(TCVBoolOption::Maximized, true);
    EXPECT_EQ(stored("Maximized"), "1");
}

// A text counts only if all of it is a decimal number that fits 32 bits; a bool is then true for
// anything but zero. Otherwise the option's own default applies, which is why each text is read
// through one bool that defaults to true and one that defaults to false: "yes" gives true and
// false, "5" gives true for both.
TEST_F(OptionsTest, StoredTextIsConvertedOrFallsBackToTheDefault) {
    TCVOptions options(&registry);
    struct Case {
        const char* text;
        bool boolValue;  // read as ConfirmShutdown (default true) / AddressNewWin (default false)
        bool boolValueDefaultFalse;
        qint32 intValue;  // read as Left (default 10)
    };
    // A leading plus is taken, a leading space is not. -2147483648 is the lowest qint32 and is
    // kept, while 2147483648 is one past the highest and gives the default 10. The lowest value is
    // spelled as a subtraction because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"0", false, false, 0},
        {"1", true, true, 1},
        {"5", true, true, 5},
        {"-1", true, true, -1},
        {"2", true, true, 2},
        {"yes", true, false, 10},
        {"", true, false, 10},
        {"12x", true, false, 10},
        {" 3", true, false, 10},
        {"-2147483648", true, true, -2147483647 - 1},
        {"2147483648", true, false, 10},
        {"+7", true, true, 7},
    };
    for (const Case& c : cases) {
        store("ConfirmShutdown", c.text);
        store("AddressNewWin", c.text);
        store("Left", c.text);
        EXPECT_EQ(options.GetBool(TCVBoolOption::ConfirmShutdown), c.boolValue) << c.text;
        EXPECT_EQ(options.GetBool(TCVBoolOption::AddressNewWin), c.boolValueDefaultFalse) << c.text;
        EXPECT_EQ(options.GetInt(TCVIntOption::Left), c.intValue) << c.text;
    }
}

TEST_F(OptionsTest, ValuesOfAnotherTypeReadAsTheDefault) {
    TCVOptions options(&registry);
    registry.setValue(Hive::CurrentUser, kSection, "Left", RegValue::fromDWord(99));
    registry.setValue(Hive::CurrentUser, kSection, "CtrlPost", RegValue::fromBinary("x"));
    EXPECT_EQ(options.GetInt(TCVIntOption::Left), 10);
    EXPECT_EQ(options.GetStr(TCVStrOption::CtrlPost), ".com");
}

TEST_F(OptionsTest, SpecialCasesOfTheIntegerTable) {
    TCVOptions options(&registry);
    // Only 20 to 100 is accepted, both ends included. Anything outside gives 20 and not the nearer
    // end, so "101" reads as 20 rather than 100.
    const std::pair<const char*, qint32> gestures[] = {
        {"10", 20}, {"19", 20}, {"20", 20}, {"55", 55}, {"100", 100}, {"101", 20}, {"150", 20}};
    for (const auto& [text, expected] : gestures) {
        store("GesturePixels", text);
        EXPECT_EQ(options.GetInt(TCVIntOption::GesturePixels), expected) << text;
    }
    // The limit here works on writing: 7 is stored as "2" and -3 as "0", the nearer end of 0 to 2.
    const std::pair<qint32, const char*> actions[] = {{7, "2"}, {2, "2"}, {1, "1"}, {-3, "0"}};
    for (const auto& [value, expected] : actions) {
        options.SetInt(TCVIntOption::NewAction, value);
        EXPECT_EQ(stored("NewAction"), expected) << value;
    }
    options.SetInt(TCVIntOption::Top, -120);
    EXPECT_EQ(stored("Top"), "-120");
    store("Height", "700");
    EXPECT_EQ(options.GetInt(TCVIntOption::Height), 700);
}

TEST_F(OptionsTest, AutoCompleteStyleByName) {
    TCVOptions options(&registry);
    // Names are matched with their exact case, so "ie5" is as unknown as "IE6" and both give 0.
    const std::pair<const char*, int> reads[] = {
        {"IE4", 1}, {"IE5", 2}, {"ie5", 0}, {"none", 0}, {"IE6", 0}};
    for (const auto& [text, expected] : reads) {
        store("AutoCompleteStyle", text);
        EXPECT_EQ(options.GetAutoCompleteStyle(), expected) << text;
    }
    const std::pair<int, const char*> writes[] = {{1, "IE4"}, {2, "IE5"}, {0, "none"}, {5, "none"}};
    for (const auto& [style, expected] : writes) {
        options.SetAutoCompleteStyle(style);
        EXPECT_EQ(stored("AutoCompleteStyle"), expected) << style;
    }
}

// The ids come back sorted by name: {B-2} is created first but listed second.
TEST_F(OptionsTest, HelperObjectIdsAreTheSubkeysOfTheOlderProductsKey) {
    TCVOptions options(&registry);
    const QString key = "Software\\Penhallow\\Corvane\\CurrentVersion\\Browser Helper Objects";
    EXPECT_TRUE(options.GetHelperObjectIds().isEmpty());
    EXPECT_FALSE(registry.keyExists(Hive::CurrentUser, key));  // not created by the look-up
    registry.createKey(Hive::CurrentUser, key + "\\{B-2}");
    registry.createKey(Hive::CurrentUser, key + "\\{A-1}");
    EXPECT_EQ(options.GetHelperObjectIds(), QStringList({"{A-1}", "{B-2}"}));
}

TEST_F(OptionsTest, ListFilesAreReadWhateverTheirLineEnds) {
    const QString path = home.path() + "/list.dat";
    // CR LF, a lone LF and a lone CR each end one line, and an end after the last line adds no
    // empty entry: "\r\n" is one empty line, while an empty file has none. Bytes that are not
    // valid UTF-8 are taken as Windows-1252, so E9 alone and the pair C3 A9 both give é.
    const std::pair<QByteArray, QStringList> cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then CR is two line ends
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"last", {"last"}},
        {" spaced = x \n", {" spaced = x "}},
        {"a\nb\0c\nd", {"a", "b"}},                                 // a NUL ends the text
        {"caf\xe9\n", {QString::fromUtf8("caf\xc3\xa9")}},          // Windows-1252
        {"caf\xc3\xa9\n", {QString::fromUtf8("caf\xc3\xa9")}},      // UTF-8
        {"\x80 sign\n", {QString::fromUtf8("\xe2\x82\xac sign")}},  // Windows-1252 euro
    };
    for (const auto& [bytes, expected] : cases) {
        writeFile(path, bytes);
        bool exists = false;
        EXPECT_EQ(TCVOptions::ReadListFile(path, &exists), expected) << bytes.toStdString();
        EXPECT_TRUE(exists);
    }
    bool exists = true;
    EXPECT_TRUE(TCVOptions::ReadListFile(home.path() + "/none.dat", &exists).isEmpty());
    EXPECT_FALSE(exists);
}

TEST_F(OptionsTest, SaveListFileWritesCrLfLinesAndReplacesTheWholeFile) {
    TCVOptions options(&registry);
    const QString path = home.path() + "/saved.dat";
    // Longer than what replaces it, so any bytes left over from the old file would show in the
    // comparison.
    writeFile(path, "old content that is longer than the new one\r\n");
    ASSERT_TRUE(options.SaveListFile(path, {"a", "", "b=c"}));
    EXPECT_EQ(readFile(path), QByteArray("a\r\n\r\nb=c\r\n"));
    ASSERT_TRUE(options.SaveListFile(path, {}));
    EXPECT_EQ(readFile(path), QByteArray(""));
    // A file that cannot be written is reported, not silently lost.
    writeFile(home.path() + "/plainfile", "x");
    // plainfile is a regular file, so no path below it can be created, whatever the user's
    // permissions, root included.
    EXPECT_FALSE(options.SaveListFile(home.path() + "/plainfile/sub.dat", {"a"}));
}

TEST_F(OptionsTest, MigratedListComesFromDataFolderThenRegistryThenDefaults) {
    TCVOptions options(&registry);
    // The name is appended directly, so GetDataFolder has to return a path that ends in a
    // separator.
    const QString dataFile = GetDataFolder(&options) + "search.dat";
    const QString legacy = kSection + "\\Search Engines";

    // Nothing anywhere: an empty file is created so the next load takes the data folder.
    EXPECT_TRUE(options.LoadSearchEngines().isEmpty());
    EXPECT_EQ(readFile(dataFile), QByteArray(""));

    // With the data file gone, the older registry list is used (values with data only).
    QFile::remove(dataFile);
    // Values come back in the order they were stored, not sorted by name, so Zeta stays ahead of
    // Alpha.
    registry.setString(Hive::CurrentUser, legacy, "Zeta", "http://z/");
    registry.setString(Hive::CurrentUser, legacy, "Empty", "");
    registry.setString(Hive::CurrentUser, legacy, "Alpha", "http://a/?q=1");
    writeFile(defData("search.dat"), "Default=http://d/\r\n");
    // The DefData file is already there as well, which proves that the registry list goes before
    // the defaults.
    EXPECT_EQ(options.LoadSearchEngines(), QStringList({"Zeta=http://z/", "Alpha=http://a/?q=1"}));
    EXPECT_EQ(readFile(dataFile), QByteArray("Zeta=http://z/\r\nAlpha=http://a/?q=1\r\n"));
    EXPECT_TRUE(registry.keyExists(Hive::CurrentUser, legacy));  // left in place

    // The data file wins from now on, even when the registry changes.
    registry.setString(Hive::CurrentUser, legacy, "New", "http://n/");
    EXPECT_EQ(options.LoadSearchEngines().size(), 2);

    // Without a registry list the defaults are copied.
    QFile::remove(dataFile);
    registry.deleteKey(Hive::CurrentUser, legacy);
    EXPECT_EQ(options.LoadSearchEngines(), QStringList({"Default=http://d/"}));
    EXPECT_EQ(readFile(dataFile), QByteArray("Default=http://d/\r\n"));
}

// Unlike the migrated lists, this kind is read from DefData again on each load until something is
// saved, so changed defaults still reach a user who never edited the list.
TEST_F(OptionsTest, DataListsComeFromDefaultsEveryTimeWithoutACopy) {
    TCVOptions options(&registry);
    writeFile(defData("addrtool.dat"), "Tool={url}\n");
    EXPECT_EQ(options.LoadAddressTools(), QStringList({"Tool={url}"}));
    EXPECT_FALSE(QFile::exists(GetDataFolder(&options) + "addrtool.dat"));
    ASSERT_TRUE(options.SaveAddressTools({"Mine={domain}"}));
    EXPECT_EQ(options.LoadAddressTools(), QStringList({"Mine={domain}"}));
    EXPECT_TRUE(options.LoadGoodTerms().isEmpty());
}

TEST_F(OptionsTest, PopupListMigratesAddressPartsAndDeletesTheOlderKey) {
    TCVOptions options(&registry);
    const QString legacy = kSection + "\\PopupKeeper";
    registry.setString(Hive::CurrentUser, legacy, "1", "Ads=http://ads.example/x");
    registry.setString(Hive::CurrentUser, legacy, "2", "title=https://b.example/");
    registry.setString(Hive::CurrentUser, legacy, "3", "plain.example");
    registry.setString(Hive::CurrentUser, legacy, "4", "dup=http://ADS.example/x");
    registry.setString(Hive::CurrentUser, legacy, "5", "");
    // Reading the section leaves the key alone; the load that follows still finds it, and only
    // that load deletes it.
    EXPECT_EQ(options.ReadLegacyListSection("PopupKeeper"),
              QStringList({"http://ads.example/x", "https://b.example/", "plain.example"}));

    const QStringList loaded = options.LoadPopupList();
    EXPECT_EQ(loaded, QStringList({"http://ads.example/x", "https://b.example/", "plain.example"}));
    EXPECT_FALSE(registry.keyExists(Hive::CurrentUser, legacy));
    EXPECT_EQ(readFile(GetDataFolder(&options) + "popup.dat"),
              QByteArray("http://ads.example/x\r\nhttps://b.example/\r\nplain.example\r\n"));

    // A stale older key is removed even when the file already exists.
    registry.setString(Hive::CurrentUser, legacy, "1", "x=http://late/");
    EXPECT_EQ(options.LoadPopupList(), loaded);
    EXPECT_FALSE(registry.keyExists(Hive::CurrentUser, legacy));
}

TEST_F(OptionsTest, LegacySectionsOtherThanPopupsAreNameValueLines) {
    TCVOptions options(&registry);
    const QString legacy = kSection + "\\Aliases";
    registry.setString(Hive::CurrentUser, legacy, "g", "http://g/");
    // Only the first "=" separates name from value, so "w=a=b" stands for the value "a=b".
    registry.setString(Hive::CurrentUser, legacy, "w", "a=b");
    EXPECT_EQ(options.ReadLegacyListSection("Aliases"), QStringList({"g=http://g/", "w=a=b"}));
    EXPECT_TRUE(options.ReadLegacyListSection("Missing").isEmpty());
    // The search bar list is read from the registry but never copied to the data folder.
    registry.setString(Hive::CurrentUser, kSection + "\\Search Bar", "S", "http://s/");
    EXPECT_EQ(options.LoadSearchBar(), QStringList({"S=http://s/"}));
    EXPECT_FALSE(QFile::exists(GetDataFolder(&options) + "cbsearch.dat"));
}

// A permission the user lacks binds everyone but root; a folder in a file's place binds all.
bool PermissionsBind() {
    return ::geteuid() != 0;
}

// Every loader has something it could wrongly fall back to: a DefData file, and for search.dat and
// popup.dat an older registry list as well. Treating an unreadable file as a missing one would put
// those in place of the user's own lines, so the load must return nothing, clear ok and report
// once.
TEST_F(OptionsTest, AListFileThatCannotBeReadIsReportedAndLeftAsItIs) {
    TCVOptions options(&registry);
    ReportedFailures reports;
    registry.setString(Hive::CurrentUser, kSection + "\\Search Engines", "Old", "http://old/");
    const QString legacyPopups = kSection + "\\PopupKeeper";
    registry.setString(Hive::CurrentUser, legacyPopups, "1", "x=http://old.example/");

    struct Loader {
        const char* file;
        std::function<QStringList(bool*)> load;
    };
    const Loader loaders[] = {
        {"search.dat",
         [&](bool* ok) { return options.LoadMigratedList("search.dat", "Search Engines", ok); }},
        {"addrtool.dat", [&](bool* ok) { return options.LoadDataList("addrtool.dat", ok); }},
        {"popup.dat", [&](bool* ok) { return options.LoadPopupList(ok); }},
    };
    const QByteArray mine = "mine=http://m/\r\n";
    for (const Loader& loader : loaders) {
        for (const bool folder : {true, false}) {
            if (!folder && !PermissionsBind()) continue;
            SCOPED_TRACE(std::string(loader.file) + (folder ? " (a folder)" : " (no permission)"));
            writeFile(defData(loader.file), "Default=http://d/\r\n");
            const QString path = GetDataFolder(&options) + loader.file;
            QDir(path).removeRecursively();
            QFile::remove(path);
            if (folder) {
                ASSERT_TRUE(QDir().mkpath(path + "/inside"));
            } else {
                writeFile(path, mine);
                ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
            }
            // Taken while the bytes cannot be read. The content itself is compared only after the
            // permissions have been given back.
            const FileLook before = LookAt(path);

            reports.messages.clear();
            bool ok = true;
            EXPECT_TRUE(loader.load(&ok).isEmpty());
            EXPECT_FALSE(ok);
            ASSERT_EQ(reports.messages.size(), 1) << reports.messages.join('\n').toStdString();
            EXPECT_TRUE(reports.messages[0].contains("could not be read"))
                << reports.messages[0].toStdString();
            EXPECT_TRUE(reports.messages[0].contains(path)) << reports.messages[0].toStdString();

            // Neither the defaults nor the older list took its place.
            EXPECT_EQ(LookAt(path), before);
            if (folder) {
                EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
            } else {
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                EXPECT_EQ(readFile(path), mine);
            }
        }
    }
    // The older popup list is kept while the file cannot be read.
    EXPECT_TRUE(registry.keyExists(Hive::CurrentUser, legacyPopups));

    // Read and missing files are told apart from unreadable ones.
    TListFileState state = TListFileState::Unreadable;
    writeFile(home.path() + "/fine.dat", "a\r\n");
    EXPECT_EQ(TCVOptions::ReadListFile(home.path() + "/fine.dat", &state), QStringList{"a"});
    EXPECT_EQ(state, TListFileState::Read);
    EXPECT_TRUE(TCVOptions::ReadListFile(home.path() + "/none.dat", &state).isEmpty());
    EXPECT_EQ(state, TListFileState::Missing);
}

// Each of the five setters has to return false and report once on its own, naming the hive file
// that could not be written.
TEST_F(OptionsTest, ASettingThatCannotBeWrittenIsReportedToItsCaller) {
    ReportedFailures reports;
    struct Way {
        const char* how;
        bool needsPermissions;
        std::function<bool(const QString& folder)> block;
    };
    const Way ways[] = {
        {"a read-only settings folder", true,
         [](const QString& folder) {
             return QDir().mkpath(folder) &&
                    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         }},
        {"a folder where the settings file goes", false,
         [](const QString& folder) { return QDir().mkpath(folder + "/HKCU.json/inside"); }},
    };
    int n = 0;
    for (const Way& way : ways) {
        if (way.needsPermissions && !PermissionsBind()) continue;
        SCOPED_TRACE(way.how);
        const QString folder = home.path() + QString("/blocked-%1").arg(++n);
        ASSERT_TRUE(way.block(folder));
        platform::RegistryStore blocked(folder);
        TCVOptions options(&blocked);
        reports.messages.clear();

        EXPECT_FALSE(options.SetBool(TCVBoolOption::Maximized, true));
        EXPECT_FALSE(options.SetInt(TCVIntOption::Left, 200));
        EXPECT_FALSE(options.SetStr(TCVStrOption::StartupMode, "Home"));
        EXPECT_FALSE(options.WriteStrValue("Other", "x"));
        EXPECT_FALSE(options.SetAutoCompleteStyle(1));
        ASSERT_EQ(reports.messages.size(), 5);
        for (const QString& message : reports.messages) {
            EXPECT_TRUE(message.contains("could not be saved")) << message.toStdString();
            EXPECT_TRUE(message.contains(blocked.hiveFilePath(Hive::CurrentUser)))
                << message.toStdString();
        }
        // Nothing pretends to have been stored.
        EXPECT_FALSE(options.GetBool(TCVBoolOption::Maximized));
        // Left reads as its default 10 and not the refused 200, so the failed value was not kept
        // in memory either.
        EXPECT_EQ(options.GetInt(TCVIntOption::Left), 10);
        // Without write permission nothing could be deleted from the folder when the test home is
        // cleared away.
        QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A store that can write reports nothing.
    reports.messages.clear();
    TCVOptions options(&registry);
    EXPECT_TRUE(options.SetBool(TCVBoolOption::Maximized, true));
    EXPECT_TRUE(reports.messages.isEmpty());
}

}  // namespace
