/*
 * Shows the confirmation box through ShowConfirm and checks its layout, the ways of answering it
 * and what it returns. ShowConfirm does not return until the box is closed, so each test first
 * arms WhenShown, whose timer fires inside the modal loop, finds the box and clicks or types on
 * it. Tests that check the layout copy the widgets' state with Record before they answer. The
 * expectations run after ShowConfirm has returned and use only those copies and the result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

#include "widgets/confirm.h"

namespace {

// What the box looked like while it was up.
struct Seen {
    bool titleVisible = false;
    bool okVisible = false;
    bool cancelVisible = false;
    bool checkVisible = false;
    QRect title, text, ok, cancel, check;
    // The size without the window frame, so heights can be added up from the positions of the
    // widgets inside.
    QSize client;
    QString caption;
    QFont font;
    QFont titleFont;
};

// Must run while the box is up: isVisible() is false for a child of a hidden window. Everything is
// copied by value, so the result can be read after the box has closed.
Seen Record(TfrmConfirm* box) {
    Seen s;
    s.titleVisible = box->lblTitle->isVisible();
    s.okVisible = box->cmdOK->isVisible();
    s.cancelVisible = box->cmdCancel->isVisible();
    s.checkVisible = box->chkConfirm->isVisible();
    s.title = box->lblTitle->geometry();
    s.text = box->Mmo->geometry();
    s.ok = box->cmdOK->geometry();
    s.cancel = box->cmdCancel->geometry();
    s.check = box->chkConfirm->geometry();
    s.client = box->size();
    s.caption = box->windowTitle();
    s.font = box->font();
    s.titleFont = box->lblTitle->font();
    return s;
}

// Runs `answer` on the box as soon as it is shown. Should the box never appear or stay open,
// it is rejected after a while so a failing test cannot hang.
void WhenShown(std::function<void(TfrmConfirm*)> answer) {
    // The timer needs a running event loop, which the modal box supplies. WhenShown therefore
    // returns at once and has to be called before ShowConfirm, once for each box.
    auto* poll = new QTimer(qApp);
    // Held by a plain pointer because the lambda outlives this function. Whichever branch ends the
    // polling deletes it together with the timer.
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, elapsed, answer] {
        auto* box = qobject_cast<TfrmConfirm*>(QApplication::activeModalWidget());
        if (box && box->isVisible()) {
            poll->deleteLater();
            delete elapsed;
            // The answer may close and destroy the box. QPointer turns null in that case, so the
            // visibility test below does not touch a dead object.
            QPointer<TfrmConfirm> guard(box);
            answer(box);
            if (guard && guard->isVisible()) {
                // The answer did not close it: give it a moment, then give up.
                QTimer::singleShot(3000, guard, [guard] {
                    ADD_FAILURE() << "the box stayed open";
                    if (guard) guard->reject();
                });
            }
        } else if (elapsed->elapsed() > 5000) {
            // Nothing can be rejected here, as no box was found within 5 seconds. The polling just
            // ends with a failure.
            ADD_FAILURE() << "the box was not shown";
            poll->deleteLater();
            delete elapsed;
        }
    });
    poll->start(10);
}

// The size is set in pixels, so it does not vary with the screen's resolution. Tests build their
// QFontMetrics from this same font, which lets them state heights in text lines.
QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

TEST(Confirm, TitleTwoLinesAndTwoButtonsGiveABoxJustTallEnough) {
    Seen seen;
    WhenShown([&](TfrmConfirm* box) {
        seen = Record(box);
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    });
    // The arguments are owner, font, caption, title, text, OK text, Cancel text, check box text
    // and the initial check state. An empty title, Cancel text or check box text hides that
    // widget.
    const TConfirmResult result = ShowConfirm(
        nullptr, TestFont(), QStringLiteral("Brisklet"), QStringLiteral("Downloads are running"),
        QStringLiteral("First line<br>Second line"), QStringLiteral("Yes"), QStringLiteral("No"),
        QString(), false);
    EXPECT_TRUE(result.Accepted);
    EXPECT_FALSE(result.Checked);

    EXPECT_EQ(seen.caption, QStringLiteral("Brisklet"));
    EXPECT_TRUE(seen.titleVisible);
    EXPECT_EQ(seen.title.topLeft(), QPoint(59, 16));
    EXPECT_TRUE(seen.titleFont.bold());
    EXPECT_EQ(seen.font.family(), TestFont().family());
    EXPECT_EQ(seen.font.pixelSize(), 12);
    EXPECT_FALSE(seen.checkVisible);
    EXPECT_TRUE(seen.okVisible);
    EXPECT_TRUE(seen.cancelVisible);

    // The text keeps its place and is exactly two lines high.
    const QFontMetrics metrics(TestFont());
    EXPECT_EQ(seen.text.topLeft(), QPoint(58, 40));
    EXPECT_EQ(seen.text.width(), 335);
    // Two lines with 2 pixels of tolerance, and less than three lines. With a line height of 15
    // the text may be 28 to 44 pixels high.
    EXPECT_GE(seen.text.height(), 2 * metrics.height() - 2);
    EXPECT_LT(seen.text.height(), 3 * metrics.height());

    // Text, 4 pixels, then the buttons' row: 16 pixels more than a button, the buttons 4
    // pixels above the bottom.
    EXPECT_EQ(seen.client.width(), 405);
    // 40 is the top of the text below a title. With a text 30 pixels high the box is 40 + 30 + 4 +
    // 25 + 16 = 115 high, and the buttons start at 115 - 25 - 4 = 86.
    EXPECT_EQ(seen.client.height(), 40 + seen.text.height() + 4 + 25 + 16);
    EXPECT_EQ(seen.ok, QRect(208, seen.client.height() - 25 - 4, 89, 25));
    EXPECT_EQ(seen.cancel, QRect(304, seen.ok.top(), 91, 25));
}

TEST(Confirm, OnlyAnOkTextShowsOneButtonInItsPlaceAndAnEmptyTitleMovesTheTextUp) {
    Seen seen;
    WhenShown([&](TfrmConfirm* box) {
        seen = Record(box);
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    });
    const TConfirmResult result = ShowConfirm(nullptr, TestFont(), QStringLiteral("Brisklet"),
                                              QString(), QStringLiteral("You are not logged on."),
                                              QStringLiteral("OK"), QString(), QString(), false);
    EXPECT_TRUE(result.Accepted);
    EXPECT_FALSE(seen.titleVisible);
    // Without a title the text starts at 16 instead of 40, and the height formula below begins
    // with 16 for the same reason. The left edge stays at 58.
    EXPECT_EQ(seen.text.topLeft(), QPoint(58, 16));
    EXPECT_TRUE(seen.okVisible);
    EXPECT_FALSE(seen.cancelVisible);
    // The same left edge as in the two-button box: a single button is not moved or centred.
    EXPECT_EQ(seen.ok.left(), 208);
    EXPECT_EQ(seen.client.height(), 16 + seen.text.height() + 4 + 25 + 16);
}

TEST(Confirm, CheckBoxSitsUnderTheTextAndItsStateIsReturned) {
    Seen seen;
    WhenShown([&](TfrmConfirm* box) {
        seen = Record(box);
        // On the box itself, at the left.
        QTest::mouseClick(box->chkConfirm, Qt::LeftButton, Qt::NoModifier,
                          QPoint(6, box->chkConfirm->height() / 2));
        // The box is ticked first and then refused, which shows that the check state is returned
        // for a No as well.
        QTest::mouseClick(box->cmdCancel, Qt::LeftButton);
    });
    const TConfirmResult result =
        ShowConfirm(nullptr, TestFont(), QStringLiteral("Close All"), QString(),
                    QStringLiteral("Close all tabs?<br><b>Proceed?</b>"), QStringLiteral("Yes"),
                    QStringLiteral("No"), QStringLiteral("Don't ask me again"), false);
    EXPECT_FALSE(result.Accepted);
    EXPECT_TRUE(result.Checked);

    EXPECT_TRUE(seen.checkVisible);
    EXPECT_EQ(seen.check.left(), 59);
    EXPECT_EQ(seen.check.width(), 334);
    // With a text 30 high and a check box 17 high, the check box starts at 16 + 30 + 16 = 62. The
    // box is 16 + 30 + 4 + 17 + 20 + 25 + 16 = 128 high and the buttons start at 99, below the
    // check box's last row, 78.
    EXPECT_EQ(seen.check.top(), seen.text.top() + seen.text.height() + 16);
    EXPECT_EQ(seen.client.height(),
              16 + seen.text.height() + 4 + seen.check.height() + 20 + 25 + 16);
    // The buttons stay below the check box.
    EXPECT_GT(seen.ok.top(), seen.check.bottom());
    // QRect::bottom() is top + height - 1, hence the extra 1. In a box 128 high the button covers
    // rows 99 to 123.
    EXPECT_EQ(seen.ok.bottom(), seen.client.height() - 4 - 1);
}

TEST(Confirm, EscapeCloseAndCancelAnswerNoAndKeepTheCheckState) {
    struct Case {
        const char* how;
        std::function<void(TfrmConfirm*)> close;
        bool withCheckBox;
    };
    const Case cases[] = {
        {"escape", [](TfrmConfirm* box) { QTest::keyClick(box, Qt::Key_Escape); }, true},
        {"system close", [](TfrmConfirm* box) { box->close(); }, true},
        {"cancel", [](TfrmConfirm* box) { QTest::mouseClick(box->cmdCancel, Qt::LeftButton); },
         true},
        // A hidden check box still reports its state.
        {"escape, hidden box", [](TfrmConfirm* box) { QTest::keyClick(box, Qt::Key_Escape); },
         false},
    };
    for (const Case& c : cases) {
        // Each call serves one box, so it is armed anew for every case.
        WhenShown(c.close);
        const TConfirmResult result =
            ShowConfirm(nullptr, TestFont(), QStringLiteral("Brisklet"), QStringLiteral("Question"),
                        QStringLiteral("Go on?"), QStringLiteral("Yes"), QStringLiteral("No"),
                        c.withCheckBox ? QStringLiteral("Don't ask again") : QString(), true);
        // The initial check state passed above is true and no case clicks the check box, so true
        // must come back even where the check box is hidden.
        EXPECT_FALSE(result.Accepted) << c.how;
        EXPECT_TRUE(result.Checked) << c.how;
    }
}

TEST(Confirm, EnterAnswersWithTheOkButton) {
    // The key goes to the box and not to a button, so the box itself has to lead Enter to OK.
    WhenShown([](TfrmConfirm* box) { QTest::keyClick(box, Qt::Key_Return); });
    const TConfirmResult result =
        ShowConfirm(nullptr, TestFont(), QStringLiteral("Brisklet"), QString(),
                    QStringLiteral("Overwrite the view?"), QStringLiteral("Yes"),
                    QStringLiteral("No"), QString(), false);
    EXPECT_TRUE(result.Accepted);
}

TEST(Confirm, ALinkInTheTextClosesWithOkAndOpensTheSiteAddress) {
    // Empty until the callback runs, which keeps "never called" apart from "called with an empty
    // address".
    std::optional<QString> opened;
    int openCount = 0;
    auto open = [&](const QString& address) {
        opened = address;
        ++openCount;
    };
    WhenShown([](TfrmConfirm* box) {
        const QFontMetrics metrics(box->Mmo->font());
        // 4 pixels from the left and half a line down lies on the first line, where the texts used
        // here put their link.
        QTest::mouseClick(box->Mmo, Qt::LeftButton, Qt::NoModifier,
                          QPoint(4, metrics.height() / 2));
    });
    const TConfirmResult result = ShowConfirm(
        nullptr, TestFont(), QStringLiteral("Brisklet"), QString(),
        QStringLiteral("<a href=\"http://elsewhere.test/\">Brisklet home page</a><br>More text"),
        QStringLiteral("OK"), QString(), QString(), false, open);
    EXPECT_TRUE(result.Accepted);
    ASSERT_EQ(openCount, 1);
    // The box opens the program's own site address, not the link's target.
    EXPECT_EQ(*opened, QString::fromUtf8(kConfirmSiteAddress));

    // Closing with the OK button opens nothing.
    WhenShown([](TfrmConfirm* box) { QTest::mouseClick(box->cmdOK, Qt::LeftButton); });
    ShowConfirm(nullptr, TestFont(), QStringLiteral("Brisklet"), QString(),
                QStringLiteral("<a href=\"x\">link</a>"), QStringLiteral("OK"), QString(),
                QString(), false, open);
    // The count is still 1 from the first box: a text containing a link opens nothing unless the
    // link itself is clicked.
    EXPECT_EQ(openCount, 1);
}

TEST(Confirm, LongTextMakesTheBoxTallerAndItIsCentredOnItsOwner) {
    QWidget owner;
    owner.setGeometry(100, 80, 900, 700);
    owner.show();
    // The owner has to be on screen before the box is placed, because its geometry is compared
    // with the box's below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    Seen seen;
    QRect frame;
    QWidget* parent = nullptr;
    WhenShown([&](TfrmConfirm* box) {
        seen = Record(box);
        frame = box->geometry();
        parent = box->parentWidget();
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    });
    QString text;
    // Builds "word0 word1 ... word39 " without any line break, so the extra height can only come
    // from wrapping at the fixed text width.
    for (int i = 0; i < 40; ++i) text += QStringLiteral("word%1 ").arg(i);
    ShowConfirm(&owner, TestFont(), QStringLiteral("Brisklet"), QStringLiteral("Title"), text,
                QStringLiteral("OK"), QStringLiteral("Cancel"), QString(), false);
    EXPECT_EQ(parent, &owner);
    const QFontMetrics metrics(TestFont());
    EXPECT_GE(seen.text.height(), 3 * metrics.height());
    EXPECT_EQ(seen.client.height(), 40 + seen.text.height() + 4 + 25 + 16);
    // Both rectangles are in screen coordinates and leave out the window frames, so the centres
    // are compared with some tolerance.
    EXPECT_LE(std::abs(frame.center().x() - owner.geometry().center().x()), 30);
    EXPECT_LE(std::abs(frame.center().y() - owner.geometry().center().y()), 40);
}

}  // namespace
