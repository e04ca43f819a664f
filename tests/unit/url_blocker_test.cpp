#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "blocking/list_match.h"
#include "blocking/url_block_index.h"
#include "blocking/url_blocker.h"
#include "core/folders.h"
#include "core/options.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/test_env.h"

namespace {

class UrlBlockerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetProgramFolderForTesting(home.path() + "/program/");
        QDir().mkpath(home.path() + "/program/DefData");
        SetUrlBlockList({});
        SetUrlBlockingOn(false);
        AddUrlsBlockedToStoredCount(&options);  // start each test from a count of 0
        options.SetInt(TCVIntOption::BlockCount, 0);
    }
    void TearDown() override {
        HoldUrlBlockListBuildsForTesting(false);
        SetUrlBlockList({});
        SetUrlBlockingOn(false);
        platform::SetProgramFolderForTesting({});
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        ASSERT_TRUE(testsupport::WriteFile(path, bytes));
    }
    static QByteArray readFile(const QString& path) {
        return testsupport::ReadFile(path, "<missing>");
    }
    QString programFile(const QString& name) const { return home.path() + "/program/" + name; }

    testsupport::ScopedTestHome home;
    platform::RegistryStore registry{home.configHome() + "/brisklet/registry"};
    TCVOptions options{&registry};
};

TEST_F(UrlBlockerTest, ListIsSortedSoAnExceptionWinsOnlyOverEntriesAfterIt) {
    SetUrlBlockList({"ads.host/banners", "Zed.host", "$ads.host/banners/ok*", "b.host"});
    EXPECT_EQ(UrlBlockList(),
              QStringList({"$ads.host/banners/ok*", "ads.host/banners", "b.host", "Zed.host"}));
    SetUrlBlockingOn(true);
    EXPECT_FALSE(BlockUrlRequest("http://ads.host/banners/ok.gif"));
    EXPECT_TRUE(BlockUrlRequest("http://ads.host/banners/1.gif"));
    EXPECT_TRUE(BlockUrlRequest("https://ads.host/banners/x"));
    EXPECT_FALSE(BlockUrlRequest("http://ads.host/other"));
    // Addresses are lower-cased before matching; the upper-case entry never matches.
    EXPECT_TRUE(BlockUrlRequest("HTTP://ADS.HOST/Banners/2.GIF"));
    EXPECT_FALSE(BlockUrlRequest("http://zed.host/"));
    EXPECT_EQ(GetUrlsBlockedThisRun(), 3);

    // Equal entries ignoring case keep the order they were given in.
    SetUrlBlockList({"B.host", "b.host", "A.host"});
    EXPECT_EQ(UrlBlockList(), QStringList({"A.host", "B.host", "b.host"}));
}

TEST_F(UrlBlockerTest, SwitchedOffNothingIsBlockedOrCounted) {
    SetUrlBlockList({"ads.host"});
    EXPECT_FALSE(UrlBlockingOn());
    EXPECT_FALSE(BlockUrlRequest("http://ads.host/x"));
    EXPECT_EQ(GetUrlsBlockedThisRun(), 0);
    SetUrlBlockingOn(true);
    EXPECT_TRUE(BlockUrlRequest("http://ads.host/x"));
    EXPECT_EQ(GetUrlsBlockedThisRun(), 1);
}

TEST_F(UrlBlockerTest, SwitchFollowsTheStoredSettingAndStartUpLoadsTheFile) {
    options.SetBool(TCVBoolOption::UseUrlBlocking, true);
    ApplyUrlBlocking(&options);
    EXPECT_TRUE(UrlBlockingOn());
    options.SetBool(TCVBoolOption::UseUrlBlocking, false);
    ApplyUrlBlocking(&options);
    EXPECT_FALSE(UrlBlockingOn());

    writeFile(BlockFilePath(&options), "b.host\r\n$a.host/ok\r\na.host\r\n");
    options.SetBool(TCVBoolOption::UseUrlBlocking, true);
    StartUrlBlocking(&options);
    EXPECT_TRUE(UrlBlockingOn());
    EXPECT_EQ(UrlBlockList(), QStringList({"$a.host/ok", "a.host", "b.host"}));
    EXPECT_TRUE(BlockUrlRequest("http://b.host/"));
}

