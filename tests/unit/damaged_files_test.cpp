// Files that are not what they seem (a pipe, a link to a device, a folder, a huge file, binary
// noise) in the place of every kind of file the program reads: the program never waits on
// them, never reads more than its cap, and says what it did not use.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "blocking/url_blocker.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/startup.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "platform/system/bounded_file.h"
#include "search/text_utils.h"
#include "support/failure_checks.h"
#include "support/test_env.h"
#include "ui/dms_host.h"
#include "views/keeper_group.h"

using testsupport::ReportedFailures;

namespace {

using platform::Hive;

enum class Damage { Pipe, DeviceLink, Folder, Oversize, Noise };

const char* NameOf(Damage damage) {
    switch (damage) {
        case Damage::Pipe:
            return "a pipe";
        case Damage::DeviceLink:
            return "a link to /dev/zero";
        case Damage::Folder:
            return "a folder";
        case Damage::Oversize:
            return "a file over the cap";
        case Damage::Noise:
            return "binary noise";
    }
    return "?";
}

// Puts the damage at `path`; `cap` is the size the file kind may have.
bool Make(Damage damage, const QString& path, qint64 cap) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    switch (damage) {
        case Damage::Pipe:
            return ::mkfifo(native.constData(), 0600) == 0;
        case Damage::DeviceLink:
            return ::symlink("/dev/zero", native.constData()) == 0;
        case Damage::Folder:
            return QDir().mkpath(path + "/inside");
        case Damage::Oversize: {
            // Sparse: costs no disk, yet holds more than the cap.
            const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const bool ok = fd >= 0 && ::ftruncate(fd, cap + 1) == 0;
            if (fd >= 0) ::close(fd);
            return ok;
        }
        case Damage::Noise: {
            QByteArray bytes(4096, '\0');
            QRandomGenerator generator(7);
            for (char& c : bytes) c = char(generator.bounded(256));
            return testsupport::WriteFile(path, bytes);
        }
    }
    return false;
}

// Runs `read` and fails when it has not returned within a few seconds; a reader stuck on the
// pipe is then let go by a writer that opens and closes it.
template <typename Read>
void FinishesSoon(const QString& pipe, Read&& read) {
    auto done = std::async(std::launch::async, std::forward<Read>(read));
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
        done.get();
        return;
    }
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    done.wait();
    ADD_FAILURE() << "the read waited on the file";
}

// What one kind of file gives when read the way the program reads it.
struct Outcome {
    bool usedSomething = false;  // anything from the file reached the program
    QStringList told;            // what the user was told
};

struct FileKind {
    const char* name;
    qint64 cap;
    QString (*place)(const QString& root);  // where the file goes
    std::function<Outcome(const QString& path)> read;
};

class DamagedFilesTest : public ::testing::Test {
protected:
    testsupport::ScopedTestHome home;
    QTemporaryDir programFolder;
    void SetUp() override {
        platform::RegistryStore::resetInstance();
        platform::SetProgramFolderForTesting(programFolder.path());
    }
    void TearDown() override {
        platform::SetProgramFolderForTesting(QString());
        platform::RegistryStore::resetInstance();
    }
};

