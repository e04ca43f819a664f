/*
 * Checks how IniDocument reads, edits and saves INI text. A table of small texts drives the lookup
 * rules, each case parsed from bytes and asked for one key. The tests after it work on whole
 * documents: listing, writing back unchanged, edits that leave other lines alone, refused names,
 * and files. Names are matched without regard to case, and the first of two equal names wins, in
 * lookups as in listings.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/ini_document.h"
#include "support/test_env.h"

using core::IniDocument;

namespace {

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The name also becomes part of the test's name; value is compared only when found is true.
struct LookupCase {
    const char* name;
    QByteArray text;
    QString section;
    QString key;
    bool found;
    QString value;
};

class IniLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsValueAsWindowsWouldRead) {
    const LookupCase& c = GetParam();
    const IniDocument doc = IniDocument::fromBytes(c.text);
    EXPECT_EQ(doc.hasKey(c.section, c.key), c.found);
    // The marker default tells a missing key from an empty value: "K=" must give "", not the
    // marker.
    EXPECT_EQ(doc.value(c.section, c.key, QStringLiteral("<default>")),
              c.found ? c.value : QStringLiteral("<default>"));
}

// Text that is not valid UTF-8 is read as Windows-1252: in that case's text the byte E9 is
// followed by a space, which cannot continue a UTF-8 character.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookup,
    testing::Values(
        LookupCase{"plain", "[MAIN]\nHost=dms.example\n", "MAIN", "Host", true, "dms.example"},
        LookupCase{"crlf", "[MAIN]\r\nHost=dms.example\r\nPort=80\r\n", "MAIN", "Host", true,
                   "dms.example"},
        LookupCase{"no final newline", "[MAIN]\nHost=last", "MAIN", "Host", true, "last"},
        LookupCase{"section case", "[Main]\nHost=a\n", "MAIN", "Host", true, "a"},
        LookupCase{"key case", "[MAIN]\nhOST=a\n", "main", "HOST", true, "a"},
        LookupCase{"value to end of line", "[S]\nK=a ; not a comment = x\n", "S", "K", true,
                   "a ; not a comment = x"},
        LookupCase{"blanks around key and value", "[S]\n  K \t=  spaced value \t\r\n", "S", "K",
                   true, "spaced value"},
        LookupCase{"empty value", "[S]\nK=\n", "S", "K", true, ""},
        LookupCase{"comment line", "[S]\n;K=commented\n", "S", "K", false, ""},
        LookupCase{"indented comment", "[S]\n   ;K=commented\n", "S", "K", false, ""},
        LookupCase{"key in another section", "[A]\nK=1\n[B]\nX=2\n", "B", "K", false, ""},
        LookupCase{"before any section", "K=orphan\n[S]\n", "S", "K", false, ""},
        LookupCase{"first key wins", "[S]\nK=first\nk=second\n", "S", "K", true, "first"},
        LookupCase{"first section wins", "[S]\nK=first\n[s]\nK=second\n", "S", "K", true, "first"},
        LookupCase{"header with blanks", "  [ Spaced ]  \nK=v\n", "Spaced", "K", true, "v"},
        LookupCase{"line without equals", "[S]\nnot an entry\nK=v\n", "S", "not an entry", false,
                   ""},
        LookupCase{"value with brackets", "[S]\nK=[x]\n", "S", "K", true, "[x]"},
        LookupCase{"utf8 bom", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", true, "v"},
        LookupCase{"utf8 text", "[S]\nK=caf\xC3\xA9 \xE2\x82\xAC\n", "S", "K", true,
                   QStringLiteral(u"café €")},
        LookupCase{"windows-1252 text", "[S]\nK=caf\xE9 \x80 \x96 \x9F \x81\n", "S", "K", true,
                   QStringLiteral(u"café € – Ÿ \u0081")},
        LookupCase{"empty key is no key", "[S]\n=v\n", "S", "", false, ""},
        LookupCase{"missing section", "[S]\nK=v\n", "T", "K", false, ""}),
    [](const testing::TestParamInfo<LookupCase>& param) {
        // GoogleTest allows only letters, digits and underscores here and needs unique names, so
        // two cases must not differ in punctuation alone: "utf8 bom" becomes utf8_bom.
        std::string name = param.param.name;
        for (char& ch : name) {
            // A negative char passed to isalnum is undefined behaviour, hence the cast.
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(IniDocument, ListsSectionsAndKeysInFileOrderWithoutDuplicates) {
    const IniDocument doc = IniDocument::fromText(
        "; header comment\n[Zeta]\nb=1\na=2\nB=3\n\n[alpha]\nx=1\n[ZETA]\nc=4\n");
    EXPECT_EQ(doc.sectionNames(), (QStringList{"Zeta", "alpha"}));
    // B=3 repeats b and is not listed again; c=4 is under the second Zeta header, so it is not
    // listed either.
    EXPECT_EQ(doc.keys("zeta"), (QStringList{"b", "a"}));
    EXPECT_TRUE(doc.hasSection("ALPHA"));
    EXPECT_FALSE(doc.hasSection(""));
    EXPECT_TRUE(doc.keys("missing").isEmpty());
}

TEST(IniDocument, UnchangedDocumentWritesBackItsOwnText) {
    // A writer that rebuilt its lines from keys and values would lose the blanks around "=", the
    // stray line and the nameless header.
    const QString text =
        "; made on Windows\n\n[MAIN]\nHost = dms.example ; kept\n;old=value\n\n[Other]\nA=1\n"
        "stray line\n[ ]\nB=under a nameless header, not in Other\n";
    EXPECT_EQ(IniDocument::fromText(text).toText(), text);
    QString crlf = text;
    crlf.replace("\n", "\r\n");
    // The line end comes from the argument; a carriage return kept by the parser would come out
    // twice here.
    EXPECT_EQ(IniDocument::fromText(crlf).toText("\r\n"), crlf);
}

TEST(IniDocument, EditsChangeOnlyTheirOwnLines) {
    IniDocument doc = IniDocument::fromText(
        "; top\n[MAIN]\nHost=old\n; about port\nPort=80\n\n[Views]\nOne=1\n\n");
    doc.setValue("main", "HOST", "new.example");  // existing key keeps its spelling
    doc.setValue("MAIN", "Timeout", "30");        // new key after the last entry
    doc.setValue("Added", "Key", "v");            // new section at the end
    doc.removeKey("views", "ONE");
    // Timeout goes right after Port=80, above the blank line that closes MAIN. Views keeps its
    // header though its last key is gone, and its trailing blank line now stands before Added.
    EXPECT_EQ(doc.toText(),
              "; top\n[MAIN]\nHost=new.example\n; about port\nPort=80\nTimeout=30\n\n[Views]\n\n"
              "[Added]\nKey=v\n");
    doc.removeSection("VIEWS");
    EXPECT_FALSE(doc.hasSection("Views"));
    EXPECT_EQ(doc.value("MAIN", "Port"), "80");
}

TEST(IniDocument, SettingTheSameValueKeepsTheOriginalLine) {
    IniDocument doc = IniDocument::fromText("[S]\nK = v\n");
    doc.setValue("S", "K", "v");
    EXPECT_EQ(doc.toText(), "[S]\nK = v\n");
}

TEST(IniDocument, RefusesNamesThatWouldNotReadBack) {
    IniDocument doc;
    // Read back, "a=b" would give the key a, " k" would lose its blank, "[k" and ";k" would look
    // like a header and a comment, and a line break would split the entry.
    for (const QString& key :
         {QString(), QString("a=b"), QString(" k"), QString("[k"), QString(";k"), QString("k\nx")})
        doc.setValue("S", key, "v");
    for (const QString& section : {QString(), QString("a]b"), QString("s\n")})
        doc.setValue(section, "k", "v");
    // A refused key must not leave its section behind: S is a good name but was never added.
    EXPECT_TRUE(doc.sectionNames().isEmpty());
    EXPECT_EQ(doc.toText(), "");
}

TEST(IniDocument, MultiLineValueIsStoredOnOneLine) {
    IniDocument doc;
    doc.setValue("S", "K", "one\r\ntwo\nthree");
    const IniDocument back = IniDocument::fromText(doc.toText());
    // The pair of carriage return and line feed becomes one blank, not two. With the breaks kept,
    // the value would end at "one".
    EXPECT_EQ(back.value("S", "K"), "one two three");
    EXPECT_EQ(back.keys("S"), QStringList{"K"});
}

TEST(IniDocument, FileRoundTripKeepsUnicodeAndLineEnds) {
    QTemporaryDir dir;
    const QString path = dir.filePath("view.kgp");
    IniDocument doc;
    doc.setValue("KeeperGroup", QStringLiteral(u"Größe"), QStringLiteral(u"http://x/€"));
    ASSERT_TRUE(doc.saveToFile(path, "\r\n"));
    // The literal is split before the e, which as a hex digit would otherwise join the escape in
    // front of it.
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("[KeeperGroup]\r\nGr\xC3\xB6\xC3\x9F"
                                                      "e=http://x/\xE2\x82\xAC\r\n"));
    bool ok = false;
    const IniDocument back = IniDocument::fromFile(path, &ok);
    EXPECT_TRUE(ok);
    // Case folding reaches beyond ASCII: Ö finds ö.
    EXPECT_EQ(back.value("keepergroup", QStringLiteral(u"GRÖßE")), QStringLiteral(u"http://x/€"));
}

TEST(IniDocument, MissingFileGivesEmptyDocument) {
    QTemporaryDir dir;
    // Starts as true so that only the call can turn it false.
    bool ok = true;
    const IniDocument doc = IniDocument::fromFile(dir.filePath("none.ini"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(doc.sectionNames().isEmpty());
}

TEST(IniDocument, SaveReplacesTheFileWholeByRenaming) {
    QTemporaryDir dir;
    const QString path = dir.filePath("brisk.ini");
    ASSERT_TRUE(writeAll(path, "[MAIN]\nHost=old\n"));
    // A reader that opened the old file keeps reading the old text: the new text is a new file
    // renamed over the old name, never a rewrite in place.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    IniDocument doc = IniDocument::fromFile(path);
    doc.setValue("MAIN", "Host", "new");
    ASSERT_TRUE(doc.saveToFile(path));

    EXPECT_EQ(reader.readAll(), QByteArray("[MAIN]\nHost=old\n"));
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("[MAIN]\nHost=new\n"));
    // Hidden files are listed too, since a temporary with a leading dot would otherwise go unseen.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"brisk.ini"});  // no temporary left behind
}

TEST(IniDocument, FailedSaveReportsFailureAndLeavesNothing) {
    QTemporaryDir dir;
    IniDocument doc;
    doc.setValue("S", "K", "v");
    // Saving does not create a missing parent folder.
    EXPECT_FALSE(doc.saveToFile(dir.filePath("missing-folder/file.ini")));
    // A directory in the way cannot be replaced by a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    EXPECT_FALSE(doc.saveToFile(dir.filePath("taken")));
    EXPECT_TRUE(QFileInfo(dir.filePath("taken")).isDir());
}

}  // namespace