TEST_F(UrlBlockerTest, RequestsBeforeTheStoredListIsReadyWaitForItAndAreChecked) {
    using namespace std::chrono_literals;
    writeFile(BlockFilePath(&options), "b.host\r\n$ads.host/ok\r\nads.host\r\n");
    options.SetBool(TCVBoolOption::UseUrlBlocking, true);
    HoldUrlBlockListBuildsForTesting(true);
    StartUrlBlocking(&options);
    EXPECT_TRUE(UrlBlockingOn());

    // Requests on the engine's thread and a look at the list, all made while it is being built.
    auto blocked =
        std::async(std::launch::async, [] { return BlockUrlRequest("http://ads.host/x"); });
    auto exempt =
        std::async(std::launch::async, [] { return BlockUrlRequest("http://ads.host/ok/1"); });
    auto lines = std::async(std::launch::async, [] { return UrlBlockList(); });
    EXPECT_EQ(blocked.wait_for(300ms), std::future_status::timeout) << "answered unchecked";
    EXPECT_EQ(exempt.wait_for(0ms), std::future_status::timeout);
    EXPECT_EQ(lines.wait_for(0ms), std::future_status::timeout);
    EXPECT_EQ(GetUrlsBlockedThisRun(), 0);

    HoldUrlBlockListBuildsForTesting(false);
    ASSERT_EQ(blocked.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(exempt.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(lines.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(blocked.get());
    EXPECT_FALSE(exempt.get());
    EXPECT_EQ(lines.get(), QStringList({"$ads.host/ok", "ads.host", "b.host"}));
    EXPECT_TRUE(BlockUrlRequest("https://b.host/"));
    EXPECT_EQ(GetUrlsBlockedThisRun(), 2);
}

TEST_F(UrlBlockerTest, AStartAheadOfTheWindowIsTakenOverByTheWindowsStart) {
    using namespace std::chrono_literals;
    writeFile(BlockFilePath(&options), "early.host\r\n");
    SetUrlBlockingOn(true);
    HoldUrlBlockListBuildsForTesting(true);
    StartUrlBlockingEarly(&options);
    // A request made while that list is built waits for it.
    auto early =
        std::async(std::launch::async, [] { return BlockUrlRequest("http://early.host/"); });
    EXPECT_EQ(early.wait_for(300ms), std::future_status::timeout) << "answered unchecked";
    HoldUrlBlockListBuildsForTesting(false);
    ASSERT_EQ(early.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(early.get());

    // The window's start uses the list read ahead of it (the file is not read again) and applies
    // the stored switch.
    writeFile(BlockFilePath(&options), "later.host\r\n");
    options.SetBool(TCVBoolOption::UseUrlBlocking, true);
    SetUrlBlockingOn(false);
    StartUrlBlocking(&options);
    EXPECT_TRUE(UrlBlockingOn());
    EXPECT_EQ(UrlBlockList(), QStringList({"early.host"}));
    EXPECT_TRUE(BlockUrlRequest("http://early.host/"));

    // A later window's start reads the file again.
    StartUrlBlocking(&options);
    EXPECT_EQ(UrlBlockList(), QStringList({"later.host"}));
    EXPECT_TRUE(BlockUrlRequest("http://later.host/"));
    EXPECT_FALSE(BlockUrlRequest("http://early.host/"));
}

TEST_F(UrlBlockerTest, AnUnreadableStoredListIsToldOnTheProgramsThreadAndLeftAlone) {
    QStringList told;
    TCVOptions::SetFailureReporter([&](const QString& message) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        told << message;
    });
    SetUrlBlockList({"old.host"});
    SetUrlBlockingOn(true);
    // A folder where the file belongs opens nowhere.
    ASSERT_TRUE(QDir().mkpath(BlockFilePath(&options)));
    StartUrlBlocking(&options);
    EXPECT_EQ(UrlBlockList(), QStringList());
    EXPECT_FALSE(BlockUrlRequest("http://old.host/"));
    QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 10000);
    EXPECT_TRUE(told.first().contains(QDir::toNativeSeparators(BlockFilePath(&options))))
        << told.first().toStdString();
    EXPECT_TRUE(QFileInfo(BlockFilePath(&options)).isDir());
    TCVOptions::SetFailureReporter({});
}

TEST_F(UrlBlockerTest, AListSetWhileTheStoredOneIsBuiltWinsOverIt) {
    using namespace std::chrono_literals;
    writeFile(BlockFilePath(&options), "stored.host\r\n");
    HoldUrlBlockListBuildsForTesting(true);
    StartUrlBlocking(&options);
    // The user's list from the dialog is set while the stored one is still held back.
    SetUrlBlockList({"chosen.host"});
    SetUrlBlockingOn(true);
    EXPECT_TRUE(BlockUrlRequest("http://chosen.host/"));
    HoldUrlBlockListBuildsForTesting(false);
    // The older list, once built, never comes into force.
    EXPECT_FALSE(BlockUrlRequest("http://stored.host/"));
    EXPECT_EQ(UrlBlockList(), QStringList({"chosen.host"}));
    SetUrlBlockListInBackground({"later.host"});
    EXPECT_TRUE(BlockUrlRequest("http://later.host/"));
    EXPECT_FALSE(BlockUrlRequest("http://stored.host/"));
    EXPECT_FALSE(BlockUrlRequest("http://chosen.host/"));
    EXPECT_EQ(UrlBlockList(), QStringList({"later.host"}));
}

TEST_F(UrlBlockerTest, StoppedBuildsEndAndAListHeldBackNeverComesIntoForce) {
    using namespace std::chrono_literals;
    writeFile(BlockFilePath(&options), "stored.host\r\n");
    SetUrlBlockList({"old.host"});
    SetUrlBlockingOn(true);
    HoldUrlBlockListBuildsForTesting(true);
    StartUrlBlocking(&options);
    SetUrlBlockListInBackground({"other.host"});
    // A request made while both are held back waits for them.
    auto request =
        std::async(std::launch::async, [] { return BlockUrlRequest("http://stored.host/"); });

    // Returns although the builds are still held back: they give up and their threads end.
    StopUrlBlockListBuilds();
    ASSERT_EQ(request.wait_for(30s), std::future_status::ready)
        << "left waiting for a stopped build";
    EXPECT_FALSE(request.get());
    EXPECT_EQ(UrlBlockList(), QStringList({"old.host"}));
    EXPECT_TRUE(BlockUrlRequest("http://old.host/"));
    EXPECT_FALSE(BlockUrlRequest("http://other.host/"));

    // Builds started afterwards run as before.
    HoldUrlBlockListBuildsForTesting(false);
    SetUrlBlockListInBackground({"later.host"});
    EXPECT_EQ(UrlBlockList(), QStringList({"later.host"}));
    EXPECT_TRUE(BlockUrlRequest("http://later.host/"));
}

TEST_F(UrlBlockerTest, StoppingWhileALongListIsBuiltLeavesOneWholeListInForce) {
    QStringList longList;
    for (int i = 0; i < 200000; ++i) longList << QStringLiteral("host%1.example/ads").arg(i);
    SetUrlBlockList({"old.host"});
    SetUrlBlockingOn(true);
    SetUrlBlockListInBackground(longList);
    StopUrlBlockListBuilds();
    // Either the build was stopped before it began or it finished; never a list in between.
    const QStringList inForce = UrlBlockList();
    if (inForce.size() == 1) {
        EXPECT_EQ(inForce, QStringList({"old.host"}));
        EXPECT_TRUE(BlockUrlRequest("http://old.host/"));
    } else {
        EXPECT_EQ(inForce.size(), longList.size());
        EXPECT_TRUE(BlockUrlRequest("http://host199999.example/ads"));
        EXPECT_FALSE(BlockUrlRequest("http://old.host/"));
    }
}

TEST_F(UrlBlockerTest, CountIsAddedToTheStoredTotalOnce) {
    options.SetInt(TCVIntOption::BlockCount, 40);
    SetUrlBlockList({"ads.host"});
    SetUrlBlockingOn(true);
    BlockUrlRequest("http://ads.host/1");
    BlockUrlRequest("http://ads.host/2");
    EXPECT_EQ(UrlBlockTotal(&options), 42);
    EXPECT_EQ(options.GetInt(TCVIntOption::BlockCount), 40);  // grows only at exit
    AddUrlsBlockedToStoredCount(&options);
    EXPECT_EQ(options.GetInt(TCVIntOption::BlockCount), 42);
    EXPECT_EQ(UrlBlockTotal(&options), 42);
    AddUrlsBlockedToStoredCount(&options);
    EXPECT_EQ(options.GetInt(TCVIntOption::BlockCount), 42);
}

TEST_F(UrlBlockerTest, BlockFileComesFromTheDataFolderThenTheProgramFolderThenDefData) {
    const QString path = BlockFilePath(&options);
    EXPECT_EQ(path, GetDataFolder(&options) + "block.dat");

    // Nothing anywhere: an empty list, and no file is made.
    EXPECT_TRUE(LoadBlockFile(&options).isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    // The seed in "DefData" is copied and stays.
    writeFile(programFile("DefData/block.dat"), "seed.host\r\n");
    EXPECT_EQ(LoadBlockFile(&options), QStringList({"seed.host"}));
    EXPECT_EQ(readFile(path), QByteArray("seed.host\r\n"));
    EXPECT_TRUE(QFile::exists(programFile("DefData/block.dat")));

    // An older file beside the program wins over the seed and is moved.
    QFile::remove(path);
    writeFile(programFile("block.dat"), "older.host\nsecond\n");
    EXPECT_EQ(LoadBlockFile(&options), QStringList({"older.host", "second"}));
    EXPECT_FALSE(QFile::exists(programFile("block.dat")));
    EXPECT_EQ(readFile(path), QByteArray("older.host\nsecond\n"));

    // Once the data folder has one, the others are not looked at.
    writeFile(programFile("block.dat"), "ignored\r\n");
    ASSERT_TRUE(SaveBlockFile({"a.host", "", "b.host"}, &options));
    EXPECT_EQ(readFile(path), QByteArray("a.host\r\n\r\nb.host\r\n"));
    EXPECT_EQ(LoadBlockFile(&options), QStringList({"a.host", "", "b.host"}));
    EXPECT_TRUE(QFile::exists(programFile("block.dat")));
}

TEST_F(UrlBlockerTest, RequestsOnManyThreadsWhileTheListIsReplaced) {
    SetUrlBlockList({"ads.host"});
    SetUrlBlockingOn(true);
    constexpr int kThreads = 4;
    constexpr int kRequests = 5000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRequests; ++i) {
                if (!BlockUrlRequest(QStringLiteral("http://ads.host/%1").arg(i))) ++wrong;
                if (BlockUrlRequest(QStringLiteral("http://fine.host/%1").arg(i))) ++wrong;
            }
        });
    }
    // Every list the requests may see blocks the ads host and lets the other through.
    for (int i = 0; i < 200; ++i)
        SetUrlBlockList(i % 2 ? QStringList{"ads.host", "x.host"}
                              : QStringList{"$fine.host", "ads.host/*"});
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(GetUrlsBlockedThisRun(), kThreads * kRequests);
}

