// The shared modal-dialog answerer: it must answer the dialog it waits for, and report (rather
// than hang on) a dialog that never comes or that its answer leaves open.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "support/modal_dialogs.h"

namespace {

using testsupport::WhenModal;

// The failure checks below run inside gtest's own scope, which only sees static storage.
int gResult = -1;
QString gTitle;

TEST(WhenModalTest, AnswersTheDialogOnceItIsUp) {
    QDialog dialog;
    dialog.setWindowTitle("Asked");
    QString seen;
    WhenModal<QDialog>([&](QDialog* up) {
        seen = up->windowTitle();
        up->accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(seen, "Asked");
}

TEST(WhenModalTest, ADialogThatNeverComesFailsAndTheModalOneIsClosed) {
    gResult = -1;
    gTitle.clear();
    // A message box is up instead of the awaited file dialog: the failure names it and the box
    // is closed, so exec() returns.
    EXPECT_NONFATAL_FAILURE(
        {
            WhenModal<QFileDialog>([](QFileDialog* files) { gTitle = files->windowTitle(); },
                                   {.showMs = 100});
            QMessageBox box(QMessageBox::Information, "Other", "Not the awaited one");
            gResult = box.exec();
        },
        "the dialog QFileDialog was not shown; modal: QMessageBox");
    EXPECT_NE(gResult, -1);
    EXPECT_TRUE(gTitle.isEmpty());
}

TEST(WhenModalTest, AnAnswerThatLeavesTheDialogOpenFailsWhenItMustClose) {
    gResult = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            WhenModal<QDialog>([](QDialog*) {}, {.closeMs = 100});
            QDialog dialog;
            gResult = dialog.exec();
        },
        "the dialog QDialog stayed open after its answer");
    EXPECT_EQ(gResult, QDialog::Rejected);
}

}  // namespace
