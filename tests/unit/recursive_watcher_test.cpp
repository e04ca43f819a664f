/*
 * Tests RecursiveWatcher on real folder trees: start it, change something on disk, and wait for
 * its changed signal. The watcher keeps watches on folders, not on files, and gathers changes
 * until the tree has been quiet for a while. The waits also run the event loop, which the watcher
 * needs to see changes at all. Where no signal is expected, the tests wait three quiet periods,
 * long enough for a pending report to come out.
 */
#include "platform/shell/recursive_watcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include "platform/system/atomic_file.h"
#include "support/test_env.h"

using platform::RecursiveWatcher;
using testsupport::WriteFile;

namespace {

// An upper limit and not a delay: the wait ends as soon as the signal comes, so only a failing
// test takes this long.
constexpr int kTimeoutMs = 5000;

class RecursiveWatcherTest : public ::testing::Test {
protected:
    // Besides running before each test, this is called by hand in one test's loop to rebuild the
    // tree between cases.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // root/a.kgp, root/Sub/b.kgp, root/Sub/Deep/c.kgp
        ASSERT_TRUE(WriteFile(Path("a.kgp"), "[KeeperGroup]\n"));
        // Sub and Deep are not made beforehand; WriteFile has to create the missing parent
        // folders.
        ASSERT_TRUE(WriteFile(Path("Sub/b.kgp"), "[KeeperGroup]\n"));
        ASSERT_TRUE(WriteFile(Path("Sub/Deep/c.kgp"), "[KeeperGroup]\n"));
    }
    QString Path(const QString& relative) const { return dir_.filePath(relative); }

    QTemporaryDir dir_;
};

TEST_F(RecursiveWatcherTest, AMissingFolderIsNotWatched) {
    RecursiveWatcher watcher;
    EXPECT_FALSE(watcher.Start(Path("missing")));
    EXPECT_FALSE(watcher.IsRunning());
    EXPECT_TRUE(watcher.WatchedPaths().isEmpty());
    // An empty path is refused in the same way as a missing folder.
    EXPECT_FALSE(watcher.Start(QString()));
}