// --- The index against the plain scan ---

class RandomLists {
public:
    explicit RandomLists(unsigned seed) : rng_(seed) {}

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }

    QString host() {
        static const char* const labels[] = {"ads",   "a",   "b1",  "pop", "cdn",  "x", "banner",
                                             "tr4ck", "www", "com", "net", "host", "gó"};
        QString h;
        const int parts = 1 + pick(3);
        for (int i = 0; i < parts; ++i) {
            if (i) h += chance(85) ? "." : "-";
            h += QString::fromUtf8(labels[pick(std::size(labels))]);
        }
        return h;
    }
    QString path() {
        // Escapes as the engine sends them ("%20" for a space) belong to addresses too.
        static const char* const parts[] = {"ads",   "img",     "banner", "1.gif", "x",
                                            "ok",    "p.js",    "a?b=1",  "q",     "ad_",
                                            "track", "my%20ad", "a%2fb",  "%7e",   "100%25"};
        QString p;
        const int n = pick(4);
        for (int i = 0; i < n; ++i) {
            p += "/";
            p += parts[pick(std::size(parts))];
        }
        if (chance(30)) p += "/";
        return p;
    }
    QString address() {
        static const char* const schemes[] = {"http://", "https://", "ftp://", "HTTP://", ""};
        QString a = schemes[chance(80) ? pick(2) : pick(std::size(schemes))];
        a += host() + path();
        if (chance(3)) a = randomText(1 + pick(12));
        return a;
    }
    QString randomText(int length) {
        static const QString alphabet = QString::fromUtf8("ab1.:/*?$-_Aé%2");
        QString t;
        for (int i = 0; i < length; ++i) t += alphabet.at(pick(int(alphabet.size())));
        return t;
    }
    // An entry made from an address, mutated the ways list entries differ from addresses.
    QString entry() {
        if (chance(5)) return randomText(pick(8));
        QString e = address();
        if (chance(60)) {
            const qsizetype scheme = e.indexOf("://");
            if (scheme >= 0) e = e.mid(scheme + 3);
        }
        if (chance(40) && e.size() > 2) e.truncate(1 + pick(int(e.size()) - 1));
        const int wildcards = pick(4);
        for (int i = 0; i < wildcards && !e.isEmpty(); ++i) {
            const int at = pick(int(e.size()));
            const QString wild = chance(70) ? "*" : "?";
            if (chance(50))
                e.replace(at, 1 + pick(3), wild);
            else
                e.insert(at, wild);
        }
        if (chance(20)) e.prepend("*");
        if (chance(15)) e += "$";
        if (chance(10)) e += "*";
        if (chance(20)) e.prepend("$");
        if (chance(3)) e = e.toUpper();
        return e;
    }

