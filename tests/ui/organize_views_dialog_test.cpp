/*
 * Drives a dialog that renames, reorders and deletes the entries of one view file, using simulated
 * clicks and key presses on a shown window. The tests that open the dialog first write the file at
 * path_, then act on the rows and compare the rows on screen with the lines read back from disk.
 * The rows are a working copy: changes stay in the list until OK saves them, so disk checks come
 * after that click. The last test opens no such dialog and exercises the static question that asks
 * for a file name.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "core/folders.h"
#include "core/string_loader.h"
#include "support/app_globals.h"
#include "support/modal_dialogs.h"
#include "support/test_env.h"
#include "views/keeper_group.h"
#include "views/organize_views_dialog.h"
#include "widgets/confirm.h"

namespace {

using testsupport::WhenModal;

using Dialog = TfrmKeeperGroup;

// Owns the temporary folder, the string loader and the main window that the dialogs are opened on.
// Each dialog is a local of its test, so it is gone before TearDown resets window_; a dialog that
// outlived the window it was given would be left with a dangling pointer.
class OrganizeViewsDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        window_ = std::make_unique<QMainWindow>();
        window_->show();
        path_ = dir_.filePath("Work.kgp");
    }
    void TearDown() override { window_.reset(); }

    // Succeeds only when the file opens and takes every byte. The file is opened without text
    // translation, so the "\r\n" in the fixtures reaches the disk as written, and it closes on
    // return, before a dialog reads it.
    static bool Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }
    static QByteArray Read(const QString& path) { return testsupport::ReadFile(path); }

    // The usual fixture: a view with a named entry, a blank one that is locked and one whose
    // name starts with "Blank" in another letter case, after a section of someone else's.
    void WriteView() {
        // Tests address these entries by row: 0 is News, 1 is the locked one, 2 is "Blank page".
        // The asterisk in front of the second address is the lock mark.
        ASSERT_TRUE(Write(path_,
                          "[Other]\r\nkeep=me\r\n\r\n[KeeperGroup]\r\nNews=http://news.test/\r\n"
                          "blank2=*http://locked.test/\r\nBlank page=http://page.test/\r\n"));
    }

    // Waits until the dialog is active, because the later focus checks hold only in an active
    // window. The wait uses EXPECT since a fatal ASSERT cannot be used in a function that returns
    // a value.
    std::unique_ptr<Dialog> Open() {
        auto dialog = std::make_unique<Dialog>(window_.get(), path_);
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    static QStringList Names(const Dialog& d) { return Column(d, Dialog::NameColumn); }
    static QStringList Column(const Dialog& d, int column) {
        QStringList values;
        for (int i = 0; i < d.lstSites->topLevelItemCount(); ++i)
            values.append(d.lstSites->topLevelItem(i)->text(column));
        return values;
    }
    // Clears first because setSelected adds to what is already selected. The row must exist, as
    // topLevelItem gives null outside the range.
    static void Select(Dialog& d, int row) {
        d.lstSites->clearSelection();
        d.lstSites->topLevelItem(row)->setSelected(true);
    }
    // Parses the file anew on each call, so it reports what is on disk and not what the dialog
    // holds.
    QStringList SavedLines() const { return TKeeperGroup(path_).Lines(); }

    QTemporaryDir dir_;
    QString path_;
    // Must stay declared before loader_, which binds to this object's loader while the members are
    // initialised in order.
    testsupport::ScopedStringLoader strings_;
    TStringLoader& loader_ = strings_.Loader();
    std::unique_ptr<QMainWindow> window_;
};

TEST_F(OrganizeViewsDialogTest, ShowsOneRowPerEntryWithOnlyTheNameColumnVisible) {
    WriteView();
    auto d = Open();
    EXPECT_EQ(d->windowTitle(), "Organize View");
    EXPECT_EQ(d->lblKeeperGroupName->text(), "View: Work.kgp");
    EXPECT_EQ(d->lblTitle->text(), loader_.GetText("KEEPERGROUPS", "StickyMessage"));
    EXPECT_EQ(d->lstSites->headerItem()->text(0), "Tab Name");
    EXPECT_EQ(d->lstSites->headerItem()->text(2), "Locked");
    EXPECT_FALSE(d->lstSites->isColumnHidden(Dialog::NameColumn));
    EXPECT_EQ(d->lstSites->columnWidth(Dialog::NameColumn), 465);
    EXPECT_TRUE(d->lstSites->isColumnHidden(Dialog::LocationColumn));
    EXPECT_TRUE(d->lstSites->isColumnHidden(Dialog::LockedColumn));

    // Only a name that starts with "blank" in these very letters is shown empty.
    EXPECT_EQ(Names(*d), (QStringList{"News", "", "Blank page"}));
    EXPECT_EQ(Column(*d, Dialog::LocationColumn),
              (QStringList{"http://news.test/", "http://locked.test/", "http://page.test/"}));
    EXPECT_EQ(Column(*d, Dialog::LockedColumn), (QStringList{"", "X", ""}));

    // Nothing can be added, re-addressed or re-locked here.
    EXPECT_TRUE(d->cmdInsert->isHidden());
    EXPECT_TRUE(d->edtLocation->isHidden());
    EXPECT_TRUE(d->chkLocked->isHidden());
    EXPECT_TRUE(d->grpEdit->isHidden());
    EXPECT_TRUE(d->cmdOK->isDefault());
}

TEST_F(OrganizeViewsDialogTest, UnchangedOkWritesTheSameEntriesAndKeepsOtherSections) {
    WriteView();
    const QStringList before = SavedLines();
    auto d = Open();
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(SavedLines(), before);
    // The literal lines are checked as well as the earlier reading, so a mistake that reads the
    // file wrongly in the same way both times still shows.
    EXPECT_EQ(SavedLines(), (QStringList{"News=http://news.test/", "blank2=*http://locked.test/",
                                         "Blank page=http://page.test/"}));
    const QByteArray text = Read(path_);
    EXPECT_TRUE(text.contains("[Other]\r\nkeep=me\r\n")) << text.constData();
}

TEST_F(OrganizeViewsDialogTest, ButtonsFollowTheSelection) {
    WriteView();
    auto d = Open();
    for (QPushButton* button : {d->cmdUpdate, d->cmdDelete, d->cmdUp, d->cmdDown})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // Mouse events of an item view arrive at its viewport, and visualItemRect is in viewport
    // coordinates, so the click has to be sent there.
    QTest::mouseClick(d->lstSites->viewport(), Qt::LeftButton, {},
                      d->lstSites->visualItemRect(d->lstSites->topLevelItem(1)).center());
    EXPECT_TRUE(d->lstSites->topLevelItem(1)->isSelected());
    for (QPushButton* button : {d->cmdUpdate, d->cmdDelete, d->cmdUp, d->cmdDown})
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    d->lstSites->clearSelection();
    for (QPushButton* button : {d->cmdUpdate, d->cmdDelete, d->cmdUp, d->cmdDown})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

TEST_F(OrganizeViewsDialogTest, MovingARowWritesTheNewOrderWithTheLockMarks) {
    WriteView();
    auto d = Open();
    // Row 1 is the nameless locked entry, so its journey to the top also shows whether the hidden
    // address and lock travel with the row.
    Select(*d, 1);
    QTest::mouseClick(d->cmdUp, Qt::LeftButton);
    EXPECT_EQ(Names(*d), (QStringList{"", "News", "Blank page"}));
    EXPECT_TRUE(d->lstSites->topLevelItem(0)->isSelected()) << "the moved row stays selected";
    // Up on the first row and Down on the last do nothing.
    QTest::mouseClick(d->cmdUp, Qt::LeftButton);
    EXPECT_EQ(Names(*d), (QStringList{"", "News", "Blank page"}));
    Select(*d, 2);
    QTest::mouseClick(d->cmdDown, Qt::LeftButton);
    EXPECT_EQ(Names(*d), (QStringList{"", "News", "Blank page"}));
    // News is in row 1 by now; one step down puts it last and lifts "Blank page" to the middle.
    Select(*d, 1);
    QTest::mouseClick(d->cmdDown, Qt::LeftButton);
    EXPECT_EQ(Names(*d), (QStringList{"", "Blank page", "News"}));
    EXPECT_TRUE(d->lstSites->topLevelItem(2)->isSelected());
    EXPECT_EQ(Column(*d, Dialog::LockedColumn), (QStringList{"X", "", ""}));

    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    // A nameless row is saved as "blank" plus its one-based position. The entry read as blank2 now
    // sits in row 0, so it is written as blank1, with its asterisk kept.
    EXPECT_EQ(SavedLines(),
              (QStringList{"blank1=*http://locked.test/", "Blank page=http://page.test/",
                           "News=http://news.test/"}));
    // Reopened, the blank entry has no name and stays locked.
    const QVector<TKeeperGroupEntry> entries = TKeeperGroup(path_).Entries();
    // Fatal on purpose: the entries are indexed right after this.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].stickyName, "");
    EXPECT_TRUE(entries[0].locked);
    EXPECT_EQ(entries[1].stickyName, "Blank page");
}

TEST_F(OrganizeViewsDialogTest, RenameTrimsRefusesAnEmptyEditAndAcceptsBlanksAsNoName) {
    WriteView();
    auto d = Open();
    Select(*d, 0);
    // Taken before the edit opens, as the reference for both the growing and the shrinking.
    const int closedHeight = d->height();
    QTest::mouseClick(d->cmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(d->IsEditing());
    EXPECT_TRUE(d->grpEdit->isVisible());
    EXPECT_GT(d->height(), closedHeight) << "the dialog grows to hold the edit";
    EXPECT_EQ(d->EditIndex(), 0);
    EXPECT_EQ(d->edtTitle->text(), "News");
    EXPECT_TRUE(d->edtTitle->hasFocus());
    EXPECT_EQ(d->cmdUrlInsert->text(), "&Update");
    EXPECT_TRUE(d->cmdUrlInsert->isDefault());
    EXPECT_FALSE(d->cmdOK->isDefault());
    EXPECT_FALSE(d->cmdUpdate->isEnabled());
    EXPECT_FALSE(d->cmdDelete->isEnabled());

    // An empty edit is refused: the edit stays open.
    d->edtTitle->clear();
    // Refusal depends on the text as typed, before trimming: nothing at all is refused here, while
    // the three blanks further down are accepted and trimmed to no name.
    QTest::mouseClick(d->cmdUrlInsert, Qt::LeftButton);
    EXPECT_TRUE(d->IsEditing());
    EXPECT_EQ(Names(*d)[0], "News");

    // Enter in the edit confirms it; blanks at both ends go.
    QTest::keyClicks(d->edtTitle, " Daily ");
    QTest::keyClick(d->edtTitle, Qt::Key_Return);
    EXPECT_FALSE(d->IsEditing());
    EXPECT_EQ(Names(*d)[0], "Daily");
    EXPECT_EQ(d->height(), closedHeight) << "and shrinks back";
    EXPECT_TRUE(d->cmdOK->isDefault());
    EXPECT_TRUE(d->lstSites->hasFocus());
    // Return must end the edit only; if the key also reached OK, the dialog would have closed.
    EXPECT_TRUE(d->isVisible());

    // Blanks only: accepted, and the row loses its name.
    Select(*d, 2);
    QTest::mouseClick(d->cmdUpdate, Qt::LeftButton);
    EXPECT_EQ(d->edtTitle->text(), "Blank page");
    d->edtTitle->setText("   ");
    QTest::mouseClick(d->cmdUrlInsert, Qt::LeftButton);
    EXPECT_FALSE(d->IsEditing());
    EXPECT_EQ(Names(*d), (QStringList{"Daily", "", ""}));

    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    // The second row keeps blank2 because it is still second, and the row that lost its name is
    // third and becomes blank3.
    EXPECT_EQ(SavedLines(), (QStringList{"Daily=http://news.test/", "blank2=*http://locked.test/",
                                         "blank3=http://page.test/"}));
}

TEST_F(OrganizeViewsDialogTest, CancellingAnEditKeepsTheNameAndEscapeDoesNotCloseTheDialog) {
    WriteView();
    auto d = Open();
    Select(*d, 0);
    QTest::mouseClick(d->cmdUpdate, Qt::LeftButton);
    d->edtTitle->setText("Changed");
    // Escape rejects a QDialog by default, so the edit has to take the key first. The visibility
    // check below catches it if the key gets through.
    QTest::keyClick(d->edtTitle, Qt::Key_Escape);
    EXPECT_FALSE(d->IsEditing());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(Names(*d)[0], "News");
    EXPECT_TRUE(d->cmdOK->isDefault());
    EXPECT_TRUE(d->cmdUpdate->isEnabled());

    // The dialog's Cancel ends the edit, not the dialog.
    QTest::mouseClick(d->cmdUpdate, Qt::LeftButton);
    d->edtTitle->setText("Changed");
    // The same button has two roles: during an edit it drops the edit, and otherwise it rejects
    // the dialog, as CancelWritesNothing shows.
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(d->IsEditing());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(Names(*d)[0], "News");
}

TEST_F(OrganizeViewsDialogTest, RenamingShowsOneOkAndOneCancel) {
    WriteView();
    auto d = Open();
    Select(*d, 1);
    // Counts only visible buttons, so those in the closed edit group do not count. The mnemonic
    // mark is removed from a copy of the caption, which lets "&Update" match "Update".
    const auto shown = [&](const QString& caption) {
        int count = 0;
        for (const QPushButton* button : d->findChildren<QPushButton*>()) {
            if (button->isVisible() && button->text().remove('&') == caption) ++count;
        }
        return count;
    };
    // The order matters: the first pass looks at the closed state, and the second opens the edit
    // and leaves it open for the typing after the loop.
    for (bool editing : {false, true}) {
        SCOPED_TRACE(editing ? "while renaming" : "before");
        if (editing) QTest::mouseClick(d->cmdUpdate, Qt::LeftButton);
        ASSERT_EQ(d->IsEditing(), editing);
        EXPECT_EQ(shown("OK"), 1);
        EXPECT_EQ(shown("Cancel"), 1);
        // The side Update waits while the edit's own Update confirms the name.
        EXPECT_EQ(shown("Update"), editing ? 2 : 1);
        EXPECT_EQ(d->cmdUpdate->isEnabled(), !editing);
    }
    QTest::keyClicks(d->edtTitle, "Mail");
    QTest::mouseClick(d->cmdUrlInsert, Qt::LeftButton);
    EXPECT_FALSE(d->IsEditing());
    EXPECT_EQ(Names(*d)[1], "Mail");
}

TEST_F(OrganizeViewsDialogTest, UpdateNeedsExactlyOneSelectedRow) {
    WriteView();
    auto d = Open();
    // Selected directly, since the Select helper would clear the first row when choosing the
    // second.
    d->lstSites->topLevelItem(0)->setSelected(true);
    d->lstSites->topLevelItem(2)->setSelected(true);
    QTest::mouseClick(d->cmdUpdate, Qt::LeftButton);
    EXPECT_FALSE(d->IsEditing());
    // Delete takes the first of the selected rows.
    QTest::mouseClick(d->cmdDelete, Qt::LeftButton);
    // Rows 0 and 2 were selected, but one Delete removes row 0 alone, so "Blank page" is still
    // there.
    EXPECT_EQ(Names(*d), (QStringList{"", "Blank page"}));
}

TEST_F(OrganizeViewsDialogTest, DeletingEveryRowLeavesAnEmptySection) {
    WriteView();
    auto d = Open();
    // Row 0 is taken each time because the rest move up; three deletions empty the list. The loop
    // ends only because each click removes a row.
    while (d->lstSites->topLevelItemCount() > 0) {
        Select(*d, 0);
        QTest::mouseClick(d->cmdDelete, Qt::LeftButton);
    }
    EXPECT_FALSE(d->cmdDelete->isEnabled());
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(SavedLines().isEmpty());
    const QByteArray text = Read(path_);
    // The section header has to stay even with no entries under it, and the section of someone
    // else's must be untouched.
    EXPECT_TRUE(text.contains("[KeeperGroup]")) << text.constData();
    EXPECT_TRUE(text.contains("keep=me")) << text.constData();
}

TEST_F(OrganizeViewsDialogTest, CancelWritesNothing) {
    WriteView();
    const QByteArray before = Read(path_);
    auto d = Open();
    Select(*d, 0);
    QTest::mouseClick(d->cmdDelete, Qt::LeftButton);
    QTest::mouseClick(d->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    // Compares whole files byte for byte, so even a rewrite with the same entries but other
    // spacing would fail.
    EXPECT_EQ(Read(path_), before);
}

TEST_F(OrganizeViewsDialogTest, AViewFileGoneBeforeOkIsSavedUnderTheNameTheUserGives) {
    WriteView();
    auto d = Open();
    // Removed after opening, so the rows now exist only in the dialog and OK has no file to save
    // to.
    ASSERT_TRUE(QFile::remove(path_));
    const QString other = dir_.filePath("Rescued.kgp");
    int asked = 0;
    // Stands in for the file question, so no file dialog appears. The counter proves that OK asks
    // exactly once.
    d->SetFileNameAsker([&](QWidget*) {
        ++asked;
        return other;
    });
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The dialog adopts the new name, and the old file is not created again.
    EXPECT_EQ(d->FileName(), other);
    EXPECT_EQ(TKeeperGroup(other).Lines(),
              (QStringList{"News=http://news.test/", "blank2=*http://locked.test/",
                           "Blank page=http://page.test/"}));
    EXPECT_FALSE(QFile::exists(path_));
}

TEST_F(OrganizeViewsDialogTest, GivingUpTheNewNameEndsWithoutWriting) {
    WriteView();
    auto d = Open();
    ASSERT_TRUE(QFile::remove(path_));
    // An empty string is the answer for giving up. OK then ends as Rejected, and the empty folder
    // shows that nothing was written under either name.
    d->SetFileNameAsker([](QWidget*) { return QString(); });
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(OrganizeViewsDialogTest, AFailedSaveIsReportedAndTheDialogStaysWithItsEdits) {
    WriteView();
    auto d = Open();
    ASSERT_TRUE(QFile::remove(path_));
    // A folder cannot be made inside a plain file, so this save must fail.
    const QString blocker = dir_.filePath("plain");
    ASSERT_TRUE(Write(blocker, "x"));
    d->SetFileNameAsker([&](QWidget*) { return blocker + "/View.kgp"; });
    // An edit made before the failing save, so that the two remaining rows can show that it was
    // not lost.
    Select(*d, 0);
    QTest::mouseClick(d->cmdDelete, Qt::LeftButton);

    QString caption;
    // Registered before OK is clicked, because the click does not return until the message box it
    // raises has been closed.
    WhenModal<TfrmConfirm>([&](TfrmConfirm* box) {
        caption = box->windowTitle();
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_EQ(caption, "Brisklet");
    EXPECT_FALSE(d->LastError().isEmpty());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(Names(*d), (QStringList{"", "Blank page"}));
    // The plain file that stood in the way must still hold its single byte.
    EXPECT_EQ(Read(blocker), "x");
}

TEST_F(OrganizeViewsDialogTest, AViewWithoutEntriesShowsNoRows) {
    // Has no [KeeperGroup] section at all, unlike the emptied view above. That reads as zero rows,
    // and OK must still keep the foreign section.
    ASSERT_TRUE(Write(path_, "[Other]\r\na=b\r\n"));
    auto d = Open();
    EXPECT_EQ(d->lstSites->topLevelItemCount(), 0);
    QTest::mouseClick(d->cmdOK, Qt::LeftButton);
    EXPECT_TRUE(Read(path_).contains("a=b"));
    EXPECT_TRUE(SavedLines().isEmpty());
}

TEST_F(OrganizeViewsDialogTest, TheSaveQuestionOffersTheViewsFolderAndAsksBeforeOverwriting) {
    const QString folder = GetViewsFolder();
    const QString existing = QDir(folder).filePath("Old.kgp");
    ASSERT_TRUE(Write(existing, "[KeeperGroup]\r\n"));

    struct Case {
        QString typed;
        bool overwrite;  // the answer to the overwrite question, when asked
        QString expected;
    };
    // "Fresh" has no such file, so it gains the extension and no question is asked, leaving its
    // overwrite value unused. "Old.kgp" exists: Yes returns its path and No returns an empty
    // string.
    const Case cases[] = {
        {"Fresh", false, QDir(folder).filePath("Fresh.kgp")},
        {"Old.kgp", true, existing},
        {"Old.kgp", false, QString()},
    };
    for (const Case& c : cases) {
        QString title, directory;
        QStringList filters;
        bool asked = false;
        WhenModal<QFileDialog>([&](QFileDialog* files) {
            title = files->windowTitle();
            directory = files->directory().absolutePath();
            filters = files->nameFilters();
            // Typed, as a user would: the folder listing fills in on its own time.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(c.typed);
            // The inner handler is registered only when the overwrite question is due, and before
            // accept, which raises it.
            if (QFileInfo::exists(QDir(folder).filePath(c.typed))) {
                WhenModal<TfrmConfirm>([&](TfrmConfirm* box) {
                    asked = true;
                    EXPECT_EQ(box->Mmo->text(), loader_.GetText("GLOBAL", "KeeperGroupDuplicate"));
                    EXPECT_EQ(box->cmdOK->text(), "Yes");
                    EXPECT_EQ(box->cmdCancel->text(), "No");
                    QTest::mouseClick(c.overwrite ? box->cmdOK : box->cmdCancel, Qt::LeftButton);
                });
            }
            // Called by name because accept is protected in QFileDialog.
            QMetaObject::invokeMethod(files, "accept");
        });
        EXPECT_EQ(Dialog::AskViewFileName(window_.get()), c.expected) << c.typed.toStdString();
        EXPECT_EQ(title, "Save as View");
        // Compared as QDir objects, so two spellings of the same folder count as equal.
        EXPECT_EQ(QDir(directory), QDir(folder));
        EXPECT_EQ(filters, QStringList{"View Files (*.kgp)"});
        EXPECT_EQ(asked, c.typed == "Old.kgp");
    }
    // Holds even after the Yes answer: the question only returns a name, and writing is left to
    // its caller.
    EXPECT_EQ(Read(existing), "[KeeperGroup]\r\n") << "asking writes nothing";
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("Fresh.kgp")));
    // This file is not in dir_, so it has to be removed by hand.
    QFile::remove(existing);
}

}  // namespace
