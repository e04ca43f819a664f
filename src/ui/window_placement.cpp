/*
 * Works out where a window may open on the screens present now. StartPlacement brings back a lost
 * place, offsets a second instance and passes the result to FitIntoScreen, which shrinks before it
 * moves. Both measure against a single screen, less the frame allowance.
 */
#include "ui/window_placement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace placement {

namespace {

// The available area of the screen that shows most of `rect`, the primary screen's when none.
QRect ScreenAreaFor(const QRect& rect) {
    QRect best;
    qint64 bestShare = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(rect);
        // The area is computed in 64 bits so the product cannot overflow; on a tie the screen
        // listed first wins.
        const qint64 share = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (share > bestShare) {
            bestShare = share;
            best = screen->availableGeometry();
        }
    }
    if (bestShare == 0 && QGuiApplication::primaryScreen())
        best = QGuiApplication::primaryScreen()->availableGeometry();
    return best;
}

}  // namespace

QRect ScreensArea() {
    QRect area;
    // The union is a bounding rectangle, so screens of unequal size can leave corners in it that
    // no screen shows.
    for (const QScreen* screen : QGuiApplication::screens()) area |= screen->availableGeometry();
    return area;
}

QRect FitIntoScreen(const QRect& placed) {
    const QRect area = ScreenAreaFor(placed);
    if (area.isEmpty()) return placed;
    QRect fitted = placed;
    fitted.setWidth(std::max(1, std::min(fitted.width(), area.width() - kFrameAllowanceX)));
    fitted.setHeight(std::max(1, std::min(fitted.height(), area.height() - kFrameAllowanceY)));
    const int right = area.left() + area.width() - kFrameAllowanceX;
    const int bottom = area.top() + area.height() - kFrameAllowanceY;
    // On an area 1920 wide starting at 0, `right` is 1912: a window 800 wide at 1500 moves to
    // 1112.
    if (fitted.left() + fitted.width() > right) fitted.moveLeft(right - fitted.width());
    if (fitted.top() + fitted.height() > bottom) fitted.moveTop(bottom - fitted.height());
    // Checked last, so the top left corner wins if both edges cannot be met.
    if (fitted.left() < area.left()) fitted.moveLeft(area.left());
    if (fitted.top() < area.top()) fitted.moveTop(area.top());
    return fitted;
}

QRect StartPlacement(const QRect& stored, bool otherInstanceRunning) {
    QRect placed = stored;
    const QRect everywhere = ScreensArea();
    if (!everywhere.isEmpty() && !everywhere.intersects(placed))
        placed.moveTopLeft(everywhere.topLeft());
    if (otherInstanceRunning) {
        // Offset, and made smaller where the screen ends, so that fitting it into the screen
        // does not put it back on top of the first one.
        placed.translate(kInstanceOffset, kInstanceOffset);
        // Looked up after the offset, which may have carried the window onto another screen.
        const QRect area = ScreenAreaFor(placed);
        const int right = area.left() + area.width() - kFrameAllowanceX;
        const int bottom = area.top() + area.height() - kFrameAllowanceY;
        // With `right` at 1912, a window 800 wide moved from 1112 to 1144 shrinks to 768. At full
        // width, fitting would push it back to 1112.
        if (placed.left() + placed.width() > right)
            placed.setWidth(std::max(kMinimumWidth, right - placed.left()));
        if (placed.top() + placed.height() > bottom)
            placed.setHeight(std::max(kMinimumHeight, bottom - placed.top()));
    }
    return FitIntoScreen(placed);
}

}  // namespace placement