TEST_F(DamagedFilesTest, EveryKindOfFileRefusesWhatIsNotAFileAndSaysSo) {
    ReportedFailures reports;
    const auto collect = [&reports](bool used) {
        Outcome outcome{used, reports.messages};
        reports.messages.clear();
        return outcome;
    };
    const FileKind kinds[] = {
        {"settings hive", platform::kMaxHiveFileBytes,
         [](const QString& root) { return root + "/registry/HKCU.json"; },
         [&](const QString& path) {
             platform::RegistryStore store(QFileInfo(path).absolutePath());
             TCVOptions options(&store);
             options.ReportStoreProblems();
             return collect(store.valueExists(Hive::CurrentUser, "Software", "x"));
         }},
        {"list file", platform::kMaxListFileBytes,
         [](const QString& root) { return root + "/data/block.dat"; },
         [&](const QString& path) {
             TListFileState state = TListFileState::Missing;
             const QStringList lines = TCVOptions::ReadUserListFile(path, state);
             return collect(state == TListFileState::Read);
         }},
        {"brisk.ini", platform::kMaxSettingsIniBytes,
         [](const QString&) { return dmshost::ProgramFilePath(); },
         [&](const QString&) { return collect(!dmshost::ReadHost().isEmpty()); }},
        {"handed-over .url", platform::kMaxShortcutFileBytes,
         [](const QString& root) { return root + "/handed/dealer.url"; },
         [&](const QString& path) {
             const HandedOverItem item = ClassifyHandedOver(path);
             return collect(item.kind == HandedOverItem::Kind::Document && !item.target.isEmpty());
         }},
        {"handed-over .kgp", platform::kMaxViewFileBytes,
         [](const QString& root) { return root + "/handed/morning.kgp"; },
         [&](const QString& path) {
             const HandedOverItem item = ClassifyHandedOver(path);
             // A view that is handed on is read whole by the views.
             const int entries =
                 item.kind == HandedOverItem::Kind::View ? TKeeperGroup(path).Count() : 0;
             return collect(entries > 0);
         }},
        {".url opened in a tab", platform::kMaxShortcutFileBytes,
         [](const QString& root) { return root + "/dropped/link.url"; },
         [&](const QString& path) { return collect(!search::ReadShortcutUrl(path).isEmpty()); }},
        {"view opened from the menu", platform::kMaxViewFileBytes,
         [](const QString& root) { return root + "/data/Views/old.kgp"; },
         [&](const QString& path) { return collect(TKeeperGroup(path).Count() > 0); }},
    };
    // Whether the user hears of it. Binary noise is a file like any other: only the settings
    // store finds it unusable (and sets it aside), a list reads it as lines. A folder with a
    // view's or shortcut's name is no file at all: handed over, it stays an address, and
    // the views never open it.
    const auto toldFor = [](const QString& kind, Damage damage) {
        switch (damage) {
            case Damage::Noise:
                return kind == "settings hive";
            case Damage::Folder:
                return kind != "handed-over .url" && kind != "handed-over .kgp" &&
                       kind != "view opened from the menu";
            case Damage::Pipe:
            case Damage::DeviceLink:
                return kind != "view opened from the menu";
            case Damage::Oversize:
                return true;
        }
        return true;
    };

    int n = 0;
    for (const FileKind& kind : kinds) {
        for (const Damage damage :
             {Damage::Pipe, Damage::DeviceLink, Damage::Folder, Damage::Oversize, Damage::Noise}) {
            SCOPED_TRACE(std::string(kind.name) + " as " + NameOf(damage));
            const QString root = home.path() + QString("/case-%1").arg(++n);
            const QString path = kind.place(root);
            ASSERT_TRUE(Make(damage, path, kind.cap));

            Outcome outcome;
            FinishesSoon(path, [&] { outcome = kind.read(path); });
            EXPECT_EQ(outcome.usedSomething,
                      damage == Damage::Noise && QString(kind.name) == "list file");
            const bool told = toldFor(QString(kind.name), damage);
            if (told) {
                ASSERT_EQ(outcome.told.size(), 1) << outcome.told.join('\n').toStdString();
                EXPECT_TRUE(outcome.told[0].contains(QDir::toNativeSeparators(path)))
                    << outcome.told[0].toStdString();
            } else {
                EXPECT_TRUE(outcome.told.isEmpty()) << outcome.told.join('\n').toStdString();
            }
            if (QString(kind.name) == "brisk.ini") {
                QDir(path).removeRecursively();
                QFile::remove(path);
            }
        }
    }
}

