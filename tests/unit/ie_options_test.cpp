/*
 * Checks that TIEOptions keeps its on/off switches as text in the per-user hive, that
 * EngineSettings tells its receivers of changes, and that user agent tokens are value names in the
 * machine hive. The fixture gives a test its own home and store instance, so nothing stored by one
 * test shows in another. Tests go in by one side and look from the other: values stored raw are
 * read through the options, or set through the options and read raw. The watching tests call
 * WatchStore before the change and count signals with a spy.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <optional>

#include <sys/stat.h>

#include "browser/ie_options.h"
#include "browser/user_agent.h"
#include "platform/engine/engine_settings.h"
#include "platform/registry/registry_store.h"
#include "support/test_env.h"

// Readable failure messages for Qt strings.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using platform::Hive;
using platform::RegistryStore;
using platform::RegValue;

namespace {

const QString kMain = QStringLiteral("Software\\Microsoft\\Internet Explorer\\main");
const QString kPostPlatform = QStringLiteral(
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post Platform");

// Each test on a fresh home with the program's store in it.
class EngineOptionsTest : public ::testing::Test {
protected:
    // The store instance is shared by the whole process, so one left from an earlier test would
    // still belong to that test's home.
    void SetUp() override { RegistryStore::resetInstance(); }
    void TearDown() override { RegistryStore::resetInstance(); }
    RegistryStore& Store() { return RegistryStore::instance(); }
    // Reads the raw text past TIEOptions, so a test can tell "Yes" from "yes".
    std::optional<QString> Stored(const char* name) {
        return Store().stringValue(Hive::CurrentUser, kMain, QString::fromLatin1(name));
    }

    // Built before SetUp and destroyed after TearDown, so the home is there for the whole life of
    // the store.
    testsupport::ScopedTestHome home_;
};

// Member pointers let one loop run the same checks on each switch, as in (options.*s.get)().
struct Switch {
    const char* name;
    bool defaultOn;
    bool (TIEOptions::*get)() const;
    void (TIEOptions::*set)(bool);
};

// One switch defaults to off, so a reader that took every missing value as on would fail.
const Switch kSwitches[] = {
    {"Display Inline Images", true, &TIEOptions::GetImages, &TIEOptions::SetImages},
    {"Display Inline Videos", true, &TIEOptions::GetVideos, &TIEOptions::SetVideos},
    {"Play_Background_Sounds", true, &TIEOptions::GetSounds, &TIEOptions::SetSounds},
    {"Play_Animations", true, &TIEOptions::GetAnimations, &TIEOptions::SetAnimations},
    {"Disable Script Debugger", false, &TIEOptions::GetScriptDebuggerDisabled,
     &TIEOptions::SetScriptDebuggerDisabled},
};

TEST_F(EngineOptionsTest, MissingValuesReadAsTheirDefaultsAndReadingStoresNothing) {
    const TIEOptions options;
    for (const Switch& s : kSwitches) EXPECT_EQ((options.*s.get)(), s.defaultOn) << s.name;
    // No hive file means that no getter wrote its default back.
    EXPECT_FALSE(QFileInfo::exists(Store().hiveFilePath(Hive::CurrentUser)));
}

TEST_F(EngineOptionsTest, OnlyTheExactTextYesCountsAsOn) {
    struct Case {
        RegValue stored;
        std::optional<bool> on;  // nullopt: the default
    };
    const Case cases[] = {
        {RegValue::fromString("yes"), true},
        {RegValue::fromString("Yes"), false},
        {RegValue::fromString("YES"), false},
        {RegValue::fromString(" yes"), false},
        {RegValue::fromString("no"), false},
        {RegValue::fromString(""), false},
        {RegValue::fromString("1"), false},
        {RegValue::fromExpandString("yes"), true},
        // Not a string at all: as if it were missing.
        {RegValue::fromDWord(1), std::nullopt},
        {RegValue::fromBinary("yes"), std::nullopt},
    };
    for (const Switch& s : kSwitches) {
        for (const Case& c : cases) {
            ASSERT_TRUE(Store().setValue(Hive::CurrentUser, kMain, s.name, c.stored));
            // A DWORD of 1 expects the default: true for Play_Animations but false for Disable
            // Script Debugger, so the number is not read as on.
            EXPECT_EQ((TIEOptions().*s.get)(), c.on.value_or(s.defaultOn))
                << s.name << " = " << c.stored.text.toStdString();
        }
    }
}

TEST_F(EngineOptionsTest, WritersStoreLowerCaseYesOrNoOverWhateverWasThere) {
    for (const Switch& s : kSwitches) {
        // "Yes" reads as off, so turning the switch on must replace the text; a writer that
        // compared without regard to case would leave it.
        ASSERT_TRUE(Store().setString(Hive::CurrentUser, kMain, s.name, "Yes"));
        TIEOptions options;
        EXPECT_FALSE((options.*s.get)()) << s.name;
        (options.*s.set)(true);
        EXPECT_EQ(Stored(s.name), "yes") << s.name;
        EXPECT_TRUE((options.*s.get)()) << s.name;
        (options.*s.set)(false);
        EXPECT_EQ(Stored(s.name), "no") << s.name;
        EXPECT_FALSE((options.*s.get)()) << s.name;
    }
}

TEST_F(EngineOptionsTest, WritingTheStoredValueAgainLeavesTheFileAlone) {
    TIEOptions options;
    // Images are on by default, so this is a real change and creates the hive file that stat
    // needs.
    options.SetImages(false);
    // Every write puts a new file in place, so the same file means no write.
    const QByteArray hive = QFile::encodeName(Store().hiveFilePath(Hive::CurrentUser));
    struct stat before {};
    ASSERT_EQ(::stat(hive.constData(), &before), 0);
    options.SetImages(false);
    struct stat after {};
    ASSERT_EQ(::stat(hive.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Stored("Display Inline Images"), "no");
    // A real change must give another inode, or the equality above would prove nothing.
    options.SetImages(true);
    ASSERT_EQ(::stat(hive.constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(EngineOptionsTest, AnnouncingReachesEveryReceiverBeforeItReturns) {
    QStringList heard;
    // The receiver is the connection's context and is declared after heard, so it is destroyed
    // first and the lambda cannot write to a dead list.
    QObject receiver;
    QObject::connect(&platform::EngineSettings::instance(),
                     &platform::EngineSettings::settingsChanged, &receiver,
                     [&heard](const QString& section) { heard << section; });
    // No event loop runs between the announcement and the check, so a queued delivery would leave
    // heard empty.
    TIEOptions().AnnounceEngineSettings();
    EXPECT_EQ(heard, QStringList{"Software\\Microsoft\\Internet Explorer"});
}

// Another instance of the program stores a switch: this one hears of it through the store, once,
// and an unrelated change of the same hive says nothing.
TEST_F(EngineOptionsTest, ChangesOtherInstancesStoreAreHeardThroughTheStore) {
    platform::EngineSettings& settings = platform::EngineSettings::instance();
    settings.WatchStore();
    QSignalSpy spy(&settings, &platform::EngineSettings::settingsChanged);

    const auto writeElsewhere = [this](const QString& name, const QString& text) {
        QProcess writer;
        writer.start(testsupport::programDir() + "/engine_switch_writer",
                     {Store().folder(), name, text});
        return writer.waitForFinished(20000) && writer.exitStatus() == QProcess::NormalExit &&
               writer.exitCode() == 0;
    };
    // The store's folder does not exist yet: its appearing counts too.
    ASSERT_FALSE(QFileInfo::exists(Store().folder()));
    ASSERT_TRUE(writeElsewhere("Display Inline Images", "no"));
    // The wait succeeds only for a signal sent while it runs, so the notice must come out of the
    // event loop after the writer has ended.
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Software\\Microsoft\\Internet Explorer");
    EXPECT_FALSE(TIEOptions().GetImages());

    // Another program's setting in the same hive.
    ASSERT_TRUE(Store().setString(Hive::CurrentUser, "Software\\Other", "Name", "x"));
    EXPECT_FALSE(spy.wait(700));

    ASSERT_TRUE(writeElsewhere("Play_Background_Sounds", "no"));
    ASSERT_TRUE(spy.wait(10000));
    // The spy counts from its start: one notice for each writer and none for the change under
    // Software\Other.
    EXPECT_EQ(spy.size(), 2);
    EXPECT_FALSE(TIEOptions().GetSounds());
}

TEST_F(EngineOptionsTest, ThisInstancesOwnAnnouncedChangeIsHeardOnce) {
    platform::EngineSettings& settings = platform::EngineSettings::instance();
    ASSERT_TRUE(Store().createKey(Hive::CurrentUser, "Software"));
    settings.WatchStore();
    QSignalSpy spy(&settings, &platform::EngineSettings::settingsChanged);
    TIEOptions options;
    options.SetVideos(false);
    options.AnnounceEngineSettings();
    // SetVideos stores and AnnounceEngineSettings sends the signal at once, so the count is
    // already 1 before an event loop has run.
    EXPECT_EQ(spy.size(), 1);
    // The store's own notice of the write follows; it is no news.
    EXPECT_FALSE(spy.wait(700));
}

// --- User agent ---------------------------------------------------------------------------------

TEST_F(EngineOptionsTest, ClearUserAgentTokensDeletesOnlyTheProgramsTokens) {
    // The match is by leading text and minds case: Brisklet, Brisklet 2.5 and BriskletLong go,
    // while brisklet 3, MyBrisklet and the shorter Brisk stay. Six of the fifteen names are
    // deleted, and the other nine keep their order.
    const QStringList stored = {
        "SV1",          "Brisklet",     "Brisk",        "Brisklet 2.5", "AmbixBrowse 1.0",
        "AmbixBrowse",  "Ambix",        ".NET CLR 2.0", "brisklet 3",   "MyBrisklet",
        "AmbixBrowser", "BriskletLong", "Bri",          "InfoPath.1",   "AMBIXBROWSE x",
    };
    for (const QString& name : stored)
        ASSERT_TRUE(Store().setString(Hive::LocalMachine, kPostPlatform, name, ""));
    ClearUserAgentTokens();
    EXPECT_EQ(Store().valueNames(Hive::LocalMachine, kPostPlatform),
              (QStringList{"SV1", "Brisk", "Ambix", ".NET CLR 2.0", "brisklet 3", "MyBrisklet",
                           "Bri", "InfoPath.1", "AMBIXBROWSE x"}));
}

TEST_F(EngineOptionsTest, ClearUserAgentTokensCreatesAMissingKey) {
    ASSERT_FALSE(Store().keyExists(Hive::LocalMachine, kPostPlatform));
    ClearUserAgentTokens();
    EXPECT_TRUE(Store().keyExists(Hive::LocalMachine, kPostPlatform));
    EXPECT_TRUE(Store().valueNames(Hive::LocalMachine, kPostPlatform).isEmpty());
}

TEST_F(EngineOptionsTest, ClearUserAgentTokensWithoutWriteAccessDoesNothing) {
    // A store whose folder cannot be made: a file stands where a folder would be.
    ASSERT_TRUE(testsupport::WriteFile(home_.path() + "/blocked", "file"));
    // A folder cannot be made below a plain file, so writes to this store fail.
    RegistryStore blocked(home_.path() + "/blocked/registry");
    ClearUserAgentTokens(&blocked);
    EXPECT_FALSE(blocked.keyExists(Hive::LocalMachine, kPostPlatform));
}

TEST(UserAgentText, TokensJoinThePlatformComment) {
    struct Case {
        QString agent;
        QStringList tokens;
        QString expected;
    };
    // Tokens go in before the end of the first parenthesis, with no leading "; " when it is empty.
    // An agent without a closed one gets a new comment at its end, so "(unclosed" stays as it is
    // and " (A)" follows.
    const Case cases[] = {
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko)",
         {"SV1", "Brisklet 2.5"},
         "Mozilla/5.0 (X11; Linux x86_64; SV1; Brisklet 2.5) AppleWebKit/537.36 (KHTML, like "
         "Gecko)"},
        {"Mozilla/5.0 (X11)", {}, "Mozilla/5.0 (X11)"},
        {"Mozilla/5.0 ()", {"A"}, "Mozilla/5.0 (A)"},
        {"Agent/1.0", {"A", "B"}, "Agent/1.0 (A; B)"},
        {"Agent/1.0 (unclosed", {"A"}, "Agent/1.0 (unclosed (A)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::UserAgentWithTokens(c.agent, c.tokens), c.expected)
            << c.agent.toStdString();
}

TEST_F(EngineOptionsTest, UserAgentTokensAreTheValueNamesInStoredOrder) {
    EXPECT_TRUE(platform::UserAgentTokens(Store()).isEmpty());
    // The empty name is the key's default value and no token. The stored text does not matter, and
    // Zeta stays ahead of Alpha because nothing is sorted.
    for (const char* name : {"Zeta", "", "Alpha"})
        ASSERT_TRUE(Store().setString(Hive::LocalMachine, kPostPlatform, name, "ignored"));
    EXPECT_EQ(platform::UserAgentTokens(Store()), (QStringList{"Zeta", "Alpha"}));
}

}  // namespace
