/*
 * Drives PopupPolicy in a temporary home, with registry-backed options, a popup.dat list file and
 * a sound player that only records what it is asked to play. An address goes through
 * CheckPopupUrl, and a block then leads to the count, the sound and the flash, notice and status
 * signals. The list has to be loaded with ReloadPopupList and the switch turned on before an
 * address is blocked. Counts of the run are later added to the stored total. The last test stands
 * outside the fixture and starts a real player process found through PATH.
 */
#include <gtest/gtest.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "blocking/popup_policy.h"
#include "core/folders.h"
#include "core/options.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "platform/system/sound_player.h"
#include "support/test_env.h"

using platform::Hive;

namespace {

const QString kSection = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

class PopupPolicyTest : public ::testing::Test {
protected:
    // The program folder and the sound player are replaced through free functions, so the
    // replacements outlast the fixture unless TearDown clears them.
    void SetUp() override {
        platform::SetProgramFolderForTesting(home.path() + "/program/");
        QDir().mkpath(home.path() + "/program/DefData");
        QDir().mkpath(home.path() + "/program/Sounds");
        // Captures this, so it must not stay installed once the fixture is gone. Returning true
        // reports the sound as played.
        platform::SetSoundPlayerForTesting([this](const QString& path) {
            played << path;
            return true;
        });
    }
    void TearDown() override {
        platform::SetSoundPlayerForTesting({});
        platform::SetProgramFolderForTesting({});
    }
    // An ASSERT in a helper returns only from the helper: the test is marked as failed but goes on
    // running.
    static void writeFile(const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(testsupport::WriteFile(path, bytes));
    }
    static QByteArray readFile(const QString& path) {
        return testsupport::ReadFile(path, "<missing>");
    }
    QString popupFile() { return GetDataFolder(&options) + "popup.dat"; }
    // Reads the registry directly instead of asking the options, so it shows what was really
    // stored. An absent value gives "<missing>", which differs from an empty one.
    QString stored(const QString& name) {
        return registry.stringValue(Hive::CurrentUser, kSection, name).value_or("<missing>");
    }

    // The order of these members matters: the registry lives in a folder under home, and the
    // options hold a pointer to the registry. Destruction runs the other way round.
    testsupport::ScopedTestHome home;
    platform::RegistryStore registry{home.configHome() + "/brisklet/registry"};
    TCVOptions options{&registry};
    QStringList played;