TEST_F(RecursiveWatcherTest, EveryKindOfChangeAnywhereInTheTreeIsReported) {
    struct Case {
        const char* what;
        std::function<bool(const QTemporaryDir&)> change;
    };
    const Case cases[] = {
        {"a file appears at the top",
         [](const QTemporaryDir& d) { return WriteFile(d.filePath("new.kgp"), "x"); }},
        {"a file appears two levels down",
         [](const QTemporaryDir& d) { return WriteFile(d.filePath("Sub/Deep/new.kgp"), "x"); }},
        {"a file is renamed",
         [](const QTemporaryDir& d) {
             return QFile::rename(d.filePath("Sub/b.kgp"), d.filePath("Sub/renamed.kgp"));
         }},
        {"a file is deleted",
         [](const QTemporaryDir& d) { return QFile::remove(d.filePath("Sub/Deep/c.kgp")); }},
        {"a file is rewritten in place",
         [](const QTemporaryDir& d) {
             // The write is buffered and reaches the disk when the file object goes out of scope
             // at the return.
             QFile file(d.filePath("Sub/Deep/c.kgp"));
             return file.open(QIODevice::Append) && file.write("News=http://x/\n") > 0;
         }},
        {"a file is replaced through a temporary file",
         [](const QTemporaryDir& d) {
             // Here the old file is replaced by another one, so the watcher sees changes to folder
             // entries instead of a write into the file it knew.
             return platform::WriteFileAtomically(d.filePath("Sub/b.kgp"), "[KeeperGroup]\nA=b\n");
         }},
        {"a folder is renamed",
         [](const QTemporaryDir& d) {
             return QDir().rename(d.filePath("Sub/Deep"), d.filePath("Sub/Deeper"));
         }},
        {"a folder is removed",
         [](const QTemporaryDir& d) { return QDir(d.filePath("Sub")).removeRecursively(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the files that earlier cases renamed, changed or deleted. It runs before the
        // watcher starts, so these writes are not taken for the change under test. Extra files
        // from earlier cases, such as new.kgp, stay.
        SetUp();  // the tree as it was
        RecursiveWatcher watcher;
        ASSERT_TRUE(watcher.Start(dir_.path()));
        // The spy has to be connected before the change is made, or an early signal could be
        // missed.
        QSignalSpy spy(&watcher, &RecursiveWatcher::changed);
        ASSERT_TRUE(c.change(dir_));
        EXPECT_TRUE(spy.wait(kTimeoutMs));
    }
}

TEST_F(RecursiveWatcherTest, AFolderMadeLaterIsWatchedToo) {
    RecursiveWatcher watcher;
    ASSERT_TRUE(watcher.Start(dir_.path()));
    QSignalSpy spy(&watcher, &RecursiveWatcher::changed);

    // Both levels are made in one call, so Inner can exist before Later has a watch of its own.
    // The watcher must look inside a new folder, as no event may ever announce Inner.
    ASSERT_TRUE(QDir().mkpath(Path("Later/Inner")));
    ASSERT_TRUE(spy.wait(kTimeoutMs));
    EXPECT_TRUE(watcher.WatchedPaths().contains(QFileInfo(Path("Later/Inner")).absoluteFilePath()));

    spy.clear();
    ASSERT_TRUE(WriteFile(Path("Later/Inner/v.kgp"), "x"));
    EXPECT_TRUE(spy.wait(kTimeoutMs));
}

TEST_F(RecursiveWatcherTest, OnlyFoldersAreWatchedYetEveryFileInsideIsFollowed) {
    // Many files, few folders: one watch per folder, none per file.
    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE(
            WriteFile(Path(QStringLiteral("Sub/many%1.url").arg(i)), "[InternetShortcut]\n"));
    RecursiveWatcher watcher;
    ASSERT_TRUE(watcher.Start(dir_.path()));
    QStringList watched = watcher.WatchedPaths();
    // Sorted because the test does not depend on the order in which the watcher lists its folders.
    watched.sort();
    const QString root = QDir(dir_.path()).absolutePath();
    // The tree holds 503 files, yet exactly the three folders are watched.
    EXPECT_EQ(watched, QStringList({root, root + "/Sub", root + "/Sub/Deep"}));

    struct Case {
        const char* what;
        std::function<bool()> change;
    };
    const Case cases[] = {
        // The favorites menu shows a shortcut's address and picture: an edit in place counts.
        {"an address edited in place",
         [&] {
             // Appends to an existing file, so no folder entry is added, removed or renamed; a
             // watch on the folder must report the write as well.
             QFile file(Path("Sub/many7.url"));
             return file.open(QIODevice::ReadWrite) && file.seek(file.size()) &&
                    file.write("URL=http://changed/\n") > 0;
         }},
        {"a file's time changed",
         [&] {
             QFile file(Path("Sub/Deep/c.kgp"));
             // Only the modification time changes here; the content stays the same.
             return file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000),
                                     QFileDevice::FileModificationTime);
         }},
        {"a file in a renamed folder",
         [&] {
             // The write follows the rename at once, perhaps before the watcher has dealt with the
             // new folder name.
             return QDir().rename(Path("Sub"), Path("Renamed")) &&
                    WriteFile(Path("Renamed/Deep/after.kgp"), "x");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy spy(&watcher, &RecursiveWatcher::changed);
        ASSERT_TRUE(c.change());
        EXPECT_TRUE(spy.wait(kTimeoutMs));
    }
    // The renamed folders are watched under their new names, the old ones are not.
    watched = watcher.WatchedPaths();
    watched.sort();
    EXPECT_EQ(watched, QStringList({root, root + "/Renamed", root + "/Renamed/Deep"}));
    // A further write two levels down proves that the watches on the renamed folders work and are
    // not merely listed.
    QSignalSpy spy(&watcher, &RecursiveWatcher::changed);
    ASSERT_TRUE(WriteFile(Path("Renamed/Deep/later.kgp"), "x"));
    EXPECT_TRUE(spy.wait(kTimeoutMs));
}

TEST_F(RecursiveWatcherTest, HiddenEntriesAreNeitherWatchedNorReported) {
    ASSERT_TRUE(QDir().mkpath(Path(".icons")));
    RecursiveWatcher watcher;
    ASSERT_TRUE(watcher.Start(dir_.path()));
    EXPECT_FALSE(watcher.WatchedPaths().contains(QDir(Path(".icons")).absolutePath()));
    QSignalSpy spy(&watcher, &RecursiveWatcher::changed);
    ASSERT_TRUE(WriteFile(Path(".icons/a.png"), "x"));
    // This hidden file lies in a watched folder, so it must be filtered out by its name and not by
    // leaving its folder unwatched.
    ASSERT_TRUE(WriteFile(Path("Sub/.hidden.url"), "x"));
    EXPECT_FALSE(spy.wait(watcher.QuietMs() * 3));
    // A visible entry still is.
    ASSERT_TRUE(WriteFile(Path("Sub/shown.url"), "x"));
    EXPECT_TRUE(spy.wait(kTimeoutMs));
}

TEST_F(RecursiveWatcherTest, ABurstOfChangesIsReportedOnce) {
    RecursiveWatcher watcher;
    ASSERT_TRUE(watcher.Start(dir_.path()));
    QSignalSpy spy(&watcher, &RecursiveWatcher::changed);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(WriteFile(Path(QStringLiteral("Sub/burst%1.kgp").arg(i)), "x"));
    ASSERT_TRUE(spy.wait(kTimeoutMs));
    // Nothing more comes once the tree is quiet.
    EXPECT_FALSE(spy.wait(watcher.QuietMs() * 3));
    // Ten files written one after another end in a single signal, because the report waits for the
    // quiet moment.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(RecursiveWatcherTest, AStoppedWatcherReportsNothing) {
    RecursiveWatcher watcher;
    ASSERT_TRUE(watcher.Start(dir_.path()));
    QSignalSpy spy(&watcher, &RecursiveWatcher::changed);
    // A change already waiting for the quiet moment is dropped as well.
    ASSERT_TRUE(WriteFile(Path("before-stop.kgp"), "x"));
    // Lets the watcher take in the first write, so that a report is already pending when Stop is
    // called.
    QCoreApplication::processEvents();
    watcher.Stop();
    ASSERT_TRUE(WriteFile(Path("after-stop.kgp"), "x"));
    EXPECT_FALSE(spy.wait(watcher.QuietMs() * 3));
    EXPECT_FALSE(watcher.IsRunning());
    EXPECT_TRUE(watcher.WatchedPaths().isEmpty());
}

TEST_F(RecursiveWatcherTest, ALinkBackToTheRootIsNotFollowed) {
    // Following this link would lead through Sub/loop/Sub/loop and so on without end.
    ASSERT_TRUE(QFile::link(dir_.path(), Path("Sub/loop")));
    RecursiveWatcher watcher;
    ASSERT_TRUE(watcher.Start(dir_.path()));
    // Looks for paths below the link only; whether the link itself is listed is left open.
    for (const QString& path : watcher.WatchedPaths())
        EXPECT_FALSE(path.contains(QStringLiteral("/loop/"))) << path.toStdString();
    // The tree is still watched.
    QSignalSpy spy(&watcher, &RecursiveWatcher::changed);
    ASSERT_TRUE(WriteFile(Path("Sub/Deep/after.kgp"), "x"));
    EXPECT_TRUE(spy.wait(kTimeoutMs));
}

TEST_F(RecursiveWatcherTest, StartingOnAnotherFolderLeavesTheFirst) {
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    RecursiveWatcher watcher;
    ASSERT_TRUE(watcher.Start(dir_.path()));
    // No Stop comes in between: a second Start has to drop the first tree by itself.
    ASSERT_TRUE(watcher.Start(other.path()));
    EXPECT_EQ(watcher.Folder(), QDir(other.path()).absolutePath());
    QSignalSpy spy(&watcher, &RecursiveWatcher::changed);
    // A write in the first tree must now go unreported, although that folder still exists.
    ASSERT_TRUE(WriteFile(Path("old-tree.kgp"), "x"));
    EXPECT_FALSE(spy.wait(watcher.QuietMs() * 3));
    ASSERT_TRUE(WriteFile(other.filePath("new-tree.kgp"), "x"));
    EXPECT_TRUE(spy.wait(kTimeoutMs));
}

}  // namespace
