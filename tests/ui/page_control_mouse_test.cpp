// The strip under the mouse: dragging tabs, what is dropped on them and the buttons pressed on
// them.

#include "page_control_support.h"

using namespace pagecontroltest;

namespace {

// Sends a drag of `mime` over `point` and drops it there; whether the move was accepted.
bool DragAndDrop(TCVPageControl& strip, const QMimeData& mime, const QPoint& point,
                 bool* dropAccepted = nullptr) {
    // The events go straight to the strip through sendEvent, so no real drag loop runs and each
    // one has been handled when the call returns. Move, copy and link are all offered, so the same
    // helper serves dragged tabs as well as links, files and text.
    QDragEnterEvent enter(point, Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, &mime,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&strip, &enter);
    // A refused enter ends the drag here, before any move or drop. `*dropAccepted` is then left as
    // the caller set it, so callers must initialise it.
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(point, Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, &mime,
                        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&strip, &move);
    // The answer is read before the drop is sent, and the drop follows even when the move was
    // refused. A test of a refusal thereby also checks that the drop handler changes nothing by
    // itself.
    const bool accepted = move.isAccepted();
    QDropEvent drop(point, Qt::MoveAction | Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&strip, &drop);
    if (dropAccepted) *dropAccepted = drop.isAccepted();
    return accepted;
}

TEST(PageControl, DraggingATabStartsAfterThreePixels) {
    auto strip = MakeStrip({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    strip->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
    QSignalSpy started(strip.get(), &TCVPageControl::tabDragStarted);

    const QPoint press = strip->TabRect(1).center();
    // With shifting off, even 6 pixels, twice the distance that starts a drag, must not report
    // one.
    strip->SetAllowTabShifting(false);
    QTest::mousePress(strip.get(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(strip.get(), press + QPoint(6, 0));
    QTest::mouseRelease(strip.get(), Qt::LeftButton, Qt::NoModifier, press + QPoint(6, 0));
    EXPECT_EQ(started.count(), 0);

    strip->SetAllowTabShifting(true);
    QTest::mousePress(strip.get(), Qt::LeftButton, Qt::NoModifier, press);
    // The press itself activates the tab as usual.
    EXPECT_EQ(strip->ActivePageIndex(), 1);
    // Two pixels along each axis make 4 when added together, yet nothing starts, so the distance
    // is not the sum of both axes.
    QTest::mouseMove(strip.get(), press + QPoint(2, 2));
    EXPECT_EQ(started.count(), 0);
    // Three pixels along one axis are enough, and the direction does not matter: here it is
    // straight up, measured from the press and not from the last move.
    QTest::mouseMove(strip.get(), press + QPoint(0, -3));
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toInt(), 1);
    QTest::mouseRelease(strip.get(), Qt::LeftButton, Qt::NoModifier, press);
}

TEST(PageControl, DroppingADraggedTabMovesItsPage) {
    auto strip = MakeStrip(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    strip->SetAllowTabShifting(true);
    strip->SetActivePageIndex(0);
    QSignalSpy moved(strip.get(), &TCVPageControl::pageMoved);

    // The data comes back as a bare pointer. No QDrag takes it over here, so the test has to own
    // it.
    std::unique_ptr<QMimeData> dragA(strip->CreateTabDragData(0));
    ASSERT_NE(dragA, nullptr);
    // The page takes the index of the tab it is dropped on. A leaves index 0, B and C move down to
    // 0 and 1, and A lands at 2, which puts it after C when it moves to the right.
    EXPECT_TRUE(DragAndDrop(*strip, *dragA, strip->TabRect(2).center()));
    EXPECT_EQ(CaptionsOf(*strip), (QStringList{"B", "C", "A", "D"}));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 0);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 2);
    // The active page stays the same page.
    EXPECT_EQ(strip->ActivePageIndex(), 2);

    // Onto itself: nothing changes.
    std::unique_ptr<QMimeData> dragC(strip->CreateTabDragData(1));
    // The drag data was made after the first move, when C had become tab 1. Source and target are
    // then the same tab: the drop is accepted, but pageMoved stays at one report.
    EXPECT_TRUE(DragAndDrop(*strip, *dragC, strip->TabRect(1).center()));
    EXPECT_EQ(CaptionsOf(*strip), (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(moved.count(), 1);

    // Onto an empty part of the strip: refused.
    const QPoint empty(strip->width() - 3, strip->height() / 2);
    // Guards the test itself: the point is only useful while the four short tabs leave the right
    // end of the strip free.
    ASSERT_EQ(strip->TabAtPoint(empty), -1);
    EXPECT_FALSE(DragAndDrop(*strip, *dragC, empty));
    EXPECT_EQ(CaptionsOf(*strip), (QStringList{"B", "C", "A", "D"}));

    // A tab dragged from another strip is not taken.
    auto other = MakeStrip({QStringLiteral("X"), QStringLiteral("Y")});
    // Index 0 exists in both strips, so a range check could not refuse this drag. The strip has to
    // recognise that the data came from another strip.
    std::unique_ptr<QMimeData> foreign(other->CreateTabDragData(0));
    EXPECT_FALSE(DragAndDrop(*strip, *foreign, strip->TabRect(0).center()));
    EXPECT_EQ(CaptionsOf(*strip), (QStringList{"B", "C", "A", "D"}));
    EXPECT_EQ(moved.count(), 1);
    // An index past the last tab yields no drag data, so callers must expect null.
    EXPECT_EQ(strip->CreateTabDragData(7), nullptr);
}

TEST(PageControl, DragWithAHiddenPageMovesTheDraggedPage) {
    auto strip = MakeStrip(
        {QStringLiteral("A"), QStringLiteral("Hidden"), QStringLiteral("B"), QStringLiteral("C")});
    strip->SetTabVisible(1, false);
    // Tab 1 is page B; dropping it on tab 2 (page C) puts B where C was.
    std::unique_ptr<QMimeData> dragB(strip->CreateTabDragData(1));
    // Drag data and drop points count visible tabs, while the move works on pages. Tab 1 is page 2
    // and tab 2 is page 3, so page 2 moves to 3. Using the tab number as a page number would have
    // moved the hidden page instead.
    EXPECT_TRUE(DragAndDrop(*strip, *dragB, strip->TabRect(2).center()));
    EXPECT_EQ(CaptionsOf(*strip), (QStringList{"A", "Hidden", "C", "B"}));
    // The hidden state belongs to the page, and page 1 is still the hidden one after the move.
    EXPECT_FALSE(strip->TabVisible(1));
}

TEST(PageControl, LinksAndFilesDroppedOnATabAreReported) {
    auto strip = MakeStrip({QStringLiteral("Home"), QStringLiteral("Other")});
    QSignalSpy dropped(strip.get(), &TCVPageControl::linkDropped);
    QSignalSpy over(strip.get(), &TCVPageControl::linkDragOver);
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("http://dms.test/orders?id=4"))});

    // Not accepted until the strip is told to take drops.
    EXPECT_FALSE(DragAndDrop(*strip, link, strip->TabRect(1).center()));
    EXPECT_EQ(dropped.count(), 0);
    strip->SetAcceptLinkDrops(true);

    QTemporaryDir dir;
    const QString shortcut = dir.filePath(QStringLiteral("Orders.url"));
    QMimeData file;
    // No file is ever created at this path. The strip reports the local path of a file URL without
    // the file having to exist.
    file.setUrls({QUrl::fromLocalFile(shortcut)});
    QMimeData text;
    // The blanks and the line end around plain text are expected to be stripped, and no scheme is
    // added to the address.
    text.setText(QStringLiteral("  dms.test/stock \n"));

    struct Case {
        const QMimeData* mime;
        int tab;
        QString expected;
    };
    const Case cases[] = {
        {&link, 1, QStringLiteral("http://dms.test/orders?id=4")},
        {&file, 0, shortcut},
        {&text, 1, QStringLiteral("dms.test/stock")},
    };
    for (const Case& c : cases) {
        dropped.clear();
        bool dropAccepted = false;
        EXPECT_TRUE(DragAndDrop(*strip, *c.mime, strip->TabRect(c.tab).center(), &dropAccepted));
        EXPECT_TRUE(dropAccepted);
        ASSERT_EQ(dropped.count(), 1) << c.expected.toStdString();
        EXPECT_EQ(dropped.at(0).at(0).toInt(), c.tab);
        EXPECT_EQ(dropped.at(0).at(1).toString(), c.expected);
        // This spy is not cleared between cases and its count is not checked, since one drag may
        // report more than once. Only the last report matters.
        EXPECT_EQ(over.last().at(0).toInt(), c.tab);
    }

    // Nowhere near a tab: nothing happens, and the drag-over reports no tab.
    dropped.clear();
    const QPoint empty(strip->width() - 3, strip->height() / 2);
    EXPECT_FALSE(DragAndDrop(*strip, link, empty));
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(over.last().at(0).toInt(), -1);
    EXPECT_EQ(CaptionsOf(*strip), (QStringList{"Home", "Other"}));
}

TEST(PageControl, MouseButtonsAreReportedWithTheirTabAndModifiers) {
    auto strip = MakeStrip({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Page 0 is made active before the spies exist, so their counts start at zero and the click on
    // C is a real change.
    strip->SetActivePageIndex(0);
    strip->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(strip.get()));
    QSignalSpy pressed(strip.get(), &TCVPageControl::tabPressed);
    QSignalSpy middle(strip.get(), &TCVPageControl::tabMiddleClicked);
    QSignalSpy right(strip.get(), &TCVPageControl::tabRightClicked);
    QSignalSpy doubled(strip.get(), &TCVPageControl::tabDoubleClicked);
    QSignalSpy menu(strip.get(), &TCVPageControl::contextMenuRequested);
    QSignalSpy chosen(strip.get(), &TCVPageControl::pageSelectedByUser);
    QSignalSpy changed(strip.get(), &TCVPageControl::activePageChanged);

    const QPoint onC = strip->TabRect(2).center();
    const QPoint onB = strip->TabRect(1).center();

    // A left click activates the tab: reported as the user's choice.
    QTest::mouseClick(strip.get(), Qt::LeftButton, Qt::NoModifier, onC);
    EXPECT_EQ(strip->ActivePageIndex(), 2);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(pressed.at(0).at(1).value<Qt::MouseButton>(), Qt::LeftButton);

    // A middle click with Shift: reported, no activation.
    QTest::mouseClick(strip.get(), Qt::MiddleButton, Qt::ShiftModifier, onB);
    ASSERT_EQ(middle.count(), 1);
    EXPECT_EQ(middle.at(0).at(0).toInt(), 1);
    EXPECT_EQ(middle.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(strip->ActivePageIndex(), 2);

    // Ctrl+right click: press reported with Ctrl, the release asks for the menu at the mouse.
    QTest::mousePress(strip.get(), Qt::RightButton, Qt::ControlModifier, onB);
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toInt(), 1);
    EXPECT_EQ(right.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::ControlModifier);
    EXPECT_EQ(menu.count(), 0);
    QTest::mouseRelease(strip.get(), Qt::RightButton, Qt::ControlModifier, onB);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toInt(), 1);
    // The menu position is in screen coordinates, ready for a popup, unlike the point the event
    // was sent to.
    EXPECT_EQ(menu.at(0).at(1).toPoint(), strip->mapToGlobal(onB));
    EXPECT_EQ(strip->ActivePageIndex(), 2);

    // A double click.
    QTest::mouseDClick(strip.get(), Qt::LeftButton, Qt::NoModifier, onB);
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled.at(0).at(0).toInt(), 1);
    EXPECT_EQ(strip->ActivePageIndex(), 1);

    // A press beside the tabs is reported with no tab.
    pressed.clear();
    QTest::mouseClick(strip.get(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(strip->width() - 3, strip->height() / 2));
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), -1);
    EXPECT_EQ(strip->ActivePageIndex(), 1);
}

}  // namespace
