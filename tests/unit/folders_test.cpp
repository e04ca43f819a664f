/*
 * Checks where the program keeps its data, views, favorites and history, and how settings, shell
 * folder values and environment references lead there. FoldersTest gives each test a fresh home
 * with a registry store in it and options that work on that store, so values written by the test
 * reach the folder functions. Files and settings have to be in place before GetDataFolder is
 * called, because the call itself creates the folder and, on a first run, copies older lists into
 * it. The two suites at the end cover the string helpers alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/folders.h"
#include "core/options.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/test_env.h"

using platform::Hive;

namespace {

// Ends with a separator, so a key name can be appended directly.
const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\");

class FoldersTest : public ::testing::Test {
protected:
    // Creates the missing parent folders as well. ASSERT_TRUE needs a function returning void, and
    // a failure here leaves only this helper, not the test that called it.
    static void touch(const QString& path, const QByteArray& bytes = "x") {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The closing slash is part of the expected value, as the results are compared as strings.
    QString defaultDataFolder() const { return home.dataHome() + "/Marrowby/brisk/"; }
    QString olderFolder() const { return home.stateHome() + "/Marrowby/brisk/"; }

    // The order of these three matters: the registry's path comes from home, and options keeps
    // working on the registry, so each must be built after the one it depends on and destroyed
    // before it.
    testsupport::ScopedTestHome home;
    platform::RegistryStore registry{home.configHome() + "/brisklet/registry"};
    TCVOptions options{&registry};
};

TEST_F(FoldersTest, DataFolderDefaultsToTheUsersDataHomeAndIsCreated) {
    EXPECT_EQ(GetDataFolder(&options), defaultDataFolder());
    EXPECT_TRUE(QFileInfo(defaultDataFolder()).isDir());
    EXPECT_EQ(GetViewsFolder(&options), defaultDataFolder() + "Views/");
    EXPECT_EQ(GetFavoritesFolder(&options), defaultDataFolder() + "Favorites/");
    EXPECT_TRUE(QFileInfo(defaultDataFolder() + "Views").isDir());
    EXPECT_TRUE(QFileInfo(defaultDataFolder() + "Favorites").isDir());
}

TEST_F(FoldersTest, AppDataFolderSettingOverridesWhenUsable) {
    const QString chosen = home.path() + "/mydata";
    QDir().mkpath(chosen);
    options.SetStr(TCVStrOption::AppDataFolder, chosen);
    EXPECT_EQ(GetDataFolder(&options), chosen + "/");  // no "Marrowby" below it

    // One missing level is created...
    options.SetStr(TCVStrOption::AppDataFolder, home.path() + "/fresh");
    EXPECT_EQ(GetDataFolder(&options), home.path() + "/fresh/");
    EXPECT_TRUE(QFileInfo(home.path() + "/fresh").isDir());

    // ...but a folder whose parent is missing is ignored for the default location.
    options.SetStr(TCVStrOption::AppDataFolder, home.path() + "/no/such/parent");
    EXPECT_EQ(GetDataFolder(&options), defaultDataFolder());
    // Not even the first missing level may be left behind by the rejected setting.
    EXPECT_FALSE(QFileInfo(home.path() + "/no").exists());
}

TEST_F(FoldersTest, ShellFolderSettingsAreExpandedAndMissingOnesSkipped) {
    const QString custom = home.path() + "/roaming";
    QDir().mkpath(custom);
    qputenv("BRISK_TEST_ROAMING", custom.toUtf8());

    // A "User Shell Folders" value naming a missing folder falls through to "Shell Folders".
    registry.setString(Hive::CurrentUser, kShellFolders + "User Shell Folders", "AppData",
                       home.path() + "/missing");
    registry.setString(Hive::CurrentUser, kShellFolders + "Shell Folders", "AppData",
                       "%BRISK_TEST_ROAMING%");
    // The first key names a missing folder and is passed over; the second expands to the folder
    // created above.
    EXPECT_EQ(GetShellFolder("AppData", &registry), custom);

    registry.setString(Hive::CurrentUser, kShellFolders + "User Shell Folders", "AppData",
                       "$BRISK_TEST_ROAMING");
    // The value name is found whatever its letter case, and the $NAME form expands like %NAME%.
    EXPECT_EQ(GetShellFolder("appdata", &registry), custom);
    // Unlike the AppDataFolder setting, a shell folder gets the program's own subfolders below it.
    EXPECT_EQ(GetDataFolder(&options), custom + "/Marrowby/brisk/");

    EXPECT_EQ(GetShellFolder("History", &registry), QString());
    // With no History value the shell lookup gives an empty string, and the history goes to the
    // cache folder.
    EXPECT_EQ(GetHistoryFolder(&registry), home.cacheHome() + "/brisklet/History");
    qunsetenv("BRISK_TEST_ROAMING");
}

TEST_F(FoldersTest, FirstRunCopiesListsAndViewsFromTheOlderFolderOnce) {
    touch(olderFolder() + "popup.dat", "old list");
    touch(olderFolder() + "Views/Work.kgp", "[KeeperGroup]");
    // Two files that must stay behind: one with another extension, one inside a hidden folder
    // although its extension fits.
    touch(olderFolder() + "notes.txt");
    touch(olderFolder() + ".hidden/x.dat");

    // This call is the first run, so the older files had to be written before it.
    const QString data = GetDataFolder(&options);
    EXPECT_TRUE(QFile::exists(data + "popup.dat"));
    EXPECT_TRUE(QFile::exists(data + "Views/Work.kgp"));
    EXPECT_FALSE(QFile::exists(data + "notes.txt"));
    EXPECT_FALSE(QFile::exists(data + ".hidden/x.dat"));
    EXPECT_TRUE(QFile::exists(olderFolder() + "popup.dat"));  // copied, not moved

    // Later runs never copy again, even when the older folder changed.
    touch(olderFolder() + "search.dat");
    // search.dat has the same extension as popup.dat, so it is missing only because the data
    // folder had already been set up.
    EXPECT_EQ(GetDataFolder(&options), data);
    EXPECT_FALSE(QFile::exists(data + "search.dat"));
}

TEST_F(FoldersTest, CopyTreeKeepsExistingFilesUnlessToldAndCanMove) {
    const QString src = home.path() + "/src", dst = home.path() + "/dst";
    touch(src + "/a.dat", "new a");
    touch(src + "/sub/b.dat", "new b");
    touch(src + "/c.txt", "c");
    touch(dst + "/a.dat", "old a");

    // The flags are overwrite, then move. With both off the existing a.dat survives, while
    // sub/b.dat, new to the target, is still copied along with its subfolder.
    CopyTree(src, dst, "*.dat", false, false);
    QFile a(dst + "/a.dat");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "old a");
    // Closed so that the same object can be opened again after the next copy.
    a.close();
    EXPECT_TRUE(QFile::exists(dst + "/sub/b.dat"));

    CopyTree(src, dst, "*.dat", true, true);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), "new a");
    EXPECT_FALSE(QFile::exists(src + "/a.dat"));
    EXPECT_FALSE(QFileInfo(src + "/sub").exists());  // emptied by the move, then removed
    EXPECT_TRUE(QFile::exists(src + "/c.txt"));      // not matched, so the folder stays

    // Copying a folder onto itself (whatever the letter case) does nothing.
    CopyTree(src, src.toUpper(), "*", true, true);
    EXPECT_TRUE(QFile::exists(src + "/c.txt"));
    // On a file system that tells letter case apart, the upper-case path is a different folder;
    // its absence shows that no copy was started.
    EXPECT_FALSE(QFileInfo(src.toUpper()).exists());
}

TEST(WithBackslashTest, AppendsTheSeparatorOnce) {
    EXPECT_EQ(WithBackslash("/a/b"), "/a/b/");
    EXPECT_EQ(WithBackslash("/a/b/"), "/a/b/");
    // An empty path becomes the root folder, so callers must check for empty before appending.
    EXPECT_EQ(WithBackslash(""), "/");
}

TEST(ExpandEnvironmentStringsTest, ExpandsKnownReferencesAndCutsLongResults) {
    qputenv("BRISK_X", "value");
    qunsetenv("BRISK_UNSET");
    EXPECT_EQ(platform::ExpandEnvironmentStrings("%BRISK_X%/a"), "value/a");
    EXPECT_EQ(platform::ExpandEnvironmentStrings("${BRISK_X}-$BRISK_X"), "value-value");
    // Unknown names, and a lone percent sign as in the next line, are left as they stand instead
    // of becoming empty.
    EXPECT_EQ(platform::ExpandEnvironmentStrings("%BRISK_UNSET%"), "%BRISK_UNSET%");
    EXPECT_EQ(platform::ExpandEnvironmentStrings("100% sure"), "100% sure");
    // Long results are cut without an error: 600 characters come back as 511.
    EXPECT_EQ(platform::ExpandEnvironmentStrings(QString(600, 'x')).size(), 511);
}

}  // namespace
