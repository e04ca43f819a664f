/*
 * Checks that an atomic write leaves either the whole new content or the old file untouched, and
 * that failure is reported. The cut-short case runs in a helper process whose exit code carries
 * the result.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "platform/system/atomic_file.h"
#include "support/test_env.h"

namespace {

QByteArray ReadAll(const QString& path) {
    // The marker tells a missing file from an empty one.
    return testsupport::ReadFile(path, "<missing>");
}

TEST(AtomicFile, ReplacesTheWholeContent) {
    testsupport::ScopedTestHome home;
    const QString path = home.path() + "/list.dat";
    ASSERT_TRUE(platform::WriteFileAtomically(path, QByteArray(5000, 'a')));
    // Shorter than the first content, so any leftover tail would show.
    ASSERT_TRUE(platform::WriteFileAtomically(path, "short"));
    EXPECT_EQ(ReadAll(path), "short");
    QString error;
    EXPECT_FALSE(platform::WriteFileAtomically(home.path() + "/no/such/dir/x", "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

// A disk that fills up in the middle of a write must not cost the user the file they had.
TEST(AtomicFile, AWriteCutShortKeepsTheOldFileAndReportsFailure) {
    testsupport::ScopedTestHome home;
    const QString path = home.path() + "/popup.dat";
    ASSERT_TRUE(platform::WriteFileAtomically(path, "old list\r\n"));

    QProcess writer;
    // Asks for 5000 bytes against a limit of 300; the later run with 200 fits and succeeds.
    writer.start(testsupport::programDir() + "/limited_writer", {path, "5000", "300"});
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(writer.exitCode(), 1) << "failure reported";
    EXPECT_EQ(ReadAll(path), "old list\r\n");

    writer.start(testsupport::programDir() + "/limited_writer", {path, "200", "300"});
    ASSERT_TRUE(writer.waitForFinished(10000));
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(ReadAll(path), QByteArray(200, 'n'));
}

}  // namespace
