// The main window's page commands on the real engine: the keys, menu items and tool buttons a
// person uses reach the active tab's page.

#include "e2e/page_commands_fixture.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>

#include "browser/page_dialogs.h"

namespace {

using pagecommandstest::PageCommandsE2eTest;

// The page's own script selects the first paragraph as it loads, so the test makes no selection;
// "Delta echo" lies outside it and must not be copied.
TEST_F(PageCommandsE2eTest, CtrlCCopiesTheSelectedPageText) {
    ASSERT_TRUE(OpenWindowOn("/selected"));
    // A known text goes in first, so that a leftover from an earlier copy cannot satisfy the wait
    // below.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TypeIntoPage(Qt::Key_C, Qt::ControlModifier);
    PC_WAIT_EQ(QGuiApplication::clipboard()->text(), QString("Alpha bravo charlie"), 10000);
}

// The page focuses its field and selects characters 6 up to, not including, 11 of "field words",
// which is "words".
TEST_F(PageCommandsE2eTest, CtrlCInAnInputFieldCopiesItsSelection) {
    ASSERT_TRUE(OpenWindowOn("/field"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TypeIntoPage(Qt::Key_C, Qt::ControlModifier);
    PC_WAIT_EQ(QGuiApplication::clipboard()->text(), QString("words"), 10000);
}

TEST_F(PageCommandsE2eTest, CtrlFOpensTheFindBoxWhichFindsAWordOnThePage) {
    ASSERT_TRUE(OpenWindowOn("/selected"));
    TypeIntoPage(Qt::Key_F, Qt::ControlModifier);
    FindDialog* find = nullptr;
    // The condition assigns `find` on each poll, so once the wait succeeds it points to the
    // visible dialog.
    PC_WAIT((find = window_->findChild<FindDialog*>()) && find->isVisible(), 5000);
    auto* text = find->findChild<QLineEdit*>(QStringLiteral("edtFind"));
    auto* next = find->findChild<QPushButton*>(QStringLiteral("cmdFindNext"));
    ASSERT_TRUE(text && next);
    // Attached before the first click, so that an answer which comes at once is still recorded.
    QSignalSpy answered(find, &FindDialog::SearchAnswered);
    const struct {
        const char* word;
        bool found;
    } cases[] = {{"bravo", true}, {"zulu", false}};
    for (const auto& c : cases) {
        // Without this the second word would be typed behind the first, as "bravozulu".
        text->clear();
        QTest::keyClicks(text, QString::fromLatin1(c.word));
        QTest::mouseClick(next, Qt::LeftButton);
        // The count is checked first because wait() only notices signals emitted after it is
        // called.
        ASSERT_TRUE(answered.count() > 0 || answered.wait(10000)) << c.word;
        // Taking the answer out empties the spy, so the next word cannot be judged by this one's
        // answer.
        EXPECT_EQ(answered.takeFirst().at(0).toBool(), c.found) << c.word;
    }
}

TEST_F(PageCommandsE2eTest, PrintPreviewShowsThePage) {
    ASSERT_TRUE(OpenWindowOn("/selected"));
    QPrintPreviewDialog* preview = nullptr;
    ClickMenuItem("tbMenuFile", {"pmFilePrintPreview"});
    PC_WAIT((preview = window_->findChild<QPrintPreviewDialog*>()) && preview->isVisible(), 10000);
    // The preview has painted the page: it knows how many sheets it makes.
    auto* widget = preview->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(widget, nullptr);
    PC_WAIT(widget->pageCount() >= 1, 20000);
    preview->reject();
}

TEST_F(PageCommandsE2eTest, PrintToAPdfFileWritesThePage) {
    ASSERT_TRUE(OpenWindowOn("/selected"));
    const QString pdf = home_.path() + QStringLiteral("/page.pdf");
    QTest::mouseClick(ToolButton("tbPrint"), Qt::LeftButton);
    QPrintDialog* dialog = nullptr;
    PC_WAIT((dialog = window_->findChild<QPrintDialog*>()) && dialog->isVisible(), 10000);
    PrintToFile(dialog, pdf);
    // The size is 0 for a missing file too, so this also waits for the file to appear.
    PC_WAIT(QFileInfo(pdf).size() > 0, 30000);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF-"));
}

TEST_F(PageCommandsE2eTest, TheBackDropDownListsTheVisitedPagesAndGoesToTheChosenOne) {
    ASSERT_TRUE(OpenWindowOn("/p1"));
    // Each page links only to the next one, so the history has to be built in this order.
    FollowLinkTo("/p2");
    FollowLinkTo("/p3");
    FollowLinkTo("/p4");
    // The list runs from the nearest page back, so from page 4 the third item is page 1.
    const QStringList titles = OpenHistoryMenuAndChoose("tbBack", 3);
    EXPECT_EQ(titles, (QStringList{"Page 3", "Page 2", "Page 1", "DMS"}));
    PC_WAIT_EQ(ActiveUrl(), page("/p1"), 15000);
    // Forward now lists the pages left behind, nearest first.
    PC_WAIT(ToolButton("tbForward")->isEnabled(), 10000);
    // From page 1 the second item ahead is page 3.
    const QStringList ahead = OpenHistoryMenuAndChoose("tbForward", 2);
    EXPECT_EQ(ahead, (QStringList{"Page 2", "Page 3", "Page 4"}));
    PC_WAIT_EQ(ActiveUrl(), page("/p3"), 15000);
}

TEST_F(PageCommandsE2eTest, TheBackAndForwardButtonsGoBackAndForward) {
    ASSERT_TRUE(OpenWindowOn("/p1"));
    FollowLinkTo("/p2");
    QToolButton* back = ToolButton("tbBack");
    PC_WAIT(back->isEnabled(), 10000);
    // The button also has a history drop-down; a click near its left edge goes back one step
    // instead of opening that menu.
    QTest::mouseClick(back, Qt::LeftButton, {}, QPoint(4, back->height() / 2));
    PC_WAIT_EQ(ActiveUrl(), page("/p1"), 15000);
    QToolButton* forward = ToolButton("tbForward");
    PC_WAIT(forward->isEnabled(), 10000);
    QTest::mouseClick(forward, Qt::LeftButton, {}, QPoint(4, forward->height() / 2));
    PC_WAIT_EQ(ActiveUrl(), page("/p2"), 15000);
}

}  // namespace