private:
    std::mt19937 rng_;
};

TEST(UrlBlockIndexTest, GivesTheSameFirstMatchAsThePlainScan) {
    RandomLists gen(20240611);
    int cases = 0;
    int matched = 0;
    int exempt = 0;
    int word = 0, piece = 0, always = 0;
    for (int round = 0; round < 300; ++round) {
        QStringList list;
        const int size = round % 10 == 0 ? gen.pick(5) : 5 + gen.pick(120);
        for (int i = 0; i < size; ++i) list << gen.entry();
        if (round % 2) SortBlockList(list);
        const blocking::TUrlBlockIndex index(list);
        word += index.WordFiledCount();
        piece += index.PieceFiledCount();
        always += index.AlwaysTriedCount();
        for (int i = 0; i < 40; ++i) {
            // Addresses as the blocker sees them (lower-cased) and as they come (any case).
            QString address = gen.address();
            if (gen.chance(80)) address = blocking::LowerCaseAZ(address);
            const QByteArray bytes = address.toUtf8();
            const int expected = blocking::FirstMatchingEntry(list, bytes);
            ASSERT_EQ(index.FirstMatch(bytes), expected)
                << "address " << address.toStdString() << " list "
                << list.join(" | ").toStdString();
            EXPECT_EQ(index.Match(bytes), MatchUrlList(list, address));
            ++cases;
            if (expected >= 0) {
                ++matched;
                if (list.at(expected).startsWith('$')) ++exempt;
            }
        }
    }
    // The generated cases exercise every road: matches, exceptions and each way of filing.
    EXPECT_EQ(cases, 12000);
    EXPECT_GT(matched, cases / 10);
    EXPECT_GT(exempt, 100);
    EXPECT_GT(word, 1000);
    EXPECT_GT(piece, 100);
    EXPECT_GT(always, 50);
}