    // What the policy tells, in order: the flash (with the count and the sounds played by then),
    // the notice and the status change.
    void RecordEvents(PopupPolicy& policy, QStringList& events) {
        // The count and the number of sounds are taken at the moment of the signal. "flash 1 1"
        // therefore proves that counting and playing came before the flash.
        QObject::connect(&policy, &PopupPolicy::flashPopupBlocked, [this, &policy, &events] {
            events << QString("flash %1 %2").arg(policy.PopupsBlockedThisRun()).arg(played.size());
        });
        QObject::connect(&policy, &PopupPolicy::noticeRequested,
                         [&events](const QString& address) { events << "notice " + address; });
        QObject::connect(&policy, &PopupPolicy::statusChanged, [&events] { events << "status"; });
    }
};

TEST_F(PopupPolicyTest, EveryRunStartsWithTheSwitchesOffWhateverIsStored) {
    options.SetBool(TCVBoolOption::UsePopupKeeper, true);
    options.SetBool(TCVBoolOption::BlockUnrequested, true);
    options.SetBool(TCVBoolOption::BlockPlaySound, true);
    options.SetBool(TCVBoolOption::PopupKeeperNotify, false);
    // The three blocking and sound switches ignore the stored true values. Only the notice switch
    // follows its option, which is read when a policy is constructed.
    PopupPolicy policy(&options);
    EXPECT_FALSE(policy.PopupListBlocking());
    EXPECT_FALSE(policy.PopupUnrequestedBlocking());
    EXPECT_FALSE(policy.PopupBlockSoundOn());
    EXPECT_FALSE(policy.PopupNotifyOn());
    EXPECT_FALSE(policy.IsPopupListLoaded());
    EXPECT_EQ(policy.PopupsBlockedThisRun(), 0);

    options.SetBool(TCVBoolOption::PopupKeeperNotify, true);
    EXPECT_TRUE(PopupPolicy(&options).PopupNotifyOn());
}

TEST_F(PopupPolicyTest, SwitchSettersStoreTheirOptions) {
    PopupPolicy policy(&options);
    policy.SetPopupListBlocking(true);
    policy.SetPopupUnrequestedBlocking(true);
    policy.SetPopupBlockSoundOn(true);
    EXPECT_EQ(stored("UsePopupKeeper"), "1");
    EXPECT_EQ(stored("BlockUnrequested"), "1");
    EXPECT_EQ(stored("BlockPlaySound"), "1");
    policy.SetPopupUnrequestedBlocking(false);
    EXPECT_FALSE(policy.PopupUnrequestedBlocking());
    EXPECT_EQ(stored("BlockUnrequested"), "0");
}

TEST_F(PopupPolicyTest, NothingIsBlockedUntilTheListIsLoadedAndTheSwitchIsOn) {
    writeFile(popupFile(), "pop.host\r\n");
    PopupPolicy policy(&options);
    policy.SetPopupListBlocking(true);
    // The file is on disk, but constructing the policy does not read it, so there is nothing to
    // match yet.
    EXPECT_EQ(policy.CheckPopupUrl("http://pop.host/ad"), lmNone);

    policy.ReloadPopupList();
    // Now the other half is missing: the list is loaded, the switch is off, and the address
    // neither matches nor counts.
    policy.SetPopupListBlocking(false);
    EXPECT_EQ(policy.CheckPopupUrl("http://pop.host/ad"), lmNone);
    EXPECT_EQ(policy.PopupsBlockedThisRun(), 0);

    policy.SetPopupListBlocking(true);
    EXPECT_EQ(policy.CheckPopupUrl("http://pop.host/ad"), lmBlocked);
    EXPECT_EQ(policy.PopupsBlockedThisRun(), 1);
}

TEST_F(PopupPolicyTest, BlockedPopupIsCountedSoundedFlashedAndAnnouncedInThatOrder) {
    writeFile(popupFile(), "$pop.host/ok\r\npop.host\r\n");
    options.SetBool(TCVBoolOption::PopupKeeperNotify, true);
    PopupPolicy policy(&options);
    policy.ReloadPopupList();
    policy.SetPopupListBlocking(true);
    policy.SetPopupBlockSoundOn(true);

    QStringList events;
    RecordEvents(policy, events);

    // Matching ignores case, and the notice carries the whole address in lower case, query
    // included.
    EXPECT_EQ(policy.CheckPopupUrl("http://POP.host/Ad.asp?ID=7"), lmBlocked);
    EXPECT_EQ(events, QStringList({"flash 1 1", "notice http://pop.host/ad.asp?id=7", "status"}));
    EXPECT_EQ(played, QStringList({home.path() + "/program/Sounds/buzz.wav"}));

    // An exception is not a block: nothing happens.
    events.clear();
    EXPECT_EQ(policy.CheckPopupUrl("http://pop.host/ok.html"), lmExempt);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(policy.PopupsBlockedThisRun(), 1);

    // Ticking "don't show again" stores it and ends the notices of this run.
    policy.NoticeClosed(true);
    EXPECT_EQ(stored("PopupKeeperNotify"), "0");
    EXPECT_FALSE(policy.PopupNotifyOn());
    policy.SetPopupBlockSoundOn(false);
    EXPECT_EQ(policy.CheckPopupUrl("http://pop.host/2"), lmBlocked);
    // The count goes on to 2 while the sounds stay at 1, because the sound was switched off; the
    // notice is gone since NoticeClosed(true).
    EXPECT_EQ(events, QStringList({"flash 2 1", "status"}));
    EXPECT_EQ(played.size(), 1);
}

TEST_F(PopupPolicyTest, BlocksToldTogetherAreAllCountedButSoundedFlashedAndAnnouncedOnce) {
    options.SetBool(TCVBoolOption::PopupKeeperNotify, true);
    PopupPolicy policy(&options);
    policy.SetPopupBlockSoundOn(true);
    QStringList events;
    RecordEvents(policy, events);

    // Neither the list nor its switch is set up here: NotePopupBlocked counts blocks that were
    // decided elsewhere. The empty address leaves nothing after "notice ".
    policy.NotePopupBlocked(QString(), 500);
    EXPECT_EQ(events, QStringList({"flash 500 1", "notice ", "status"}));
    EXPECT_EQ(policy.PopupsBlockedThisRun(), 500);

    // Nothing told is nothing counted; a count past the largest stops there.
    events.clear();
    policy.NotePopupBlocked(QString(), 0);
    policy.NotePopupBlocked(QString(), -3);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(policy.PopupsBlockedThisRun(), 500);
    const qint32 most = std::numeric_limits<qint32>::max();
    // 500 plus the largest qint32 would overflow, so the count stops at 2147483647, and adding 7
    // more leaves it there.
    policy.NotePopupBlocked(QString(), most);
    policy.NotePopupBlocked(QString(), 7);
    EXPECT_EQ(policy.PopupsBlockedThisRun(), most);
}

TEST_F(PopupPolicyTest, NoticeClosedWithoutTheBoxKeepsNotifying) {
    options.SetBool(TCVBoolOption::PopupKeeperNotify, true);
    PopupPolicy policy(&options);
    // Closing the notice without the tick changes neither the switch of this run nor the stored
    // option.
    policy.NoticeClosed(false);
    EXPECT_TRUE(policy.PopupNotifyOn());
    EXPECT_EQ(stored("PopupKeeperNotify"), "1");
}

TEST_F(PopupPolicyTest, SoundIsLookedUpInSoundsUnlessItNamesAFolder) {
    PopupPolicy policy(&options);
    // With no sound chosen the name is buzz.wav. A bare name is looked up in the program's Sounds
    // folder, while a name with a folder in it is used as it stands.
    EXPECT_EQ(policy.BlockSoundPath(), home.path() + "/program/Sounds/buzz.wav");
    options.SetStr(TCVStrOption::PopupBlockSound, "ding.wav");
    EXPECT_EQ(policy.BlockSoundPath(), home.path() + "/program/Sounds/ding.wav");
    options.SetStr(TCVStrOption::PopupBlockSound, "/usr/share/sounds/x.wav");
    EXPECT_EQ(policy.BlockSoundPath(), "/usr/share/sounds/x.wav");
}

TEST_F(PopupPolicyTest, AddToPopupListProposesTheAddressWithoutQueryAndStoresItLowerCased) {
    EXPECT_EQ(PopupPolicy::PopupListProposal("http://Pop.host/ad.asp?id=7", "http://cur/"),
              "http://Pop.host/ad.asp");
    EXPECT_EQ(PopupPolicy::PopupListProposal("", "http://cur/x?a?b"), "http://cur/x");
    EXPECT_EQ(PopupPolicy::PopupListProposal("", "http://cur/x"), "http://cur/x");

    writeFile(popupFile(), "first.host\r\n");
    PopupPolicy policy(&options);
    ASSERT_TRUE(policy.AddToPopupList("http://Pop.host/ad.asp"));
    // The new entry goes after the existing ones and ends in CR LF like them.
    EXPECT_EQ(readFile(popupFile()), QByteArray("first.host\r\nhttp://pop.host/ad.asp\r\n"));
    // The list in memory changes only when it is reloaded.
    EXPECT_FALSE(policy.IsPopupListLoaded());
    policy.ReloadPopupList();
    EXPECT_EQ(policy.PopupList(), QStringList({"first.host", "http://pop.host/ad.asp"}));
}

TEST_F(PopupPolicyTest, ReloadTakesTheSeedOnAFreshProfileAndWritesIt) {
    // No popup.dat exists in the data folder yet, so the list comes from the program's DefData
    // folder and is written out at once.
    writeFile(home.path() + "/program/DefData/popup.dat", "seed.host\r\n");
    PopupPolicy policy(&options);
    policy.ReloadPopupList();
    EXPECT_EQ(policy.PopupList(), QStringList({"seed.host"}));
    EXPECT_EQ(readFile(popupFile()), QByteArray("seed.host\r\n"));
    // Later changes to the file are picked up by the next reload.
    writeFile(popupFile(), "other.host\n");
    policy.ReloadPopupList();
    EXPECT_EQ(policy.PopupList(), QStringList({"other.host"}));
}

TEST_F(PopupPolicyTest, CountsAreAddedToTheStoredTotalAndTheListWrittenBackAtExit) {
    writeFile(popupFile(), "pop.host\n");
    options.SetInt(TCVIntOption::PopupBlockCount, 10);
    PopupPolicy policy(&options);
    policy.ReloadPopupList();
    policy.SetPopupListBlocking(true);
    policy.CheckPopupUrl("http://pop.host/1");
    policy.CheckPopupUrl("http://pop.host/2");
    // Moves the two blocks into the total, 10 + 2 = 12, and sets the run's count to zero. Without
    // that reset, SaveOnExit would add the same two again instead of reaching 13.
    policy.AddBlockedCountToStored();  // as when the list dialog opens
    EXPECT_EQ(options.GetInt(TCVIntOption::PopupBlockCount), 12);
    EXPECT_EQ(policy.PopupsBlockedThisRun(), 0);

    policy.CheckPopupUrl("http://pop.host/3");
    // Changed behind the policy's back: SaveOnExit writes the policy's own switch, which is still
    // on, so "1" is stored again.
    options.SetBool(TCVBoolOption::UsePopupKeeper, false);
    policy.SaveOnExit();
    EXPECT_EQ(options.GetInt(TCVIntOption::PopupBlockCount), 13);
    EXPECT_EQ(stored("UsePopupKeeper"), "1");
    // The list was read with bare LF line ends and is written back with CR LF.
    EXPECT_EQ(readFile(popupFile()), QByteArray("pop.host\r\n"));
    EXPECT_FALSE(policy.IsPopupListLoaded());
}

// The real player: the first player program on PATH is started with the sound file.
TEST(SoundPlayerTest, StartsThePlayerFoundOnPathAndIsSilentWithoutOne) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString sound = bin.path() + "/buzz.wav";
    {
        QFile f(sound);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    const QByteArray oldPath = qgetenv("PATH");
    // PATH now holds only the empty test folder, so no player installed on the machine can be
    // found.
    qputenv("PATH", bin.path().toUtf8());
    EXPECT_FALSE(platform::PlaySoundFileAsync(sound));

    const QString log = bin.path() + "/played.txt";
    const QString player = bin.path() + "/paplay";
    {
        // The inner scope closes the script before it is started; Linux refuses to run a file that
        // is still open for writing.
        QFile f(player);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The log is written under a temporary name and then renamed, so it exists only once it is
        // complete. The script calls /bin/mv by its full path because it inherits the narrowed
        // PATH.
        f.write(QString("#!/bin/sh\necho \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                    .arg(log)
                    .toUtf8());
    }
    QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A player is available now, so this failure comes from the missing sound file.
    EXPECT_FALSE(platform::PlaySoundFileAsync(bin.path() + "/missing.wav"));
    EXPECT_TRUE(platform::PlaySoundFileAsync(sound));
    qputenv("PATH", oldPath);
    // The player runs on its own after the call returns, so the test waits for the log to appear.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 10000);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed(), sound.toUtf8());
}

}  // namespace
