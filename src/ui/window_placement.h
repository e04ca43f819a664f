#pragma once

#include <QRect>

namespace placement {

// Room kept for what the window manager adds around a window (title bar and borders), which is
// not known before the window is first shown.
constexpr int kFrameAllowanceX = 8;
constexpr int kFrameAllowanceY = 32;
// How far a second instance's window opens from the first one's place.
constexpr int kInstanceOffset = 32;
// The smallest window a place is made for.
constexpr int kMinimumWidth = 200;
constexpr int kMinimumHeight = 150;

// The area all screens cover together (their available areas).
QRect ScreensArea();

// `placed` (a window's inside) moved and, where it must be, made smaller so that the window
// with its frame fits into the available area of the screen that shows most of it.
QRect FitIntoScreen(const QRect& placed);

// Where a window stored at `stored` opens: a place no screen shows any more is brought back,
// a second instance opens offset from the first, and the window fits into its screen.
// Negative coordinates are real places on screens left of or above the primary one.
QRect StartPlacement(const QRect& stored, bool otherInstanceRunning);

}  // namespace placement