TEST_F(DamagedFilesTest, ADefaultBlockListThatIsNoFileIsToldAndTheStartGoesOnWithout) {
    ReportedFailures reports;
    platform::RegistryStore store(home.configHome() + "/brisklet/registry");
    TCVOptions options(&store);
    const QString userList = GetDataFolder(&options) + "block.dat";
    const std::pair<const char*, QString> places[] = {
        {"the administrator's defaults",
         home.systemConfigDir() + "/Marrowby/brisk/DefData/block.dat"},
        {"the program's defaults", programFolder.path() + "/DefData/block.dat"},
        {"an older list beside the program", programFolder.path() + "/block.dat"},
    };
    for (const auto& [place, path] : places) {
        for (const Damage damage :
             {Damage::Pipe, Damage::DeviceLink, Damage::Folder, Damage::Oversize}) {
            SCOPED_TRACE(std::string(NameOf(damage)) + " as " + place);
            reports.messages.clear();
            ASSERT_TRUE(Make(damage, path, platform::kMaxListFileBytes));

            // What the start does before the window: the user's list is prepared and read.
            QStringList lines{"unset"};
            bool ok = false;
            FinishesSoon(path, [&] { lines = LoadBlockFile(&options, &ok); });
            EXPECT_TRUE(lines.isEmpty());
            EXPECT_TRUE(ok);
            ASSERT_EQ(reports.messages.size(), 1) << reports.messages.join('\n').toStdString();
            EXPECT_TRUE(reports.messages[0].contains(QDir::toNativeSeparators(path)))
                << reports.messages[0].toStdString();
            // Nothing was copied, and what was there stays there.
            EXPECT_FALSE(QFileInfo::exists(userList));
            EXPECT_TRUE(QFileInfo(path).exists() || QFileInfo(path).isSymLink());

            QDir(path).removeRecursively();
            QFile::remove(path);
        }
    }
}

TEST_F(DamagedFilesTest, DefaultFilesCopiedForTheUserAreReadableByAllAndWritableByTheUser) {
    ReportedFailures reports;
    // Even where new files would be writable by everyone.
    const mode_t previousMask = ::umask(0);
    platform::RegistryStore store(home.configHome() + "/brisklet/registry");
    TCVOptions options(&store);
    const QString data = GetDataFolder(&options);
    const auto seed = [](const QString& path, const QByteArray& bytes) {
        return testsupport::WriteFile(path, bytes) &&
               ::chmod(QFile::encodeName(path).constData(), 0666) == 0;
    };
    ASSERT_TRUE(seed(home.systemConfigDir() + "/Marrowby/brisk/DefData/block.dat", "ads.test\r\n"));
    ASSERT_TRUE(seed(programFolder.path() + "/DefData/search.dat", "Web=http://s.test/?q=%s\r\n"));
    // An older data folder, copied once into a new one; a pipe in it is told and skipped.
    const QString older = home.path() + "/older";
    ASSERT_TRUE(seed(older + "/aliases.dat", "a=http://a.test/\r\n"));
    ASSERT_TRUE(Make(Damage::Pipe, older + "/pipe.dat", 0));

    EXPECT_EQ(LoadBlockFile(&options), QStringList{"ads.test"});
    EXPECT_EQ(options.LoadSearchEngines(), QStringList{"Web=http://s.test/?q=%s"});
    FinishesSoon(older + "/pipe.dat",
                 [&] { CopyTree(older, home.path() + "/newer", "*.dat", false, false); });
    ::umask(previousMask);

    for (const QString& copy :
         {data + "block.dat", data + "search.dat", home.path() + "/newer/aliases.dat"}) {
        SCOPED_TRACE(copy.toStdString());
        EXPECT_EQ(testsupport::LookAt(copy).mode, mode_t(0644));
    }
    EXPECT_EQ(testsupport::ReadFile(data + "block.dat"), "ads.test\r\n");
    EXPECT_EQ(testsupport::ReadFile(home.path() + "/newer/aliases.dat"), "a=http://a.test/\r\n");
    EXPECT_FALSE(QFileInfo::exists(home.path() + "/newer/pipe.dat"));
    ASSERT_EQ(reports.messages.size(), 1) << reports.messages.join('\n').toStdString();
    EXPECT_TRUE(reports.messages[0].contains(QDir::toNativeSeparators(older + "/pipe.dat")));
}

