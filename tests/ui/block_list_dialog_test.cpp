/*
 * Drives the block list dialog in its URL and popup modes and checks both what it shows and what
 * OK, Cancel or a failed save leaves behind. A typical test writes a list file and sets options
 * first, then builds the dialog, works its controls, and compares the file on disk, the stored
 * registry values and the running state. These three are checked apart because the dialog reads
 * and writes them separately: a switch may be stored one way and running another. The URL list and
 * its switch are shared by the whole process, so the fixture resets them around each test, while
 * popup state sits in a policy object that a test builds itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "blocking/block_list_dialog.h"
#include "blocking/popup_policy.h"
#include "blocking/url_blocker.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "support/app_globals.h"
#include "support/modal_dialogs.h"
#include "support/test_env.h"

using platform::Hive;

namespace {

// Stored() looks values up under this key. If it stopped matching the key the options write to,
// the tests that expect a value to be absent would still pass without proving anything.
const QString kSection = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

using testsupport::WhenModal;

// Gives each test its own home, program folder, registry store and options, so a test starts with
// no list file and with every option at its default until it writes something.
class BlockListDialogTest : public ::testing::Test {
protected:
    // The program folder is redirected before any dialog exists, and the two folders are created
    // because tests put a seed list in one and compare the chooser's directory with the other.
    void SetUp() override {
        program = home.path() + "/program/";
        platform::SetProgramFolderForTesting(program);
        QDir().mkpath(program + "DefData");
        QDir().mkpath(program + "Sounds");
        SetUrlBlockList({});
        SetUrlBlockingOn(false);
    }
    // Undoes the process-wide settings, which would otherwise outlive the temporary home and reach
    // tests of other fixtures in the same run.
    void TearDown() override {
        SetUrlBlockList({});
        SetUrlBlockingOn(false);
        platform::SetProgramFolderForTesting({});
    }

    // Creates the parent folder first, so callers may name paths in folders that do not exist yet.
    // The file is opened without text translation, so LF and CR LF reach the disk exactly as
    // given, which the rewrite checks depend on. A failed ASSERT here returns from this helper
    // only, not from the calling test.
    static void WriteFile(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray ReadFile(const QString& path) {
        return testsupport::ReadFile(path, "<missing>");
    }
    // The name is appended directly, so this counts on the data folder's path ending in a
    // separator.
    QString DataFile(const char* name) { return GetDataFolder(&options) + name; }
    // Reads the registry store directly instead of asking the options, so a value that was never
    // written shows up as the missing marker and not as the option's default.
    QString Stored(const QString& name) {
        return registry.stringValue(Hive::CurrentUser, kSection, name).value_or("<missing>");
    }
    static QStringList Items(const TfrmBlockList& dialog) { return dialog.Lines(); }
    QString Text(const char* section, const char* key) {
        return loader.GetText(QLatin1String(section), QLatin1String(key));
    }

    // Declaration order matters from here on: the registry takes its path from home, the options
    // point at the registry, and loader refers into strings. Members are built in this order and
    // destroyed in reverse, so each one outlives its users.
    testsupport::ScopedTestHome home;
    QString program;
    platform::RegistryStore registry{home.configHome() + "/brisklet/registry"};
    TCVOptions options{&registry};
    testsupport::ScopedStringLoader strings;
    TStringLoader& loader = strings.Loader();
};

TEST_F(BlockListDialogTest, EachModeShowsTheTextsOfItsSection) {
    struct Case {
        TfrmBlockList::Mode mode;
        const char* section;
    };
    for (const Case& c : {Case{TfrmBlockList::UrlMode, "URL_BLOCKING"},
                          Case{TfrmBlockList::PopupMode, "POPUPKEEPER"}}) {
        SCOPED_TRACE(c.section);
        PopupPolicy policy(&options);
        TfrmBlockList dialog(nullptr, c.mode, &policy, &options);
        EXPECT_EQ(dialog.windowTitle(), Text(c.section, "Caption"));
        EXPECT_EQ(dialog.chkUse->text(), Text(c.section, "Use"));
        EXPECT_EQ(dialog.Label8->text(), Text(c.section, "ListPrompt"));
        EXPECT_EQ(dialog.btnInsertUrl->text(), Text("GLOBAL", "Insert"));
        EXPECT_EQ(dialog.btnDeleteUrl->text(), Text("GLOBAL", "Delete"));
        EXPECT_EQ(dialog.cmdOK->text(), Text("GLOBAL", "OK"));
        EXPECT_EQ(dialog.cmdCancel->text(), Text("GLOBAL", "Cancel"));
        EXPECT_TRUE(dialog.cmdOK->isDefault());
        EXPECT_FALSE(dialog.changed());
    }
    // The checks above compare the dialog with the same loader it is expected to use, so they
    // would also hold if both sides came back empty. These two literals pin real texts, one from
    // each section.
    EXPECT_EQ(Text("URL_BLOCKING", "Caption"), "URL Blocking");
    EXPECT_EQ(Text("POPUPKEEPER", "Use"), "Block popups in PopupKeeper list");
}

// Sets the stored state and the running state to disagree, to show which one the dialog reads: the
// list comes from the file, not from the list in force, and the check box follows the stored
// switch, which is off while blocking runs.
TEST_F(BlockListDialogTest, UrlModeShowsTheSortedFileTheStoredSwitchAndTheTotalCount) {
    WriteFile(DataFile("block.dat"), "zeta.host/\r\nAlpha.host/\r\nbeta.host/\r\n");
    options.SetBool(TCVBoolOption::UseUrlBlocking, false);
    options.SetInt(TCVIntOption::BlockCount, 40);
    SetUrlBlockList({"counted.host/"});
    SetUrlBlockingOn(true);
    ASSERT_TRUE(BlockUrlRequest("http://counted.host/a.gif"));
    // The expected count is computed because the fixture does not reset the run's counter, so
    // earlier tests in the same process may have raised it. With only the request above counted,
    // the total is 40 + 1 = 41.
    const qint32 total = 40 + GetUrlsBlockedThisRun();

    TfrmBlockList dialog(nullptr, TfrmBlockList::UrlMode, nullptr, &options);
    // Entries read from the file keep their case, so "Alpha.host/" stays capitalised; lowering
    // applies to entries typed into the box.
    EXPECT_EQ(Items(dialog), QStringList({"Alpha.host/", "beta.host/", "zeta.host/"}));
    EXPECT_FALSE(dialog.chkUse->isChecked());
    EXPECT_EQ(dialog.lblBlockCount->text(), QStringLiteral("URLs blocked: %1").arg(total));
    // The popup mode's controls stay hidden.
    dialog.show();
    // A child widget reports itself as not visible until its window is shown, so without the
    // show() above these checks would pass for every control.
    EXPECT_FALSE(dialog.chkBlockUnrequested->isVisible());
    EXPECT_FALSE(dialog.chkBlockPlaySound->isVisible());
    EXPECT_FALSE(dialog.edtBlockSound->isVisible());
    EXPECT_FALSE(dialog.btnBlockSound->isVisible());
    EXPECT_FALSE(dialog.btnUrlSort->isVisible());
}

TEST_F(BlockListDialogTest, InsertStoresLowerCaseInSortedPlaceAndIgnoresDuplicates) {
    WriteFile(DataFile("block.dat"), "beta.host/\r\nzeta.host/\r\n");
    TfrmBlockList dialog(nullptr, TfrmBlockList::UrlMode, nullptr, &options);

    // Nothing typed: nothing happens.
    dialog.btnInsertUrlClick();
    EXPECT_FALSE(dialog.changed());

    dialog.edtUrl->setText("Ads.Host/X");
    // A real click tests that the button is connected to its handler; later steps call the handler
    // directly. The whole entry is lowered, path included: "Ads.Host/X" becomes "ads.host/x" and
    // sorts ahead of "beta.host/".
    QTest::mouseClick(dialog.btnInsertUrl, Qt::LeftButton);
    EXPECT_EQ(Items(dialog), QStringList({"ads.host/x", "beta.host/", "zeta.host/"}));
    EXPECT_TRUE(dialog.edtUrl->text().isEmpty());
    EXPECT_TRUE(dialog.changed());

    dialog.edtUrl->setText("Gamma.Host/");
    dialog.btnInsertUrlClick();
    EXPECT_EQ(Items(dialog),
              QStringList({"ads.host/x", "beta.host/", "gamma.host/", "zeta.host/"}));

    // The same entry again changes nothing and leaves the text in the edit box.
    dialog.edtUrl->setText("ads.host/x");
    dialog.btnInsertUrlClick();
    EXPECT_EQ(Items(dialog).count("ads.host/x"), 1);
    EXPECT_EQ(dialog.edtUrl->text(), "ads.host/x");
    // Only A to Z are lowered; an entry differing in another letter's case is a new one.
    dialog.edtUrl->setText(QString::fromUtf8("\xC3\x84x.host/"));
    dialog.btnInsertUrlClick();
    // The bytes C3 84 are UTF-8 for U+00C4, a capital A with diaeresis. It lies outside A to Z, so
    // it must come through unlowered.
    EXPECT_TRUE(Items(dialog).contains(QString::fromUtf8("\xC3\x84x.host/")));
}

TEST_F(BlockListDialogTest, DeleteRemovesTheSelectedEntryAndNothingWithoutSelection) {
    WriteFile(DataFile("block.dat"), "a.host/\r\nb.host/\r\nc.host/\r\n");
    TfrmBlockList dialog(nullptr, TfrmBlockList::UrlMode, nullptr, &options);

    // Clears the selection explicitly, so the first click has nothing to delete whatever row the
    // dialog may have selected on opening.
    dialog.lstUrl->clearSelection();
    QTest::mouseClick(dialog.btnDeleteUrl, Qt::LeftButton);
    EXPECT_EQ(Items(dialog).size(), 3);
    EXPECT_FALSE(dialog.changed());

    dialog.lstUrl->item(1)->setSelected(true);
    dialog.btnDeleteUrlClick();
    EXPECT_EQ(Items(dialog), QStringList({"a.host/", "c.host/"}));
    EXPECT_TRUE(dialog.changed());
}

// The file is also out of sorted order, so this shows that sorting the entries for display does
// not count as an edit. The list in force differs from the file, which would reveal OK loading the
// file into it.
TEST_F(BlockListDialogTest, UrlModeOkWithoutEditWritesTheSwitchesButNotTheList) {
    // Written with bare LF line ends: a rewrite would end every line with CR LF.
    const QByteArray onDisk = "Zeta.host/\nalpha.host/\n";
    WriteFile(DataFile("block.dat"), onDisk);
    options.SetBool(TCVBoolOption::UseUrlBlocking, false);
    SetUrlBlockList({"in.force/"});

    TfrmBlockList dialog(nullptr, TfrmBlockList::UrlMode, nullptr, &options);
    dialog.chkUse->setChecked(true);
    dialog.cmdOK->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile(DataFile("block.dat")), onDisk);
    EXPECT_EQ(Stored("UseUrlBlocking"), "1");
    EXPECT_TRUE(UrlBlockingOn());
    EXPECT_EQ(UrlBlockList(), QStringList({"in.force/"}));
}

// One inserted entry is enough to have the whole file rewritten: sorted, with the untouched
// "b.host/" line now ending in CR LF too. The list is put in force even though OK also switches
// blocking off.
TEST_F(BlockListDialogTest, UrlModeOkAfterAnEditSavesAndPutsTheListInForce) {
    WriteFile(DataFile("block.dat"), "b.host/\n");
    TfrmBlockList dialog(nullptr, TfrmBlockList::UrlMode, nullptr, &options);
    dialog.chkUse->setChecked(false);
    dialog.edtUrl->setText("A.host/");
    dialog.btnInsertUrlClick();
    dialog.cmdOKClick();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(ReadFile(DataFile("block.dat")), QByteArray("a.host/\r\nb.host/\r\n"));
    EXPECT_EQ(UrlBlockList(), QStringList({"a.host/", "b.host/"}));
    EXPECT_EQ(Stored("UseUrlBlocking"), "0");
    EXPECT_FALSE(UrlBlockingOn());
}

// The entries are already shown sorted after loading, so the sort handler changes no visible order
// here; what counts is that it marks the list as changed. The button is hidden in this mode, hence
// the direct call.
TEST_F(BlockListDialogTest, SortMarksTheListChangedSoOkRewritesIt) {
    WriteFile(DataFile("block.dat"), "b.host/\na.host/\n");
    TfrmBlockList dialog(nullptr, TfrmBlockList::UrlMode, nullptr, &options);
    dialog.btnUrlSortClick();
    EXPECT_TRUE(dialog.changed());
    dialog.cmdOKClick();
    EXPECT_EQ(ReadFile(DataFile("block.dat")), QByteArray("a.host/\r\nb.host/\r\n"));
}

TEST_F(BlockListDialogTest, CancelAndEscapeWriteNothing) {
    const QByteArray onDisk = "a.host/\n";
    WriteFile(DataFile("block.dat"), onDisk);
    // Both rounds share one file, store and block list, so the second also relies on the first
    // having written nothing.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        TfrmBlockList dialog(nullptr, TfrmBlockList::UrlMode, nullptr, &options);
        // Shown so that the later isVisible() check proves the dialog closed; it would hold
        // trivially for a dialog that was never opened.
        dialog.show();
        dialog.chkUse->setChecked(false);
        dialog.edtUrl->setText("new.host/");
        dialog.btnInsertUrlClick();
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.cmdCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(ReadFile(DataFile("block.dat")), onDisk);
        EXPECT_EQ(Stored("UseUrlBlocking"), "<missing>");
        EXPECT_TRUE(UrlBlockList().isEmpty());
    }

    // Popup mode has more to discard: besides the stored values, the running sound switch in the
    // policy must stay off, as ticking the box alone must not reach it.
    PopupPolicy policy(&options);
    TfrmBlockList popup(nullptr, TfrmBlockList::PopupMode, &policy, &options);
    popup.chkUse->setChecked(false);
    popup.chkBlockPlaySound->setChecked(true);
    popup.edtBlockSound->setText("other.wav");
    popup.cmdCancel->click();
    EXPECT_EQ(Stored("UsePopupKeeper"), "<missing>");
    EXPECT_EQ(Stored("BlockPlaySound"), "<missing>");
    EXPECT_EQ(Stored("PopupBlockSound"), "<missing>");
    EXPECT_FALSE(policy.PopupBlockSoundOn());
}

// The data folder has no popup.dat yet, so the list comes from the DefData seed. The dialog shows
// it sorted, with "$" ahead of "h", while the copy in the data folder keeps the seed's own order
// and bytes.
TEST_F(BlockListDialogTest, PopupModeOnAFreshProfile) {
    WriteFile(program + "DefData/popup.dat", "http://pop.host/\r\n$http://good.host/*\r\n");
    options.SetInt(TCVIntOption::PopupBlockCount, 7);
    PopupPolicy policy(&options);

    TfrmBlockList dialog(nullptr, TfrmBlockList::PopupMode, &policy, &options);
    dialog.show();

    // The list switch shows the stored option's default; the other two the running switches.
    EXPECT_TRUE(dialog.chkUse->isChecked());
    EXPECT_FALSE(dialog.chkBlockUnrequested->isChecked());
    EXPECT_FALSE(dialog.chkBlockPlaySound->isChecked());
    EXPECT_EQ(Items(dialog), QStringList({"$http://good.host/*", "http://pop.host/"}));
    EXPECT_EQ(dialog.lblBlockCount->text(), "Popups blocked: 7");

    // No sound was stored, so the box shows the option's default name. It is disabled because the
    // sound switch is off.
    EXPECT_EQ(dialog.edtBlockSound->text(), "buzz.wav");
    EXPECT_FALSE(dialog.edtBlockSound->isEnabled());
    EXPECT_FALSE(dialog.btnBlockSound->isEnabled());
    // A bare sound name: the chooser starts in "Sounds" proposing it.
    ASSERT_NE(dialog.ofnBlockSound, nullptr);
    // Canonical paths ignore differences such as a trailing slash. They are empty for a folder
    // that does not exist, so the comparison has meaning only because SetUp created "Sounds".
    EXPECT_EQ(QDir(dialog.ofnBlockSound->directory()).canonicalPath(),
              QDir(program + "Sounds").canonicalPath());
    // This is the object name Qt's own file dialog gives its name box. The proposal is read from
    // there, since a file that does not exist need not appear among the selected files.
    auto* proposed = dialog.ofnBlockSound->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(proposed, nullptr);
    EXPECT_EQ(proposed->text(), "buzz.wav");
    EXPECT_EQ(dialog.ofnBlockSound->windowTitle(), "Choose Sound");
    EXPECT_EQ(dialog.ofnBlockSound->nameFilters(), QStringList({"Sound Files (*.wav)"}));
    EXPECT_EQ(dialog.ofnBlockSound->fileMode(), QFileDialog::ExistingFile);

    // The extra rows sit below the list, and OK with Cancel and the count below the sound row.
    for (QWidget* w :
         {static_cast<QWidget*>(dialog.chkBlockUnrequested),
          static_cast<QWidget*>(dialog.chkBlockPlaySound),
          static_cast<QWidget*>(dialog.edtBlockSound), static_cast<QWidget*>(dialog.btnBlockSound)})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_LT(dialog.lstUrl->geometry().bottom(), dialog.chkBlockUnrequested->geometry().top());
    EXPECT_LT(dialog.chkBlockUnrequested->geometry().bottom(),
              dialog.chkBlockPlaySound->geometry().top());
    EXPECT_LT(dialog.edtBlockSound->geometry().bottom(), dialog.cmdOK->geometry().top());
    EXPECT_EQ(dialog.cmdCancel->geometry().top(), dialog.cmdOK->geometry().top());
    // Together these two lines say that the label and the OK button share some height. A label
    // spanning 300 to 315 beside a button spanning 295 to 320 passes, as 300 <= 320 and 315 >=
    // 295.
    EXPECT_LE(dialog.lblBlockCount->geometry().top(), dialog.cmdOK->geometry().bottom());
    EXPECT_GE(dialog.lblBlockCount->geometry().bottom(), dialog.cmdOK->geometry().top());
    EXPECT_LE(dialog.cmdOK->geometry().bottom(), dialog.height());

    // The seed became the data folder's list.
    EXPECT_EQ(ReadFile(DataFile("popup.dat")),
              QByteArray("http://pop.host/\r\n$http://good.host/*\r\n"));
}

TEST_F(BlockListDialogTest, PopupModeShowsTheRunningSwitchesAndOkSetsThemAll) {
    WriteFile(DataFile("popup.dat"), "http://b.host/\n");
    options.SetBool(TCVBoolOption::UsePopupKeeper, false);
    options.SetStr(TCVStrOption::PopupBlockSound, "/elsewhere/ding.wav");
    PopupPolicy policy(&options);
    // Set before the dialog is built, because its check boxes are expected to show the running
    // switches right after construction.
    policy.SetPopupUnrequestedBlocking(true);
    policy.SetPopupBlockSoundOn(true);

    TfrmBlockList dialog(nullptr, TfrmBlockList::PopupMode, &policy, &options);
    EXPECT_FALSE(dialog.chkUse->isChecked());
    EXPECT_TRUE(dialog.chkBlockUnrequested->isChecked());
    EXPECT_TRUE(dialog.chkBlockPlaySound->isChecked());
    EXPECT_TRUE(dialog.edtBlockSound->isEnabled());
    EXPECT_TRUE(dialog.btnBlockSound->isEnabled());
    // A sound in another folder than "Sounds": the chooser still starts in "Sounds", proposing
    // the stored name.
    EXPECT_EQ(QDir(dialog.ofnBlockSound->directory()).canonicalPath(),
              QDir(program + "Sounds").canonicalPath());

    // The sound box follows its check box.
    dialog.chkBlockPlaySound->click();
    EXPECT_FALSE(dialog.edtBlockSound->isEnabled());
    EXPECT_FALSE(dialog.btnBlockSound->isEnabled());

    dialog.chkUse->setChecked(true);
    dialog.chkBlockUnrequested->setChecked(false);
    // The name is stored as typed, without a check that the file exists, and even though the sound
    // has just been switched off and its box disabled.
    dialog.edtBlockSound->setText("no such file.wav");
    dialog.edtUrl->setText("HTTP://A.host/");
    dialog.btnInsertUrlClick();
    dialog.cmdOKClick();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(policy.PopupListBlocking());
    EXPECT_FALSE(policy.PopupUnrequestedBlocking());
    EXPECT_FALSE(policy.PopupBlockSoundOn());
    EXPECT_EQ(Stored("UsePopupKeeper"), "1");
    EXPECT_EQ(Stored("BlockUnrequested"), "0");
    EXPECT_EQ(Stored("BlockPlaySound"), "0");
    EXPECT_EQ(Stored("PopupBlockSound"), "no such file.wav");
    EXPECT_EQ(ReadFile(DataFile("popup.dat")), QByteArray("http://a.host/\r\nhttp://b.host/\r\n"));
}

TEST_F(BlockListDialogTest, PopupModeOkWithoutEditLeavesTheFile) {
    const QByteArray onDisk = "http://b.host/\nhttp://a.host/\n";
    WriteFile(DataFile("popup.dat"), onDisk);
    PopupPolicy policy(&options);
    TfrmBlockList dialog(nullptr, TfrmBlockList::PopupMode, &policy, &options);
    dialog.chkBlockPlaySound->setChecked(true);
    dialog.cmdOKClick();
    EXPECT_EQ(ReadFile(DataFile("popup.dat")), onDisk);
    EXPECT_TRUE(policy.PopupBlockSoundOn());
    EXPECT_TRUE(policy.PopupListBlocking());  // from the stored default shown in the box
    EXPECT_EQ(Stored("BlockPlaySound"), "1");
    // The sound name was never edited, yet OK writes it, so the default becomes an explicitly
    // stored value.
    EXPECT_EQ(Stored("PopupBlockSound"), "buzz.wav");
}

TEST_F(BlockListDialogTest, ChosenSoundInsideSoundsIsStoredByItsBareName) {
    const QString inside = program + "Sounds/ding.wav";
    const QString outside = home.path() + "/elsewhere/ding.wav";
    // The files must exist because the chooser runs in existing-file mode and would not accept a
    // missing name. Their content is irrelevant here, as nothing plays them.
    WriteFile(inside, "RIFF");
    WriteFile(outside, "RIFF");
    PopupPolicy policy(&options);
    // Keeps the sound button enabled. A disabled button would ignore the mouse click at the end,
    // and the cancelled-chooser check would then pass without a chooser ever opening.
    policy.SetPopupBlockSoundOn(true);
    TfrmBlockList dialog(nullptr, TfrmBlockList::PopupMode, &policy, &options);

    // The outside path goes first so that each call has to change the text: a full path is kept as
    // it is, then the file in "Sounds" is cut down to "ding.wav".
    dialog.SoundFileChosen(outside);
    EXPECT_EQ(dialog.edtBlockSound->text(), outside);
    dialog.SoundFileChosen(inside);
    EXPECT_EQ(dialog.edtBlockSound->text(), "ding.wav");

    // Through the chooser itself.
    WhenModal<QFileDialog>([&](QFileDialog* chooser) {
        // Typed into the file name box and confirmed, as a user would.
        auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(outside);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // The handler above is registered beforehand because the chooser has to be filled in and
    // confirmed while this call is still running; the text is checked as soon as it returns.
    dialog.btnBlockSoundClick();
    EXPECT_EQ(dialog.edtBlockSound->text(), outside);

    // A cancelled chooser changes nothing.
    WhenModal<QFileDialog>([](QFileDialog* chooser) { chooser->reject(); });
    QTest::mouseClick(dialog.btnBlockSound, Qt::LeftButton);
    EXPECT_EQ(dialog.edtBlockSound->text(), outside);
}

// Input alternates descriptions and patterns, split at "|". A description that already carries its
// pattern is kept, while "Sounds" with "*.wav;*.snd" gains "(*.wav *.snd)", the semicolon turned
// into a space. Several pairs are joined with ";;", the separator Qt expects between filters, and
// empty input gives an empty filter.
TEST_F(BlockListDialogTest, FileDialogFilterTakesDescriptionAndPatternPairs) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"Sound Files (*.wav)|*.wav", "Sound Files (*.wav)"},
                          Case{"Sounds|*.wav;*.snd", "Sounds (*.wav *.snd)"},
                          Case{"A (*.a)|*.a|B|*.b", "A (*.a);;B (*.b)"}, Case{"", ""}}) {
        EXPECT_EQ(TfrmBlockList::FileDialogFilter(c.in), c.out) << c.in;
    }
}

// The list has to be saved before anything else is applied: if the switch were stored or the list
// put in force first, a failed save would leave the settings half changed.
TEST_F(BlockListDialogTest, AListThatCannotBeSavedKeepsTheDialogOpenAndWritesNothing) {
    // A folder where the list file should be: the save must fail.
    QDir().mkpath(DataFile("block.dat"));
    TfrmBlockList dialog(nullptr, TfrmBlockList::UrlMode, nullptr, &options);
    dialog.show();
    dialog.edtUrl->setText("a.host/");
    dialog.btnInsertUrlClick();

    QString shown;
    // Registered before OK, since the message box appears during that call and has to be closed
    // from inside it. If no box appears, shown stays empty and the file name check fails.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    dialog.cmdOKClick();

    EXPECT_TRUE(shown.contains("block.dat")) << shown.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Stored("UseUrlBlocking"), "<missing>");
    EXPECT_TRUE(UrlBlockList().isEmpty());
    // The inserted entry is still in the dialog, so the user can try again without retyping it.
    EXPECT_EQ(Items(dialog), QStringList({"a.host/"}));
}

// A stored full path is displayed unchanged; it is shortened to a bare name only when picked
// through SoundFileChosen. Here the chooser opens in the sound's folder with an empty name box,
// unlike the bare default name, which is proposed.
TEST_F(BlockListDialogTest, ASoundInsideSoundsOpensTheChooserThereWithoutAProposal) {
    const QString inside = program + "Sounds/ding.wav";
    WriteFile(inside, "RIFF");
    options.SetStr(TCVStrOption::PopupBlockSound, inside);
    PopupPolicy policy(&options);
    TfrmBlockList dialog(nullptr, TfrmBlockList::PopupMode, &policy, &options);
    EXPECT_EQ(dialog.edtBlockSound->text(), inside);
    EXPECT_EQ(QDir(dialog.ofnBlockSound->directory()).canonicalPath(),
              QDir(program + "Sounds").canonicalPath());
    auto* proposed = dialog.ofnBlockSound->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(proposed, nullptr);
    EXPECT_TRUE(proposed->text().isEmpty()) << proposed->text().toStdString();
}

}  // namespace

TEST_F(BlockListDialogTest, ButtonsKeepAGapBetweenThemInBothModes) {
    for (const TfrmBlockList::Mode mode : {TfrmBlockList::UrlMode, TfrmBlockList::PopupMode}) {
        SCOPED_TRACE(mode == TfrmBlockList::UrlMode ? "url" : "popup");
        PopupPolicy policy(&options);
        TfrmBlockList dialog(nullptr, mode, &policy, &options);
        dialog.show();
        // Positions are read only once the window is really on screen, when the layout has been
        // applied.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QList<QWidget*> parts;
        for (QWidget* part : dialog.findChildren<QWidget*>()) {
            // The visibility test drops the popup controls in URL mode, where they are hidden and
            // their positions mean nothing.
            if (part->isVisible() && (qobject_cast<QPushButton*>(part) || part == dialog.edtUrl ||
                                      part == dialog.lstUrl || part == dialog.edtBlockSound))
                parts << part;
        }
        // Guards against a search that finds too few widgets, which would let the pair loops below
        // pass with little or nothing compared.
        ASSERT_GE(parts.size(), 5);
        for (int i = 0; i < parts.size(); ++i) {
            for (int j = i + 1; j < parts.size(); ++j) {
                SCOPED_TRACE(
                    (parts[i]->objectName() + " / " + parts[j]->objectName()).toStdString());
                // Grown by 2 pixels on every side, no two of them meet.
                const QRect a(parts[i]->mapTo(&dialog, QPoint(0, 0)), parts[i]->size());
                // Positions are mapped to the dialog because a widget's own geometry is relative
                // to its parent, and the parts need not share one.
                const QRect b(parts[j]->mapTo(&dialog, QPoint(0, 0)), parts[j]->size());
                // Growing one of the two is enough to demand two free pixels between them. If a
                // covers columns 10 to 19 it grows to 8 to 21, so b may start at 22 but not at 21.
                EXPECT_FALSE(a.adjusted(-2, -2, 2, 2).intersects(b));
            }
        }
    }
}