TEST(UrlBlockIndexTest, FilesEntriesUnderWordsPiecesOrNothing) {
    const blocking::TUrlBlockIndex index(
        {"ads.example.com", "*.doubleclick.net/*", "*banner*", "http://*", "*", "", "$"});
    EXPECT_EQ(index.size(), 7);
    EXPECT_EQ(index.WordFiledCount(), 3);  // "http://*" is filed under its scheme's word
    EXPECT_EQ(index.PieceFiledCount(), 1);
    EXPECT_EQ(index.AlwaysTriedCount(), 1);
    EXPECT_EQ(index.FirstMatch("http://ads.example.com/x"), 0);
    EXPECT_EQ(index.FirstMatch("https://g.doubleclick.net/x"), 1);
    EXPECT_EQ(index.FirstMatch("https://x.host/topbanners"), 2);
    EXPECT_EQ(index.FirstMatch("http://elsewhere/"), 3);
    EXPECT_EQ(index.FirstMatch("https://elsewhere/"), 4);
    EXPECT_EQ(blocking::TUrlBlockIndex().FirstMatch("http://x/"), -1);
}

TEST(UrlBlockIndexTest, EscapedEntriesMatchEscapedAddresses) {
    // Entries are matched against addresses in the form the engine sends them.
    const QStringList list = {"ads.host/my%20banner", "$ads.host/ok%20*", "*/track%2fme"};
    const blocking::TUrlBlockIndex index(list);
    const struct {
        const char* address;
        int first;
    } cases[] = {
        {"http://ads.host/my%20banner.png", 0},  {"https://ads.host/my%20banner", 0},
        {"http://ads.host/my banner.png", -1},   {"http://ads.host/ok%20this.png", 1},
        {"http://other.host/a/track%2fme?x", 2}, {"http://other.host/a/track/me", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(index.FirstMatch(c.address), c.first) << c.address;
        EXPECT_EQ(blocking::FirstMatchingEntry(list, c.address), c.first) << c.address;
    }
}

TEST(SortBlockListTest, OrdersAsTheCaseBlindComparisonDoes) {
    // Letters, digits and punctuation on both sides of the case gap, prefixes and characters
    // outside ASCII (the Kelvin sign folds to "k").
    RandomLists gen(4711);
    static const QString alphabet = QString::fromUtf8("aAbBzZ09_[]^`{}.$*?/-éÉ\u212Akß");
    for (int round = 0; round < 200; ++round) {
        QStringList lines;
        for (int i = 0; i < 30; ++i) {
            QString line;
            const int length = gen.pick(6);
            for (int k = 0; k < length; ++k) line += alphabet.at(gen.pick(int(alphabet.size())));
            lines << line;
        }
        QStringList expected = lines;
        std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        SortBlockList(lines);
        ASSERT_EQ(lines, expected);
        // A list in that order already (as the program stores it) keeps it, equal lines too.
        SortBlockList(lines);
        ASSERT_EQ(lines, expected);
    }
}

}  // namespace
