#include <gtest/gtest.h>

#include <QDir>

#include <pwd.h>
#include <unistd.h>

// The test main gives every test program a home of its own, with its XDG folders and temporary
// files below it.
TEST(TestEnvironment, HomeIsATemporaryFolderOfItsOwn) {
    const QString home = qEnvironmentVariable("HOME");
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_NE(QDir(home).canonicalPath(),
              QDir(QString::fromLocal8Bit(user->pw_dir)).canonicalPath());
    EXPECT_TRUE(QDir(home).exists());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"})
        EXPECT_TRUE(qEnvironmentVariable(name).startsWith(home)) << name;
    EXPECT_TRUE(QDir::tempPath().startsWith(home));
}