TEST_F(DamagedFilesTest, AHiveThatCannotBeUsedIsSetAsideAndTheSettingsSaveAgain) {
    ReportedFailures reports;
    for (const Damage damage :
         {Damage::Pipe, Damage::DeviceLink, Damage::Oversize, Damage::Noise, Damage::Folder}) {
        SCOPED_TRACE(NameOf(damage));
        QTemporaryDir dir;
        const QString hive = dir.path() + "/HKCU.json";
        ASSERT_TRUE(Make(damage, hive, platform::kMaxHiveFileBytes));
        platform::RegistryStore store(dir.path());
        TCVOptions options(&store);
        reports.messages.clear();
        options.ReportStoreProblems();

        const QStringList aside =
            QDir(dir.path()).entryList({"HKCU.json.damaged-*"}, QDir::AllEntries | QDir::System);
        const bool saved = options.SetBool(TCVBoolOption::MinToTray, true);
        ASSERT_FALSE(reports.messages.isEmpty());
        if (damage == Damage::Folder) {
            // A folder is not the program's to move: it stays, and nothing is saved.
            EXPECT_TRUE(aside.isEmpty());
            EXPECT_FALSE(saved);
            EXPECT_TRUE(QFileInfo(hive + "/inside").isDir());
            EXPECT_TRUE(reports.messages[0].contains("could not be saved"))
                << reports.messages[0].toStdString();
            // Told once: the failed write does not say it again.
            EXPECT_EQ(reports.messages.size(), 1) << reports.messages.join('\n').toStdString();
        } else {
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(reports.messages.size(), 1) << reports.messages.join('\n').toStdString();
            EXPECT_TRUE(
                reports.messages[0].contains(QDir::toNativeSeparators(dir.path() + "/" + aside[0])))
                << reports.messages[0].toStdString();
            EXPECT_TRUE(saved);
            platform::RegistryStore again(dir.path());
            EXPECT_TRUE(TCVOptions(&again).GetBool(TCVBoolOption::MinToTray));
        }
    }
}

TEST_F(DamagedFilesTest, ASettingsFolderThatCannotBeMadeIsToldOnceWithItsPlace) {
    ReportedFailures reports;
    // A file where the settings folder's parent should be: nobody, not even root, can save.
    ASSERT_TRUE(testsupport::WriteFile(home.path() + "/blocked", "x"));
    platform::RegistryStore store(home.path() + "/blocked/registry");
    TCVOptions options(&store);
    options.ReportStoreProblems();
    ASSERT_EQ(reports.messages.size(), 1) << reports.messages.join('\n').toStdString();
    EXPECT_TRUE(reports.messages[0].contains(
        QDir::toNativeSeparators(store.hiveFilePath(Hive::CurrentUser))))
        << reports.messages[0].toStdString();
    // Failed saves later are not told again; the caller still hears of them.
    EXPECT_FALSE(options.SetBool(TCVBoolOption::MinToTray, true));
    EXPECT_FALSE(options.SetInt(TCVIntOption::Left, 5));
    EXPECT_EQ(reports.messages.size(), 1);
}

TEST_F(DamagedFilesTest, AHostWithControlCharactersIsNoHost) {
    const QString ini = dmshost::ProgramFilePath();
    struct Case {
        const char* what;
        QByteArray host;
        QString expected;
    };
    const Case cases[] = {
        {"plain", "dms.example", "dms.example"},
        {"a NUL inside", QByteArray("dms.example\0evil", 16), ""},
        {"an escape", "dms\x1b[2J.example", ""},
        {"a DEL", "dms\x7f.example", ""},
        {"blanks around", "  dms.example\t", "dms.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::WriteFile(ini, "[MAIN]\r\nHost=" + c.host + "\r\n"));
        EXPECT_EQ(dmshost::ReadHost(), c.expected);
    }
    // Nor can one be stored.
    EXPECT_FALSE(dmshost::WriteHost(QString::fromUtf8("dms\nevil")));
    EXPECT_EQ(dmshost::ReadHost(), "dms.example");
}

}  // namespace
