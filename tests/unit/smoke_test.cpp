#include <gtest/gtest.h>

#include <QDir>

// The test main gives every test program a home of its own.
TEST(TestEnvironment, HomeIsATemporaryFolder) {
    EXPECT_TRUE(qEnvironmentVariable("HOME").startsWith(QDir::tempPath()));
    EXPECT_TRUE(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(qEnvironmentVariable("HOME")));
}
