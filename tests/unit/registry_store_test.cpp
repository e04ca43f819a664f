/*
 * Tests RegistryStore, which keeps each registry hive as a JSON file in a folder and finds keys
 * and values without regard to case. Many tests write through one store and read through another
 * on the same folder, so that the file and not the memory of one object is what counts. A damaged
 * file is set aside under a new name and the hive starts empty, while a failed write leaves the
 * old file in place. The last tests run a separate writer program, two at once or killed part way,
 * and check that values it reported as stored are still there.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "platform/registry/registry_store.h"
#include "support/test_env.h"

// Readable failure messages for Qt strings.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
// GoogleTest finds PrintTo through argument-dependent lookup, so it must stand in the global
// namespace, where Qt's types are declared, and not in the unnamed namespace below.
static void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}

using platform::Hive;
using platform::RegistryStore;
using platform::RegType;
using platform::RegValue;

namespace {

const QString kKey = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

// QSaveFile writes to a temporary file and renames it on commit, so a store reading at the same
// moment never meets half a file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

// Lists the files set aside as damaged, such as "HKCU.json.damaged-...", in order of name.
QStringList damagedCopies(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.damaged-*")}, QDir::Files, QDir::Name);
}

class RegistryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // The subfolder does not exist when a test starts. The store has to create it on the first
    // write, and a test can check that reading alone does not.
    QString folder() const { return dir_.path() + QStringLiteral("/registry"); }
};

TEST_F(RegistryStoreTest, NamesMatchWithoutRegardToCaseAndKeepTheirCase) {
    RegistryStore store(folder());
    ASSERT_TRUE(store.setString(Hive::CurrentUser, kKey, QStringLiteral("Height"), "600"));

    // Each part of the path is spelled in another case than the one stored.
    EXPECT_TRUE(store.keyExists(Hive::CurrentUser, "SOFTWARE\\marrowby\\BRISK\\currentversion"));
    EXPECT_EQ(
        store.stringValue(Hive::CurrentUser, "software\\MARROWBY\\Brisk\\CurrentVersion", "HEIGHT"),
        "600");
    // Writing under another spelling replaces the value and keeps the first spelling.
    ASSERT_TRUE(store.setString(Hive::CurrentUser, "SOFTWARE\\MARROWBY\\BRISK\\CURRENTVERSION",
                                "height", "700"));
    EXPECT_EQ(store.valueNames(Hive::CurrentUser, kKey), QStringList{"Height"});
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, kKey, "Height"), "700");
    // The lookup uses "software", but the answer keeps the case in which the key was first made.
    EXPECT_EQ(store.subKeyNames(Hive::CurrentUser, "software"), QStringList{"Marrowby"});
    // Non-ASCII names fold too.
    ASSERT_TRUE(store.setString(Hive::CurrentUser, QStringLiteral("Software\\Ärger"),
                                QStringLiteral("Größe"), "1"));
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, QStringLiteral("SOFTWARE\\äRGER"),
                                QStringLiteral("GRÖSSE")),
              std::nullopt);  // simple case folding: ß is not SS
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, QStringLiteral("SOFTWARE\\äRGER"),
                                QStringLiteral("GRÖßE")),
              "1");
}

TEST_F(RegistryStoreTest, KeyPathsIgnoreLeadingTrailingAndDoubledSeparators) {
    RegistryStore store(folder());
    ASSERT_TRUE(store.setString(Hive::CurrentUser, "Software\\Marrowby\\brisk\\", "A", "1"));
    for (const char* path : {"Software\\Marrowby\\brisk", "\\Software\\Marrowby\\brisk",
                             "Software\\\\Marrowby\\brisk\\"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(store.stringValue(Hive::CurrentUser, path, "A"), "1");
    }
    // The extra separators must not have produced a second key or one with an empty name.
    EXPECT_EQ(store.subKeyNames(Hive::CurrentUser, "Software\\Marrowby"), QStringList{"brisk"});
}

TEST_F(RegistryStoreTest, EveryTypeSurvivesTheFile) {
    QByteArray allBytes;
    // Covers each byte value once, including zero, which would cut the data short if it were
    // handled as a C string.
    for (int b = 0; b < 256; ++b) allBytes.append(char(b));
    // The rows aim at what a text file loses easily: control characters, characters outside ASCII,
    // empty data, and 0xFFFFFFFF, which does not fit a signed 32-bit number. The empty name is the
    // key's default value.
    const std::vector<std::pair<QString, RegValue>> cases = {
        {"plain", RegValue::fromString("hello")},
        {"empty", RegValue::fromString("")},
        {"escapes", RegValue::fromString("quote \" backslash \\ tab \t newline \n cr \r bell \a")},
        {"unicode", RegValue::fromString(QStringLiteral("Grüße, 日本, 🙂"))},
        {"expand", RegValue::fromExpandString("%HOME%\\x")},
        {"binary", RegValue::fromBinary(allBytes)},
        {"empty binary", RegValue::fromBinary({})},
        {"zero", RegValue::fromDWord(0)},
        {"max", RegValue::fromDWord(0xFFFFFFFFu)},
        {"", RegValue::fromString("the key's default value")},
        {"name \"with\" \\odd/ chars", RegValue::fromDWord(7)},
    };
    {
        // The writer is destroyed at the end of this scope, so the reader below can know the
        // values only from the file.
        RegistryStore writer(folder());
        for (const auto& [name, value] : cases)
            ASSERT_TRUE(writer.setValue(Hive::LocalMachine, "Types", name, value))
                << name.toStdString();
    }
    RegistryStore reader(folder());
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(reader.value(Hive::LocalMachine, "Types", name), value);
    }
    // Each hive has a file of its own.
    EXPECT_TRUE(QFile::exists(reader.hiveFilePath(Hive::LocalMachine)));
    // Only the hive that was written has a file; creating the stores made none for the others.
    EXPECT_FALSE(QFile::exists(reader.hiveFilePath(Hive::CurrentUser)));
    EXPECT_FALSE(reader.keyExists(Hive::ClassesRoot, "Types"));
}

TEST_F(RegistryStoreTest, StringValueAnswersOnlyForTextTypes) {
    RegistryStore store(folder());
    ASSERT_TRUE(store.setValue(Hive::CurrentUser, "K", "bin", RegValue::fromBinary("abc")));
    ASSERT_TRUE(store.setValue(Hive::CurrentUser, "K", "num", RegValue::fromDWord(1)));
    ASSERT_TRUE(store.setValue(Hive::CurrentUser, "K", "exp", RegValue::fromExpandString("%x%")));
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, "K", "bin"), std::nullopt);
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, "K", "num"), std::nullopt);
    // Expandable text is handed back as stored, with nothing put in place of "%x%".
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, "K", "exp"), "%x%");
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, "K", "missing"), std::nullopt);
}

TEST_F(RegistryStoreTest, ValuesKeepCreationOrderAndSubkeysSortWithoutCase) {
    RegistryStore store(folder());
    // Values keep the order in which they were made. Changing "ALPHA" leaves Alpha in second
    // place, while deleting and setting "mid" again moves it to the end: zeta, Alpha, beta, mid.
    for (const char* name : {"zeta", "Alpha", "mid", "beta"})
        ASSERT_TRUE(store.setString(Hive::CurrentUser, "Order", name, "x"));
    ASSERT_TRUE(store.setString(Hive::CurrentUser, "Order", "ALPHA", "changed"));  // in place
    ASSERT_TRUE(store.deleteValue(Hive::CurrentUser, "Order", "mid"));
    ASSERT_TRUE(store.setString(Hive::CurrentUser, "Order", "mid", "again"));  // goes last
    for (const char* name : {"beta", "Alpha", "gamma", "ALPHA2", "_under", "Beta1"})
        ASSERT_TRUE(store.createKey(Hive::CurrentUser, QStringLiteral("Order\\") + name));

    const QStringList values{"zeta", "Alpha", "beta", "mid"};
    // "_" is 0x5F, which lies above "A" (0x41) but below "a" (0x61). Its first place therefore
    // shows that names are compared in lower case. "Alpha" comes before "ALPHA2" because it is the
    // shorter of two otherwise equal names.
    const QStringList keys{"_under", "Alpha", "ALPHA2", "beta", "Beta1", "gamma"};
    EXPECT_EQ(store.valueNames(Hive::CurrentUser, "Order"), values);
    EXPECT_EQ(store.subKeyNames(Hive::CurrentUser, "Order"), keys);
    // A new store has to give both orders from the file alone.
    RegistryStore reloaded(folder());
    EXPECT_EQ(reloaded.valueNames(Hive::CurrentUser, "Order"), values);
    EXPECT_EQ(reloaded.subKeyNames(Hive::CurrentUser, "Order"), keys);
    EXPECT_EQ(reloaded.stringValue(Hive::CurrentUser, "Order", "alpha"), "changed");
}

TEST_F(RegistryStoreTest, KeysAreCreatedWithParentsAndDeletedWithEverythingBelow) {
    RegistryStore store(folder());
    EXPECT_TRUE(store.createKey(Hive::ClassesRoot, "a\\b\\c"));
    EXPECT_TRUE(store.createKey(Hive::ClassesRoot, "a\\b\\c"));  // exists afterwards
    EXPECT_TRUE(store.keyExists(Hive::ClassesRoot, "a\\b"));
    ASSERT_TRUE(store.setString(Hive::ClassesRoot, "a\\b\\c\\d", "v", "1"));
    ASSERT_TRUE(store.setString(Hive::ClassesRoot, "a\\b", "w", "2"));
    ASSERT_TRUE(store.createKey(Hive::ClassesRoot, "a\\other"));

    // Deleting "A\B" takes c, d and their values along, and leaves the neighbour "other" in place.
    EXPECT_TRUE(store.deleteKey(Hive::ClassesRoot, "A\\B"));
    EXPECT_FALSE(store.deleteKey(Hive::ClassesRoot, "a\\b"));  // already gone
    EXPECT_FALSE(store.deleteKey(Hive::ClassesRoot, "x\\y"));
    EXPECT_FALSE(store.deleteKey(Hive::ClassesRoot, ""));  // the hive itself stays
    for (const char* gone : {"a\\b", "a\\b\\c", "a\\b\\c\\d"})
        EXPECT_FALSE(store.keyExists(Hive::ClassesRoot, gone)) << gone;
    EXPECT_EQ(store.subKeyNames(Hive::ClassesRoot, "a"), QStringList{"other"});
    // Recreating a deleted key does not bring its old contents back.
    ASSERT_TRUE(store.createKey(Hive::ClassesRoot, "a\\b\\c\\d"));
    // The value v was stored in this very key before the delete, so an empty list shows that it
    // did not survive.
    EXPECT_EQ(store.valueNames(Hive::ClassesRoot, "a\\b\\c\\d"), QStringList());

    RegistryStore reloaded(folder());
    // The outer parentheses are needed because the commas inside the braces would otherwise split
    // the macro's arguments. The key b is back only as the parent of c and d, without its old
    // value w.
    EXPECT_EQ(reloaded.subKeyNames(Hive::ClassesRoot, "a"), (QStringList{"b", "other"}));
    EXPECT_FALSE(reloaded.valueExists(Hive::ClassesRoot, "a\\b", "w"));
    EXPECT_TRUE(reloaded.keyExists(Hive::ClassesRoot, "a\\b\\c\\d"));

    EXPECT_TRUE(store.deleteValue(Hive::ClassesRoot, "a\\b\\c\\d", "none") == false);
    ASSERT_TRUE(store.setString(Hive::ClassesRoot, "a", "v", "1"));
    EXPECT_TRUE(store.deleteValue(Hive::ClassesRoot, "A", "V"));
    EXPECT_FALSE(reloaded.valueExists(Hive::ClassesRoot, "a", "v"));
}

TEST_F(RegistryStoreTest, MissingThingsReadAsNothingAndReadsWriteNoFiles) {
    RegistryStore store(folder());
    EXPECT_FALSE(store.keyExists(Hive::CurrentUser, kKey));
    EXPECT_TRUE(store.keyExists(Hive::CurrentUser, ""));  // the hive's root always exists
    EXPECT_FALSE(store.valueExists(Hive::CurrentUser, kKey, "Height"));
    EXPECT_EQ(store.value(Hive::CurrentUser, kKey, "Height"), std::nullopt);
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, kKey, "Height"), std::nullopt);
    EXPECT_TRUE(store.subKeyNames(Hive::CurrentUser, kKey).isEmpty());
    EXPECT_TRUE(store.valueNames(Hive::CurrentUser, kKey).isEmpty());
    EXPECT_FALSE(store.deleteValue(Hive::CurrentUser, kKey, "Height"));
    // Neither the reads nor the failed delete may create the folder.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(RegistryStoreTest, ASecondStoreOnTheSameFolderSeesEveryChangeAtOnce) {
    RegistryStore first(folder());
    RegistryStore second(folder());
    // Makes the second store load the still empty hive. The reads below must then notice a change,
    // instead of passing because they load for the first time.
    EXPECT_FALSE(second.keyExists(Hive::CurrentUser, kKey));  // loaded before any write

    ASSERT_TRUE(first.setString(Hive::CurrentUser, kKey, "Left", "10"));
    EXPECT_EQ(second.stringValue(Hive::CurrentUser, kKey, "Left"), "10");
    // The second store must add to what the first one wrote. Saving from the copy it loaded
    // earlier would drop Left.
    ASSERT_TRUE(second.setString(Hive::CurrentUser, kKey, "Top", "20"));
    EXPECT_EQ(first.valueNames(Hive::CurrentUser, kKey), (QStringList{"Left", "Top"}));
    // Same size, same key, within the same clock tick: still seen.
    ASSERT_TRUE(first.setString(Hive::CurrentUser, kKey, "Left", "11"));
    // The value went from "10" to "11", so the file keeps its length, and neither size nor time is
    // certain to show the change.
    EXPECT_EQ(second.stringValue(Hive::CurrentUser, kKey, "Left"), "11");
    ASSERT_TRUE(first.deleteKey(Hive::CurrentUser, "Software"));
    EXPECT_FALSE(second.keyExists(Hive::CurrentUser, "Software"));
}

TEST_F(RegistryStoreTest, AFileChangedByHandIsNoticedSoon) {
    RegistryStore store(folder());
    ASSERT_TRUE(store.setString(Hive::CurrentUser, "K", "v", "old"));
    // This read makes sure that the old content is in memory before the file is replaced.
    ASSERT_EQ(store.stringValue(Hive::CurrentUser, "K", "v"), "old");
    // An editor does not tell running instances: the store notices by the file's time.
    writeFile(
        store.hiveFilePath(Hive::CurrentUser),
        R"({"keys": [{"key": "K", "values": [{"name": "v", "type": "SZ", "data": "new"}]}]})");
    QElapsedTimer timer;
    timer.start();
    // The change need not be seen on the very next read, so the test asks again every 20 ms and
    // gives up after five seconds.
    while (store.stringValue(Hive::CurrentUser, "K", "v") != "new" && !timer.hasExpired(5000))
        QThread::msleep(20);
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, "K", "v"), "new");
}

TEST_F(RegistryStoreTest, TheHiveFileIsReadableJson) {
    QDir().mkpath(folder());
    // In a raw string both backslashes reach the file, where JSON reads them as one separator. The
    // second key has no "values" member at all and must still load.
    writeFile(folder() + "/HKCU.json", R"({
  "hive": "HKEY_CURRENT_USER",
  "keys": [
    {"key": "Software\\Marrowby\\brisk\\CurrentVersion", "values": [
      {"name": "Height", "type": "SZ", "data": "600"},
      {"name": "Path", "type": "EXPAND_SZ", "data": "%HOME%"},
      {"name": "Placement", "type": "BINARY", "data": "AQID"},
      {"name": "Count", "type": "DWORD", "data": 4294967295}
    ]},
    {"key": "Software\\Empty"}
  ]
})");
    RegistryStore store(folder());
    EXPECT_EQ(store.valueNames(Hive::CurrentUser, kKey),
              (QStringList{"Height", "Path", "Placement", "Count"}));
    // "AQID" is Base64 for the three bytes 01 02 03.
    EXPECT_EQ(store.value(Hive::CurrentUser, kKey, "Placement"),
              RegValue::fromBinary(QByteArray("\x01\x02\x03")));
    EXPECT_EQ(store.value(Hive::CurrentUser, kKey, "Count"), RegValue::fromDWord(0xFFFFFFFFu));
    EXPECT_EQ(store.value(Hive::CurrentUser, kKey, "Path"), RegValue::fromExpandString("%HOME%"));
    EXPECT_TRUE(store.keyExists(Hive::CurrentUser, "Software\\Empty"));

    // What the store writes reads back the same way, one value to a line.
    ASSERT_TRUE(store.setString(Hive::CurrentUser, kKey, "Width", "800"));
    const QByteArray text = testsupport::ReadFile(store.hiveFilePath(Hive::CurrentUser));
    // Compares the exact text, spaces and member order included, so a change in how the store lays
    // out its file shows up here.
    EXPECT_TRUE(text.contains(R"({"name": "Width", "type": "SZ", "data": "800"})")) << text.data();
    EXPECT_TRUE(text.contains(R"({"name": "Placement", "type": "BINARY", "data": "AQID"})"));
    EXPECT_TRUE(text.contains(R"("key": "Software\\Empty")"));
    EXPECT_FALSE(text.contains(R"("key": "Software",)"));  // implied by its subkeys
}

TEST_F(RegistryStoreTest, ADamagedFileIsKeptAsideOnceAndTheHiveStartsEmpty) {
    // The four backslashes of the literal are two in the file and one separator after JSON
    // decoding. The whole path is then 100001 names deep, far beyond the 512 that the store
    // accepts.
    const QByteArray deepPath = QByteArray("a\\\\").repeated(100000) + "a";
    // The rows go from content that is no JSON at all to valid JSON that breaks the hive's own
    // rules. For example, 4294967296 is one more than a DWORD can hold, and "1" in quotes is not
    // accepted as a number.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        // Valid JSON that a recursive reader could not get through: set aside all the same.
        {"nested 50,000 deep",
         "{\"keys\": " + QByteArray(50000, '[') + QByteArray(50000, ']') + "}"},
        {"a key path 100,000 deep", R"({"keys": [{"key": ")" + deepPath + R"(", "values": []}]})"},
        {"not JSON", "this is not a hive"},
        {"cut short", R"({"keys": [{"key": "K", "values": [{"name": "v", "ty)"},
        {"empty file", ""},
        {"keys not a list", R"({"keys": {"K": 1}})"},
        {"unknown type",
         R"({"keys": [{"key": "K", "values": [{"name": "v", "type": "QWORD", "data": 1}]}]})"},
        {"number as text",
         R"({"keys": [{"key": "K", "values": [{"name": "v", "type": "DWORD", "data": "1"}]}]})"},
        {"number too big",
         R"({"keys": [{"key": "K", "values": [{"name": "v", "type": "DWORD", "data": 4294967296}]}]})"},
        {"bad base64",
         R"({"keys": [{"key": "K", "values": [{"name": "v", "type": "BINARY", "data": "*!*"}]}]})"},
    };
    for (const auto& [label, content] : cases) {
        SCOPED_TRACE(label);
        // Each case gets a folder of its own, so exactly one damaged copy can be expected below.
        QTemporaryDir dir;
        const QString hivePath = dir.path() + "/HKCU.json";
        writeFile(hivePath, content);

        RegistryStore store(dir.path());
        // The capture starts after the constructor, so the one expected message has to come from
        // the first access to the hive.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(store.keyExists(Hive::CurrentUser, "K"));
        // A hive that was set aside must accept writes at once, without a new store being opened.
        EXPECT_TRUE(store.setString(Hive::CurrentUser, "K", "fresh", "1"));
        EXPECT_EQ(store.stringValue(Hive::CurrentUser, "K", "fresh"), "1");
        // Reads the fresh file that the first store wrote; it must not report damage again.
        RegistryStore another(dir.path());
        EXPECT_EQ(another.stringValue(Hive::CurrentUser, "K", "fresh"), "1");
        const std::string err = testing::internal::GetCapturedStderr();

        const QStringList copies = damagedCopies(dir.path());
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(copies[0].startsWith("HKCU.json.damaged-"));
        // The copy holds the damaged content byte for byte, so nothing in it is lost for a later
        // repair by hand.
        EXPECT_EQ(testsupport::ReadFile(dir.path() + "/" + copies[0]), content);
        const QString message = QString::fromStdString(err);
        // One line for all the calls on both stores, naming the hive file and the copy it was
        // moved to.
        EXPECT_EQ(message.count('\n'), 1) << err;
        EXPECT_TRUE(message.contains(hivePath)) << err;
        EXPECT_TRUE(message.contains(dir.path() + "/" + copies[0])) << err;
    }
}

TEST_F(RegistryStoreTest, KeyPathsDeeperThanTheLimitAreRefused) {
    RegistryStore store(folder());
    // Builds a path of the given number of names, so a depth of 3 gives "k\k\k".
    const auto path = [](int depth) {
        QStringList names;
        for (int i = 0; i < depth; ++i) names << "k";
        return names.join('\\');
    };
    // 512 names are the deepest path accepted; one more is refused by setString and createKey
    // alike.
    EXPECT_TRUE(store.setString(Hive::CurrentUser, path(512), "v", "1"));
    EXPECT_FALSE(store.setString(Hive::CurrentUser, path(513), "v", "1"));
    EXPECT_FALSE(store.createKey(Hive::CurrentUser, path(100000)));
    // The refused write must not have left the key behind in memory.
    EXPECT_FALSE(store.keyExists(Hive::CurrentUser, path(513)));
    // The deepest path that can be written must also load again, otherwise the store would set
    // aside its own file as damaged.
    RegistryStore reloaded(folder());
    EXPECT_EQ(reloaded.stringValue(Hive::CurrentUser, path(512), "v"), "1");
}

TEST_F(RegistryStoreTest, SeveralValuesAreOneChangeOfTheFile) {
    RegistryStore store(folder());
    RegistryStore other(folder());
    ASSERT_TRUE(store.setString(Hive::CurrentUser, kKey, "Kept", "theirs"));
    // Only the difference matters, as the value stored above has already been counted.
    const quint64 before = store.changeCount(Hive::CurrentUser);
    std::vector<std::pair<QString, RegValue>> values;
    for (int i = 0; i < 30; ++i)
        values.emplace_back(QString("V%1").arg(i), RegValue::fromString(QString::number(i)));
    ASSERT_TRUE(store.setValues(Hive::CurrentUser, kKey, values));
    // Thirty values raise the count by one, not by thirty, because they are written together.
    EXPECT_EQ(store.changeCount(Hive::CurrentUser), before + 1);
    // The same values again change nothing and write nothing.
    ASSERT_TRUE(store.setValues(Hive::CurrentUser, kKey, values));
    EXPECT_EQ(store.changeCount(Hive::CurrentUser), before + 1);
    EXPECT_EQ(other.stringValue(Hive::CurrentUser, kKey, "V29"), "29");
    // The value that was there before must still be there: setValues adds to the key and does not
    // replace its content.
    EXPECT_EQ(other.stringValue(Hive::CurrentUser, kKey, "Kept"), "theirs");
}

TEST_F(RegistryStoreTest, ADamagedCopyIsNeverOverwritten) {
    QDir().mkpath(folder());
    const QString hivePath = folder() + "/HKLM.json";
    testing::internal::CaptureStderr();
    for (const QByteArray& content : {QByteArray("first damage"), QByteArray("second damage")}) {
        writeFile(hivePath, content);
        // A new store for each round starts with nothing loaded, so it has to read the newly
        // damaged file.
        RegistryStore store(folder());
        // The empty path names the root of the hive; asking for its values is what makes the store
        // load the file and set it aside.
        EXPECT_EQ(store.valueNames(Hive::LocalMachine, ""), QStringList());
    }
    // The messages are captured only to keep them out of the test's output; their text is checked
    // in another test.
    testing::internal::GetCapturedStderr();
    const QStringList copies = damagedCopies(folder());
    ASSERT_EQ(copies.size(), 2);
    QList<QByteArray> contents{testsupport::ReadFile(folder() + "/" + copies[0]),
                               testsupport::ReadFile(folder() + "/" + copies[1])};
    // Sorted by content because the names of the copies need not follow the order of the damage.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (QList<QByteArray>{"first damage", "second damage"}));
}

TEST_F(RegistryStoreTest, AFailedWriteReturnsFalseAndKeepsTheOldFile) {
    RegistryStore store(folder());
    ASSERT_TRUE(store.setString(Hive::CurrentUser, "K", "kept", "yes"));
    const QString path = store.hiveFilePath(Hive::CurrentUser);
    const QByteArray before = testsupport::ReadFile(path);

    // Let no file grow much beyond the current hive: the next write cannot be completed.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the store can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Leaves 64 bytes of room, far less than the 4096 characters written next. Only the soft limit
    // is lowered, so the old one can be set again without special rights.
    small.rlim_cur = rlim_t(before.size() + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written =
        store.setString(Hive::CurrentUser, "K", "big", QString(4096, QLatin1Char('x')));
    // The limit applies to the whole process, so it is lifted before the checks below and before
    // anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_EQ(store.stringValue(Hive::CurrentUser, "K", "kept"), "yes");
    // The value must be gone from memory too, or the store would answer with something the file
    // does not hold.
    EXPECT_FALSE(store.valueExists(Hive::CurrentUser, "K", "big"));
    // One failure must not block later writes, and this one must not carry "big" into the file
    // with it.
    EXPECT_TRUE(store.setString(Hive::CurrentUser, "K", "after", "1"));
    EXPECT_EQ(store.valueNames(Hive::CurrentUser, "K"), (QStringList{"kept", "after"}));
}

TEST_F(RegistryStoreTest, ThreadsShareOneStoreSafely) {
    RegistryStore store(folder());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int n = 0; n < 40; ++n) {
                const QString name = QStringLiteral("t%1_%2").arg(t).arg(n);
                // Results are not checked inside the threads; a lost write shows up in the count
                // after they are joined.
                store.setString(Hive::CurrentUser, "Threads", name, name);
                store.stringValue(Hive::CurrentUser, "Threads", name);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    RegistryStore reloaded(folder());
    // Four threads with 40 different names each make 160 values. A new store does the counting, so
    // all of them have to be in the file.
    EXPECT_EQ(reloaded.valueNames(Hive::CurrentUser, "Threads").size(), 160);
    EXPECT_EQ(reloaded.stringValue(Hive::CurrentUser, "Threads", "t3_39"), "t3_39");
}

TEST(RegistryStoreInstance, LivesInTheConfigFolderAndFollowsTheEnvironmentAfterReset) {
    testsupport::ScopedTestHome home;
    // The shared store fixes its folder when it is created, so one left from before must be
    // dropped for the new home to take effect.
    RegistryStore::resetInstance();
    EXPECT_EQ(RegistryStore::instance().folder(), home.configHome() + "/brisklet/registry");
    EXPECT_EQ(&RegistryStore::instance(), &RegistryStore::instance());
    EXPECT_EQ(RegistryStore::instance().hiveFilePath(Hive::CurrentUser),
              home.configHome() + "/brisklet/registry/HKCU.json");

    // Changing the environment does not move a store that already exists; the folder changes only
    // after the reset below, when it falls back to .config in the home folder.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryStore::instance().folder(), home.configHome() + "/brisklet/registry");
    RegistryStore::resetInstance();
    EXPECT_EQ(RegistryStore::instance().folder(), home.path() + "/.config/brisklet/registry");
    // Leaves no shared store behind that still points into this test's temporary home.
    RegistryStore::resetInstance();
}

// --- Several processes at once ------------------------------------------------------------

QString writerProgram() {
    return testsupport::programDir() + QStringLiteral("/registry_writer");
}

TEST_F(RegistryStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    RegistryStore store(folder());
    // Loads the empty hive now, so that the reads after both writers have finished must notice
    // work done by other processes.
    EXPECT_FALSE(store.keyExists(Hive::CurrentUser, "Software\\Stress"));  // loaded beforehand

    QProcess a, b;
    // The arguments are the folder, a prefix for the value names and the number of values. Value 7
    // of writer "a" is named "a7" and holds "data-a7".
    a.start(writerProgram(), {folder(), "a", "1000"});
    b.start(writerProgram(), {folder(), "b", "1000"});
    ASSERT_TRUE(a.waitForStarted());
    ASSERT_TRUE(b.waitForStarted());
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().data();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().data();

    // The store loaded before the writers ran sees their work without being told.
    const QStringList names = store.valueNames(Hive::CurrentUser, "Software\\Stress");
    // Two writers with 1000 values each. If one saved from a copy read before the other's last
    // write, values would be missing here.
    EXPECT_EQ(names.size(), 2000);
    for (const char* prefix : {"a", "b"}) {
        for (int n = 0; n < 1000; ++n) {
            const QString name = prefix + QString::number(n);
            ASSERT_EQ(store.stringValue(Hive::CurrentUser, "Software\\Stress", name),
                      "data-" + name);
        }
    }
}

TEST_F(RegistryStoreTest, AWriterKilledAtAnyMomentLeavesAHiveThatLoads) {
    // Each run draws a new seed. The trace prints it on failure, so the same random choices can be
    // made again, though the exact moment of a kill still varies.
    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Holds what the writers reported as stored. It grows over all rounds, so each check also
    // covers values from earlier rounds.
    QHash<QString, QString> acknowledged;

    for (int round = 0; round < 12; ++round) {
        // The prefix keeps the names of the rounds apart, "r0_5" and "r1_5" for instance, so a
        // later writer cannot cover up a value lost earlier.
        const QString prefix = QStringLiteral("r%1_").arg(round);
        QProcess writer;
        // 100000 values are far more than the 30 waited for at most, so that the writer is still
        // busy when it is killed.
        writer.start(writerProgram(), {folder(), prefix, "100000"});
        ASSERT_TRUE(writer.waitForStarted());
        // Kill it once it has stored a random number of values, part way into the next one.
        const int target = std::uniform_int_distribution<int>(1, 30)(random);
        QByteArray out;
        // The writer prints one line for each value it has stored, so counting line ends counts
        // finished writes.
        while (out.count('\n') < target) {
            ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().data();
            out += writer.readAllStandardOutput();
        }
        // A pause of up to 3 ms moves the kill to different points within the steps of a write.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        // Lines printed between the last read and the kill are still in the pipe, and they count
        // as acknowledged too.
        out += writer.readAllStandardOutput();
        const QList<QByteArray> lines = out.split('\n');
        // Output of "0\n1\n2" splits into three pieces and the "2" is dropped, because it could be
        // the start of a longer number.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {  // the last piece may be cut short
            const QString name = prefix + QString::fromLatin1(lines[i]);
            acknowledged.insert(name, "data-" + name);
        }

        testing::internal::CaptureStderr();
        // A new store sees the file just as the killed writer left it.
        RegistryStore check(folder());
        const QStringList names = check.valueNames(Hive::CurrentUser, "Software\\Stress");
        // Whatever is in the hive must be whole, including a value that was stored but not yet
        // reported.
        for (const QString& name : names) {
            ASSERT_EQ(check.stringValue(Hive::CurrentUser, "Software\\Stress", name),
                      "data-" + name);
        }
        // The other direction: a value once reported as stored may not be missing.
        for (auto it = acknowledged.cbegin(); it != acknowledged.cend(); ++it)
            ASSERT_TRUE(names.contains(it.key())) << it.key().toStdString();
        // Silence and the absence of damaged copies show that the hive was read normally. Without
        // these checks, a hive set aside and started anew could go unnoticed until values were
        // missed.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(damagedCopies(folder()), QStringList());
    }
}

}  // namespace
