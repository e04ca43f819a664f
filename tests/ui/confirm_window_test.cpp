/*
 * Runs the confirmation box with a real main window as its owner. One test follows a click on a
 * link into a new tab of that window, the other compares the picture in the box with the program's
 * icon. As ShowConfirm blocks, the answer is registered with WhenModal beforehand and the checks
 * follow once it has returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QTest>

#include "support/modal_dialogs.h"
#include "ui/main_window_fixture.h"
#include "widgets/image_lists.h"

namespace {

using mainwindowtest::MainWindowFixture;

class ConfirmInWindowTest : public MainWindowFixture {};

// Brings pictures to one pixel format, so that comparing them is about their pixels and not about
// how each pixmap was stored.
QImage Picture(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(ConfirmInWindowTest, ALinkOpensTheSiteInANewTabOfTheOwnerWindow) {
    SetHost("127.0.0.1:9");
    TfrmMain* window = Open();
    TBrowserTab* home = Home();
    ASSERT_NE(home, nullptr);
    const qsizetype before = Tabs()->AllTabs().size();
    testsupport::WhenModal<TfrmConfirm>([](TfrmConfirm* box) {
        const QFontMetrics metrics(box->Mmo->font());
        QTest::mouseClick(box->Mmo, Qt::LeftButton, Qt::NoModifier,
                          QPoint(4, metrics.height() / 2));
    });
    // No callback for opening the address is passed here, so the click has to reach the owner
    // window's tabs.
    const TConfirmResult answer =
        ShowConfirm(window, window->font(), "Brisklet", QString(),
                    "<a href=\"http://elsewhere.test/\">Brisklet home page</a>", "OK", QString(),
                    QString(), false);
    EXPECT_TRUE(answer.Accepted);
    // A new tab of this window (the home tab shows the DMS, so it is not reused) got the
    // program's site address.
    ASSERT_EQ(Tabs()->AllTabs().size(), before + 1);
    TBrowserTab* opened = Tabs()->ActiveTab();
    ASSERT_NE(opened, home);
    EXPECT_EQ(opened->HomeURL(), QString::fromUtf8(kConfirmSiteAddress));
}

TEST_F(ConfirmInWindowTest, QuestionsAndNoticesShowTheProgramsIcon) {
    TfrmMain* window = Open();
    const QImage program = Picture(AppIcon().pixmap(QSize(32, 32), window->devicePixelRatioF()));
    const QImage question = Picture(window->style()
                                        ->standardIcon(QStyle::SP_MessageBoxQuestion)
                                        .pixmap(QSize(32, 32), window->devicePixelRatioF()));
    // If the style's question icon looked like the program's icon, the comparison below could not
    // tell which one the box shows.
    ASSERT_NE(program, question);
    // A notice with only OK, and a question with two buttons.
    for (const bool twoButtons : {false, true}) {
        SCOPED_TRACE(twoButtons);
        QImage shown;
        testsupport::WhenModal<TfrmConfirm>([&shown](TfrmConfirm* box) {
            shown = Picture(box->img->pixmap());
            // Taken first, then clicked: the click closes the box, and `shown` has to hold a copy
            // by then.
            box->cmdOK->click();
        });
        ShowConfirm(window, window->font(), "Brisklet", QString(), "Text", "OK",
                    twoButtons ? "Cancel" : QString(), QString(), false);
        EXPECT_EQ(shown, program);
    }
}

}  // namespace
