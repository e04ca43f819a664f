// The default block list that is not what it seems (a pipe, a link to /dev/zero), in the
// administrator's layer or beside the program: the whole program still starts and answers on its
// socket, says which file it did not use, and copies nothing into the user's folder.

#include "e2e/program_instance.h"
#include "platform/ipc/handover.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using programtest::Instance;
using programtest::MakeProgramFolder;
using programtest::PrivateBus;
using programtest::ShortTempDir;

// A cold start of the engine takes a while on a busy machine.
constexpr int kStartMs = 90000;

enum class Place { Administrator, Program };

TEST(DefaultFilesProcess, ADefaultBlockListThatIsNoFileNeitherHoldsTheStartNorIsCopied) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is needed (scripts/deps.sh installs it)";
    struct Case {
        const char* what;
        Place place;
        bool pipe;  // else a link to /dev/zero
    };
    const Case cases[] = {
        {"a pipe in the administrator's defaults", Place::Administrator, true},
        {"a link to /dev/zero beside the program", Place::Program, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateBus bus;
        ASSERT_TRUE(bus.start());
        const auto program = ShortTempDir();
        const auto admin = ShortTempDir();
        ASSERT_TRUE(program && admin);
        // Nobody answers at port 9: the home page's fate does not matter here.
        ASSERT_TRUE(MakeProgramFolder(program->path(), "127.0.0.1:9"));
        // The program's own defaults, not the build's shared ones, take the damage.
        const QString defaults = c.place == Place::Program
                                     ? program->path() + "/DefData"
                                     : admin->path() + "/Marrowby/brisk/DefData";
        QFile::remove(program->path() + "/DefData");
        ASSERT_TRUE(QDir().mkpath(defaults));
        const QString list = defaults + "/block.dat";
        const QByteArray native = QFile::encodeName(list);
        ASSERT_EQ(c.pipe ? ::mkfifo(native.constData(), 0666)
                         : ::symlink("/dev/zero", native.constData()),
                  0);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("XDG_CONFIG_DIRS", admin->path());
        Instance brisklet;
        ASSERT_TRUE(brisklet.start(program->path() + "/brisklet", env));
        const bool serving = testsupport::WaitUntil(
            [&] { return platform::HandOverServerRunning(brisklet.socketPath(), 500); }, kStartMs);
        if (!serving && c.pipe) {
            // Let a program stuck on the pipe go before it is ended.
            const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        ASSERT_TRUE(serving) << "no socket\n" << brisklet.output();
        // The window's thread answers: an address handed over is opened.
        EXPECT_EQ(platform::SendHandOver(platform::kHandOverNewTab, "about:blank", 30000,
                                         brisklet.socketPath()),
                  std::optional<quint32>(platform::kHandOverReplyDone));

        std::string output;
        const QString told = QDir::toNativeSeparators(list);
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                output += brisklet.output();
                return QString::fromStdString(output).contains(told);
            },
            10000))
            << output;
        const QString home = QFileInfo(brisklet.runtimeDir()).path();
        EXPECT_FALSE(QFileInfo::exists(home + "/d/Marrowby/brisk/block.dat"));
        EXPECT_TRUE(QFileInfo(list).isSymLink() || QFileInfo(list).exists());
    }
}

}  // namespace
