// Where the main window opens: inside the screen with its frame, a place no screen shows
// brought back, and a second instance beside the first.

#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

using placement::kFrameAllowanceX;
using placement::kFrameAllowanceY;
using placement::kInstanceOffset;

// Stored and expected places are written relative to the screen's available area, so no fixed
// resolution is assumed, though the rows of 300 by 200 need a screen that has room for them.
TEST(WindowPlacement, TheWindowWithItsFrameFitsItsScreen) {
    // Stops the test here, because the next line dereferences the screen.
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    // The available area need not start at 0,0, for example beside a panel, so each row adds x0
    // and y0.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int w = area.width();
    const int h = area.height();
    const int x0 = area.x();
    const int y0 = area.y();
    struct Case {
        const char* what;
        QRect stored;
        bool otherInstance;
        QRect expected;
    };
    // The position gives way before the size does. With h - 40 stored at y0 + 10, the expected y
    // works out to y0 + 40 - kFrameAllowanceY, which stays on the screen while the allowance is at
    // most 40. A second instance keeps its offset and shrinks instead: at the bottom 200 becomes
    // 200 - kInstanceOffset, so its lower edge stays where the first one's is.
    const Case cases[] = {
        {"fits as stored",
         {x0 + 10, y0 + 10, w / 2, h / 2},
         false,
         {x0 + 10, y0 + 10, w / 2, h / 2}},
        {"a second instance beside it",
         {x0 + 10, y0 + 10, w / 2, h / 2},
         true,
         {x0 + 10 + kInstanceOffset, y0 + 10 + kInstanceOffset, w / 2, h / 2}},
        {"the first start's size: the screen less 40",
         {x0 + 10, y0 + 10, w - 40, h - 40},
         false,
         // moved up until its frame's bottom is the screen's
         {x0 + 10, y0 + h - kFrameAllowanceY - (h - 40), w - 40, h - 40}},
        {"larger than the screen",
         {x0 - 5, y0 - 5, w + 100, h + 100},
         false,
         {x0, y0, w - kFrameAllowanceX, h - kFrameAllowanceY}},
        {"bottom right edge beyond the screen",
         {x0 + w - 100, y0 + h - 100, 300, 200},
         false,
         {x0 + w - kFrameAllowanceX - 300, y0 + h - kFrameAllowanceY - 200, 300, 200}},
        {"a second instance at the bottom: smaller, still offset",
         {x0 + 10, y0 + h - kFrameAllowanceY - 200, 300, 200},
         true,
         {x0 + 10 + kInstanceOffset, y0 + h - kFrameAllowanceY - 200 + kInstanceOffset, 300,
          200 - kInstanceOffset}},
        {"a second instance of the first start's size: smaller, still offset",
         {x0 + 10, y0 + 10, w - 40, h - 40},
         true,
         {x0 + 10 + kInstanceOffset, y0 + 10 + kInstanceOffset,
          w - kFrameAllowanceX - 10 - kInstanceOffset,
          h - kFrameAllowanceY - 10 - kInstanceOffset}},
        {"a place no screen shows comes back",
         {x0 - 5000, y0 - 5000, 300, 200},
         false,
         {x0, y0, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = placement::StartPlacement(c.stored, c.otherInstance);
        EXPECT_EQ(placed, c.expected)
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        // The frame allowance is added at the right and bottom only. A frame that ends exactly on
        // the area's edge still counts as inside.
        EXPECT_TRUE(area.contains(placed.adjusted(0, 0, kFrameAllowanceX, kFrameAllowanceY)));
    }
}

}  // namespace
