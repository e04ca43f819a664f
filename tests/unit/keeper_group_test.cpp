/*
 * Checks how TKeeperGroup turns tabs into name=address lines, stores them in the [KeeperGroup]
 * section of an INI-style file and reads them back. Tabs go in through AddTab, a leading "*" on
 * the address marks a locked one, and SaveAs or Save writes the list, which a new object built
 * from the path then loads. Names may change on the way to disk, because an INI key has to be
 * unique and readable, so the tests compare exact bytes as well as parsed entries. Files live in
 * the fixture's temporary folder, and one test lowers a process-wide limit that it has to put
 * back.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

#include "core/ini_document.h"
#include "support/test_env.h"
#include "views/keeper_group.h"

namespace {

// Reads the bytes as UTF-8, so the two bytes C3 A9 in a table row become the single letter
// e-acute.
QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The ASSERT macros return from the function they stand in, so this helper has to be void, and a
// failure here ends the helper but not the calling test. QFile flushes and closes in its
// destructor, which puts the bytes on disk before the caller opens the path.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// googletest builds a new fixture object for each test, so file names can be reused between tests
// without one seeing another's files. QTemporaryDir deletes the folder and its contents when the
// fixture goes.
class KeeperGroupTest : public testing::Test {
protected:
    // Only joins the name to the folder and creates nothing, so a test can also ask for a path
    // that does not exist.
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(KeeperGroupTest, AddTabBuildsTheLines) {
    TKeeperGroup group;
    group.AddTab("News", "http://news.example/", false);
    group.AddTab("", "http://two.example/", true);  // no name: "blank" + entries so far + 1
    group.AddTab("Price = 10", "http://p.example/?a=1", false);  // "=" removed, blanks kept
    // Three entries exist by now, so the missing name becomes "blank4". An empty address is
    // accepted and leaves nothing after the sign.
    group.AddTab("", "", false);
    // The name is not empty when the blank rule is applied, so no number is given. Removing both
    // signs then leaves an empty name, and the line starts with "=".
    group.AddTab("==", "http://eq.example/", true);  // empty only after the removal
    group.AddTab("a=b", "http://x.example/", false);
    // The extra parentheses around the list keep the preprocessor from taking its commas as macro
    // argument separators.
    EXPECT_EQ(group.Lines(),
              (QStringList{"News=http://news.example/", "blank2=*http://two.example/",
                           "Price  10=http://p.example/?a=1", "blank4=", "=*http://eq.example/",
                           "ab=http://x.example/"}));
    EXPECT_EQ(group.Count(), 6);
    EXPECT_TRUE(group.FileName().isEmpty());
}

// The rows describe a case-sensitive prefix check: whatever follows "blank" is ignored, so
// "blankety blank" counts, while a capital letter or a leading space is enough to make it an
// ordinary name.
TEST_F(KeeperGroupTest, BlankNamesAreRecognisedWithLetterCase) {
    const struct {
        const char* name;
        bool blank;
    } cases[] = {
        {"blank", true},       {"blank2", true},  {"blankety blank", true}, {"blank3 (2)", true},
        {"Blank page", false}, {"BLANK2", false}, {"blan", false},          {" blank2", false},
        {"", false},           {"News", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TKeeperGroup::IsBlankName(S(c.name)), c.blank) << c.name;
        // StickyNameOf returns an ordinary name unchanged and an empty string for a blank one, so
        // it has to agree with IsBlankName on each row.
        EXPECT_EQ(TKeeperGroup::StickyNameOf(S(c.name)), c.blank ? QString() : S(c.name)) << c.name;
    }
}

// The line is cut at its first "=", so a query such as "?a=b" stays whole in the address. One
// leading "*" becomes the lock flag and a second one belongs to the address: "x=**odd" gives
// "*odd", locked. A line without the sign yields an entirely empty entry.
TEST_F(KeeperGroupTest, ParseLineSplitsNameAddressAndLock) {
    const struct {
        const char* line;
        // The values are name, address, lock and sticky name; the last is empty when the name is
        // one of the blank kind.
        TKeeperGroupEntry entry;
    } cases[] = {
        {"News=http://n.example/?a=b", {"News", "http://n.example/?a=b", false, "News"}},
        {"blank2=*http://l.example/", {"blank2", "http://l.example/", true, ""}},
        {"Blank page=*http://b.example/", {"Blank page", "http://b.example/", true, "Blank page"}},
        {"x=**odd", {"x", "*odd", true, "x"}},
        {"empty=", {"empty", "", false, "empty"}},
        {"no sign", {"", "", false, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(TKeeperGroup::ParseLine(S(c.line)), c.entry) << c.line;
}

TEST_F(KeeperGroupTest, SaveWritesTheFileAndReadsBack) {
    const QString path = PathOf("work.kgp");
    TKeeperGroup group;
    group.AddTab("News", "http://news.example/", false);
    group.AddTab("", "http://locked.example/", true);
    group.AddTab("Price = 10", "http://price.example/", false);
    group.AddTab("Blank page", "about:blank", false);
    // A view that was neither opened from a file nor saved under a path reports that it needs one,
    // and writes nothing.
    EXPECT_EQ(group.Save(), TKeeperGroup::SaveResult::NeedsFileName);
    EXPECT_FALSE(QFile::exists(path));

    QString error;
    ASSERT_TRUE(group.SaveAs(path, &error)) << error.toStdString();
    EXPECT_EQ(group.FileName(), path);
    // The bytes fix the format: section header first, then the entries in the order they were
    // added, each line ended by CR LF. "Price = 10" has lost its sign but kept both blanks around
    // it.
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("[KeeperGroup]\r\n"
                                                      "News=http://news.example/\r\n"
                                                      "blank2=*http://locked.example/\r\n"
                                                      "Price  10=http://price.example/\r\n"
                                                      "Blank page=about:blank\r\n"));

    const TKeeperGroup reopened(path);
    EXPECT_EQ(reopened.FileName(), path);
    // "blank2" returns with an empty sticky name because it was generated, while "Blank page"
    // counts as a real name thanks to its capital letter.
    const QVector<TKeeperGroupEntry> expected = {
        {"News", "http://news.example/", false, "News"},
        {"blank2", "http://locked.example/", true, ""},
        {"Price  10", "http://price.example/", false, "Price  10"},
        {"Blank page", "about:blank", false, "Blank page"},
    };
    EXPECT_EQ(reopened.Entries(), expected);

    // Saving again through the kept file name changes nothing.
    TKeeperGroup again(path);
    EXPECT_EQ(again.Save(), TKeeperGroup::SaveResult::Saved);
    EXPECT_EQ(TKeeperGroup(path).Lines(), reopened.Lines());
}

// Count is 0 in all three cases, so FileName tells them apart: a path that is no readable file is
// dropped, while an existing file without the section keeps its path.
TEST_F(KeeperGroupTest, MissingFileOrSectionGivesAnEmptyView) {
    const TKeeperGroup missing(PathOf("missing.kgp"));
    EXPECT_EQ(missing.Count(), 0);
    EXPECT_TRUE(missing.FileName().isEmpty());

    const QString other = PathOf("other.kgp");
    WriteBytes(other, "[Something]\r\nNews=http://n.example/\r\n");
    const TKeeperGroup noSection(other);
    EXPECT_EQ(noSection.Count(), 0);
    EXPECT_EQ(noSection.FileName(), other);

    // A folder by that name is no view file.
    const TKeeperGroup folder(dir_.path());
    EXPECT_EQ(folder.Count(), 0);
    EXPECT_TRUE(folder.FileName().isEmpty());
}

// Keys are matched without regard to case on reading, so three spellings of one name would
// collapse into the first. Writing adds " (2)", " (3)" and so on to the later ones, each keeping
// its own letters.
TEST_F(KeeperGroupTest, SameNamesIgnoringCaseAreMadeUnique) {
    TKeeperGroup group;
    group.AddTab("News", "http://one.example/", false);
    group.AddTab("news", "http://two.example/", true);
    group.AddTab("NEWS", "http://three.example/", false);
    const QString path = PathOf("same.kgp");
    ASSERT_TRUE(group.SaveAs(path));

    const QVector<TKeeperGroupEntry> expected = {
        {"News", "http://one.example/", false, "News"},
        {"news (2)", "http://two.example/", true, "news (2)"},
        {"NEWS (3)", "http://three.example/", false, "NEWS (3)"},
    };
    EXPECT_EQ(TKeeperGroup(path).Entries(), expected);
    // The object holds what was written.
    EXPECT_EQ(group.Entries(), expected);
}

// Cleaning comes before uniqueness. Blanks, "[" and ";" are stripped from the front as often as
// they occur, so "[;[x" becomes "x", and CR and LF each turn into one blank. A name left empty
// takes "blank" plus its position counted from 1, and that may clash too: in {"blank2", ""} the
// second would be "blank2" again and ends as "blank2 (2)". In {"x", "X", "x (2)", "x"} number 2 is
// taken by the third entry, so "X" gets 3 and the last "x" gets 4.
TEST_F(KeeperGroupTest, NamesForWriting) {
    const struct {
        QStringList names;
        QStringList keys;
    } cases[] = {
        {{"a", "b"}, {"a", "b"}},
        // A suffix never takes a name that a later entry has.
        {{"News", "News", "News (2)"}, {"News", "News (3)", "News (2)"}},
        {{"x", "X", "x (2)", "x"}, {"x", "X (3)", "x (2)", "x (4)"}},
        // Names an INI reader would read differently.
        {{" padded\t", "[Draft] Report", "; note", "[;[x", "a\r\nb"},
         {"padded", "Draft] Report", "note", "x", "a  b"}},
        // Nothing left: named by position, as a tab without a name.
        {{"ok", "", "  ", "=", "["}, {"ok", "blank2", "blank3", "blank4", "blank5"}},
        {{"blank2", ""}, {"blank2", "blank2 (2)"}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TKeeperGroup::NamesForWriting(c.names), c.keys)
            << c.names.join('|').toStdString();
}

// Runs the cleaned names through a real file. Written as they are, the first would begin like a
// section header and the second like a comment. The third holds only blanks, so it is named by its
// position and reads back with an empty sticky name.
TEST_F(KeeperGroupTest, AwkwardNamesSurviveARoundTrip) {
    TKeeperGroup group;
    group.AddTab("[Draft] Report", "http://draft.example/", false);
    group.AddTab("; comment like", "http://c.example/", true);
    group.AddTab("  ", "http://spaces.example/", false);
    group.AddTab("Last", "http://last.example/", false);
    const QString path = PathOf("awkward.kgp");
    ASSERT_TRUE(group.SaveAs(path));
    const QVector<TKeeperGroupEntry> expected = {
        {"Draft] Report", "http://draft.example/", false, "Draft] Report"},
        {"comment like", "http://c.example/", true, "comment like"},
        {"blank3", "http://spaces.example/", false, ""},
        {"Last", "http://last.example/", false, "Last"},
    };
    EXPECT_EQ(TKeeperGroup(path).Entries(), expected);
}

// A view can share its file with other sections. The header is found whatever its letter case, the
// old section is removed where it stood, and the new one goes to the end under the standard
// spelling, after a blank line.
TEST_F(KeeperGroupTest, OtherSectionsAreKeptAndTheSectionIsReplaced) {
    const QString path = PathOf("shared.kgp");
    WriteBytes(path,
               "; written by hand\r\n"
               "[Notes]\r\n"
               "Owner=Sales desk\r\n"
               "; keep me\r\n"
               "\r\n"
               "[keepergroup]\r\n"
               "Old=http://old.example/\r\n"
               "old=http://shadowed.example/\r\n"
               "\r\n"
               "[Tail]\r\n"
               "a = b\r\n");
    TKeeperGroup group(path);
    // Keys match without regard to case: the first of two equal keys counts.
    EXPECT_EQ(group.Lines(), QStringList{"Old=http://old.example/"});
    // Clear drops the entries but not the file name, which is why Save below needs no path.
    group.Clear();
    group.AddTab("New", "http://new.example/", true);
    ASSERT_EQ(group.Save(), TKeeperGroup::SaveResult::Saved);

    // Comments, blank lines and the spacing of "a = b" in the other sections come through byte for
    // byte. Both "Old" and the shadowed "old" are gone, so nothing of the replaced section can
    // surface later.
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("; written by hand\r\n"
                                                      "[Notes]\r\n"
                                                      "Owner=Sales desk\r\n"
                                                      "; keep me\r\n"
                                                      "\r\n"
                                                      "[Tail]\r\n"
                                                      "a = b\r\n"
                                                      "\r\n"
                                                      "[KeeperGroup]\r\n"
                                                      "New=*http://new.example/\r\n"));
    // Reading through the general INI class shows that the result is still well formed for other
    // readers, which get "b" without the blanks around the sign.
    const core::IniDocument doc = core::IniDocument::fromFile(path);
    EXPECT_EQ(doc.value("Notes", "Owner"), "Sales desk");
    EXPECT_EQ(doc.value("Tail", "a"), "b");
}

// With no entries left the header line alone is written, and the file still opens under its own
// path with a count of 0.
TEST_F(KeeperGroupTest, EmptiedViewKeepsAnEmptySection) {
    const QString path = PathOf("emptied.kgp");
    WriteBytes(path, "[KeeperGroup]\r\nNews=http://n.example/\r\n");
    TKeeperGroup group(path);
    ASSERT_EQ(group.Count(), 1);
    group.Clear();
    ASSERT_EQ(group.Save(), TKeeperGroup::SaveResult::Saved);
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("[KeeperGroup]\r\n"));
    EXPECT_EQ(TKeeperGroup(path).Count(), 0);
    EXPECT_EQ(TKeeperGroup(path).FileName(), path);
}

// Three encodings and layouts of one view have to load alike. In the first, E9 followed by "=" is
// not valid UTF-8, so the bytes have to be read as the Windows code page. The second has no line
// end after its last entry. In the third a "*" still means locked although blanks come before it.
TEST_F(KeeperGroupTest, FilesMadeOnWindowsOpen) {
    const struct {
        const char* label;
        QByteArray bytes;
    } cases[] = {
        // CR LF and the Windows code page (0xE9 is e-acute, 0x80 the euro sign).
        {"cp1252 crlf",
         "[KeeperGroup]\r\nCaf\xe9=http://cafe.example/\r\n"
         "blank2=*http://x.example/\r\nPrice \x80=http://p.example/\r\n"},
        {"utf8 lf",
         "[KeeperGroup]\nCaf\xc3\xa9=http://cafe.example/\n"
         "blank2=*http://x.example/\nPrice \xe2\x82\xac=http://p.example/"},
        {"blanks around",
         "[ KeeperGroup ]\r\n  Caf\xc3\xa9 = http://cafe.example/ \r\n"
         "blank2=  *http://x.example/\r\nPrice \xe2\x82\xac=http://p.example/\r\n"},
    };
    const QVector<TKeeperGroupEntry> expected = {
        {S("Caf\xc3\xa9"), "http://cafe.example/", false, S("Caf\xc3\xa9")},
        {"blank2", "http://x.example/", true, ""},
        {S("Price \xe2\x82\xac"), "http://p.example/", false, S("Price \xe2\x82\xac")},
    };
    for (const auto& c : cases) {
        // The same path serves each round, because WriteBytes truncates what the round before left
        // there.
        const QString path = PathOf("win.kgp");
        WriteBytes(path, c.bytes);
        TKeeperGroup group(path);
        EXPECT_EQ(group.Entries(), expected) << c.label;
        // Written back as UTF-8 with CR LF, and still the same view.
        ASSERT_EQ(group.Save(), TKeeperGroup::SaveResult::Saved) << c.label;
        EXPECT_EQ(testsupport::ReadFile(path),
                  QByteArray("[KeeperGroup]\r\nCaf\xc3\xa9=http://cafe.example/\r\n"
                             "blank2=*http://x.example/\r\n"
                             "Price \xe2\x82\xac=http://p.example/\r\n"))
            << c.label;
    }
}

// A save that breaks off halfway must cost neither the old file nor the entries in memory. The old
// file is 53 bytes long, so the limit below comes to 117, while the 200 added lines need more than
// 13,000.
TEST_F(KeeperGroupTest, AFailedSaveLeavesTheOldFileIntact) {
    const QString path = PathOf("kept.kgp");
    WriteBytes(path, "[Other]\r\nx=1\r\n[KeeperGroup]\r\nNews=http://n.example/\r\n");
    const QByteArray before = testsupport::ReadFile(path);

    TKeeperGroup group(path);
    for (int i = 0; i < 200; ++i)
        group.AddTab(QStringLiteral("Tab %1").arg(i), "http://many.example/" + QString(40, 'x'),
                     false);
    const QStringList linesBefore = group.Lines();

    // Let no file grow much beyond the old view: the new one cannot be written in full.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write call fails instead, and Save gets an error it can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copying the old values keeps the hard limit as it was. Only the soft one is lowered, so the
    // process may raise it again without extra rights.
    rlimit small = old;
    small.rlim_cur = rlim_t(before.size() + 64);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const TKeeperGroup::SaveResult result = group.Save(&error);
    // The limit covers the whole process, including test output sent to a file, so it is lifted
    // before the first expectation can print anything.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, TKeeperGroup::SaveResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_EQ(group.Lines(), linesBefore);
    // The folder lists nothing but the view, so a failed save leaves no partial or temporary file
    // behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"kept.kgp"});

    // Once there is room, the same view saves.
    EXPECT_EQ(group.Save(), TKeeperGroup::SaveResult::Saved);
    // The 200 added tabs plus the one that was loaded from the file.
    EXPECT_EQ(TKeeperGroup(path).Count(), 201);
}

// A path below a plain file can never be created, which gives a dependable failure without
// touching permissions. The plain file has to keep its content.
TEST_F(KeeperGroupTest, SavingWhereNoFileCanBeMadeFails) {
    const QString notAFolder = PathOf("plain");
    WriteBytes(notAFolder, "just a file");
    TKeeperGroup group;
    group.AddTab("News", "http://n.example/", false);
    QString error;
    EXPECT_FALSE(group.SaveAs(notAFolder + "/view.kgp", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::ReadFile(notAFolder), QByteArray("just a file"));

    // A path that names a folder cannot be read for its other sections, so it is left alone.
    const QString folder = PathOf("folder.kgp");
    ASSERT_TRUE(QDir().mkdir(folder));
    // The error text may still be the one from the first failure, so only the return value is
    // checked here.
    EXPECT_FALSE(group.SaveAs(folder, &error));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(KeeperGroupTest, OrganiserRoundTripKeepsNames) {
    // The organise dialog shows StickyNameOf each entry and, on OK, rebuilds the view with
    // AddTab: an unchanged view must come back unchanged.
    const QString path = PathOf("organise.kgp");
    WriteBytes(path,
               "[KeeperGroup]\r\nNews=http://n.example/\r\nblank2=*http://b.example/\r\n"
               "Blank page=http://p.example/\r\n");
    TKeeperGroup group(path);
    // The entries are held by value, so the Clear further down does not empty this list.
    const QVector<TKeeperGroupEntry> rows = group.Entries();
    QStringList shown;
    for (const auto& row : rows) shown.append(TKeeperGroup::StickyNameOf(row.name));
    EXPECT_EQ(shown, (QStringList{"News", "", "Blank page"}));

    group.Clear();
    // The order of the rows matters: the empty name comes second, when one entry exists, and so
    // becomes "blank2" again. Addresses carry no "*"; AddTab puts it back from the lock flag.
    for (qsizetype i = 0; i < rows.size(); ++i)
        group.AddTab(shown[i], rows[i].address, rows[i].locked);
    ASSERT_EQ(group.Save(), TKeeperGroup::SaveResult::Saved);
    EXPECT_EQ(testsupport::ReadFile(path), QByteArray("[KeeperGroup]\r\nNews=http://n.example/\r\n"
                                                      "blank2=*http://b.example/\r\n"
                                                      "Blank page=http://p.example/\r\n"));
}

// Only the end of the path counts and letter case does not matter. The dot is required, so
// "Workkgp" fails, while a bare ".kgp" passes, and an ending on a folder name further up has no
// effect.
TEST_F(KeeperGroupTest, IsViewFile) {
    const struct {
        const char* path;
        bool view;
    } cases[] = {
        {"/home/a/Views/Work.kgp", true},
        {"Work.KGP", true},
        {"Work.Kgp", true},
        {".kgp", true},
        {"Work.kgp.bak", false},
        {"Work.kg", false},
        {"Work.kgpx", false},
        {"/a.kgp/file", false},
        {"Workkgp", false},
        {"", false},
        {"Work.\xc4\xb8gp", false},  // a letter that only looks like k
    };
    for (const auto& c : cases) EXPECT_EQ(TKeeperGroup::IsViewFile(S(c.path)), c.view) << c.path;
}

TEST_F(KeeperGroupTest, SendByMailNeedsTheFile) {
    QStringList mailed;
    // Stands in for the mail program and records each path, so the test can also tell when it was
    // not called.
    const auto mail = [&mailed](const QString& path) { mailed.append(path); };
    TKeeperGroup unsaved;
    unsaved.AddTab("News", "http://n.example/", false);
    EXPECT_FALSE(unsaved.SendByMail(mail));

    const QString path = PathOf("mail.kgp");
    ASSERT_TRUE(unsaved.SaveAs(path));
    EXPECT_TRUE(TKeeperGroup(path).SendByMail(mail));
    EXPECT_EQ(mailed, QStringList{path});

    // The view is loaded while the file exists and still knows its path afterwards. SendByMail
    // therefore has to look for the file at the moment of the call, and mailed stays at one entry.
    TKeeperGroup gone(path);
    QFile::remove(path);
    EXPECT_FALSE(gone.SendByMail(mail));
    EXPECT_EQ(mailed.size(), 1);
}

}  // namespace
