/*
 * Paints the tab strip from the layout that CurrentLayout supplies. paintEvent fills the
 * background, draws the line along the page area and then calls DrawTab for each tab, with the
 * active one last. DrawTab works from the tab's cell: it shifts the fill, outlines it, then places
 * the image and the caption from the shifted rectangle. Both methods use the same tab indexes,
 * which the layout maps to pages.
 */
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include "tabs/page_control.h"
#include "tabs/page_control_metrics.h"

using namespace pagecontrol;

// --- Drawing ----------------------------------------------------------------------------------

void TCVPageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const Layout& layout = CurrentLayout();

    // The edge of the page area, which the tabs sit on.
    painter.setPen(palette().color(QPalette::Dark));
    switch (position_) {
        case TabPosition::Top:
            painter.drawLine(0, height() - 1, width() - 1, height() - 1);
            break;
        case TabPosition::Bottom:
            painter.drawLine(0, 0, width() - 1, 0);
            break;
        case TabPosition::Left:
            painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
            break;
        case TabPosition::Right:
            painter.drawLine(0, 0, 0, height() - 1);
            break;
    }

    // May match no tab; the loop then draws them all as inactive and the range check below skips
    // the last call.
    const int active = ActiveTabIndex();
    for (int i = 0; i < layout.rects.size(); ++i) {
        if (i != active) DrawTab(painter, i, false);
    }
    // The active tab last, so nothing covers it.
    if (active >= 0 && active < layout.rects.size()) DrawTab(painter, active, true);
}

// `tabIndex` must be valid for the current layout, since it is not checked here. The painter's
// clip, font, pen and rotation are changed, so save and restore must stay paired or the next tab
// inherits them.
void TCVPageControl::DrawTab(QPainter& painter, int tabIndex, bool active) const {
    const Layout& layout = CurrentLayout();
    const QRect cell = layout.rects[tabIndex];
    const Page& page = pages_[layout.pageOfTab[tabIndex]];
    painter.save();

    const QColor background = active ? kActiveTabColor : inactiveTabColor_;
    const QColor textColor = active ? palette().color(QPalette::WindowText) : inactiveFontColor_;

    // The fill moves 2 pixels towards the pages, so the tab joins the page area.
    QPoint shift;
    switch (position_) {
        case TabPosition::Top:
            shift = QPoint(0, 2);
            break;
        case TabPosition::Bottom:
            shift = QPoint(0, -2);
            break;
        case TabPosition::Left:
            shift = QPoint(2, 0);
            break;
        case TabPosition::Right:
            shift = QPoint(-2, 0);
            break;
    }
    const QRect rect = cell.translated(shift);
    // Covers both the cell and the shifted fill, and also cuts off a caption too long for the tab.
    painter.setClipRect(rect.united(cell));
    painter.fillRect(rect, background);

    // Outline on the three sides away from the pages.
    painter.setPen(palette().color(active ? QPalette::Shadow : QPalette::Dark));
    // Leaves out the last column and row: a fill 80 wide from x = 10 ends at 89, and its right
    // line is drawn at 88.
    const QRect edge = rect.adjusted(0, 0, -1, -1);
    if (position_ != TabPosition::Bottom) painter.drawLine(edge.topLeft(), edge.topRight());
    if (position_ != TabPosition::Top) painter.drawLine(edge.bottomLeft(), edge.bottomRight());
    if (position_ != TabPosition::Right) painter.drawLine(edge.topLeft(), edge.bottomLeft());
    if (position_ != TabPosition::Left) painter.drawLine(edge.topRight(), edge.bottomRight());

    // Image offsets by state and side.
    int xOffset = 0;
    int yOffset = 0;
    // These add to the fill's shift. With tabs on top, active contents end up 2 - 1 = 1 pixel
    // below the cell's position and inactive ones 2 + 1 = 3.
    if (active) {
        if (position_ == TabPosition::Top) {
            xOffset = 2;
            yOffset = -1;
        } else if (position_ == TabPosition::Bottom) {
            xOffset = 2;
            yOffset = 2;
        }
    } else if (position_ == TabPosition::Top) {
        yOffset = 1;
    }

    int textLeft = rect.left() + xOffset + kTextGap;
    if (HasImage(page)) {
        const QPixmap& image = images_[page.imageIndex];
        // Size in logical pixels: a 32-pixel image with a device pixel ratio of 2 takes up 16.
        const QSize imageSize = image.deviceIndependentSize().toSize();
        const int x = rect.left() + xOffset + kTextGap;
        const int y = rect.top() + rect.height() / 2 - imageSize.height() / 2 + yOffset;
        painter.drawPixmap(x, y, image);
        if (page.tag != 0 && showFavIcons_ && kUnseenMarkImage < images_.size())
            painter.drawPixmap(x, y, images_[kUnseenMarkImage]);
        // For an active top tab with rect.left() = 10 and a 16-pixel image, x is 17 and the text
        // starts at 38.
        textLeft = x + imageSize.width() + kTextGap;
    }
    QRect textRect(QPoint(textLeft, rect.top()), rect.bottomRight());
    textRect.translate(0, yOffset);

    const QFont font = TabFont(active);
    painter.setFont(font);
    painter.setPen(textColor);
    const QString text = DisplayText(page.caption);
    const QFontMetrics metrics(font);
    if (position_ == TabPosition::Left) {
        // Reads bottom to top.
        textRect.translate(active ? QPoint(-2, -8) : QPoint(-4, -4));
        // The origin must move before the rotation. From the bottom left corner, x then runs up
        // the screen and y to the right, so the ascent sets the baseline in from the left edge.
        painter.translate(textRect.left(), textRect.top() + textRect.height());
        painter.rotate(-90);
        painter.drawText(QPoint(0, metrics.ascent()), text);
    } else if (position_ == TabPosition::Right) {
        // Reads top to bottom.
        textRect.translate(active ? QPoint(0, 8) : QPoint(0, 4));
        // Mirror case: from the top right corner x runs down and y to the left.
        painter.translate(textRect.left() + textRect.width(), textRect.top());
        painter.rotate(90);
        painter.drawText(QPoint(0, metrics.ascent()), text);
    } else {
        painter.drawText(textRect,
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs,
                         text);
    }
    painter.restore();
}
