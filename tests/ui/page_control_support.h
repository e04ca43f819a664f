#pragma once

// What the tests of the tab strip share: a strip with fixed colours, its picture and the pixels
// in it.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <climits>
#include <memory>
#include <set>

#include "tabs/page_control.h"

namespace pagecontroltest {

const QColor kPaleYellow(255, 255, 204);

inline QStringList CaptionsOf(const TCVPageControl& strip) {
    QStringList out;
    for (int i = 0; i < strip.PageCount(); ++i)
        out << TCVPageControl::DisplayText(strip.Caption(i));
    return out;
}

// A strip with fixed, distinct colours so pixels can be told apart.
inline std::unique_ptr<TCVPageControl> MakeStrip(const QStringList& captions, int width = 600) {
    auto strip = std::make_unique<TCVPageControl>();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    strip->setFont(font);
    strip->SetInactiveTabColor(QColor(167, 167, 167));
    strip->SetInactiveFontColor(QColor(0, 0, 0));
    for (const QString& caption : captions) strip->InsertPage(-1, caption);
    strip->resize(width, strip->heightForWidth(width));
    return strip;
}

inline QImage Render(TCVPageControl& strip) {
    if (strip.hasHeightForWidth()) strip.resize(strip.width(), strip.heightForWidth(strip.width()));
    return strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Number of pixels in `area` for which `test` holds.
template <class Test>
inline int CountPixels(const QImage& image, const QRect& area, Test test) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (test(QColor(image.pixel(x, y)))) ++count;
        }
    }
    return count;
}

// The mouse resting over `pos` with no button down.
inline void Hover(QWidget* widget, const QPoint& pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

inline bool IsDark(const QColor& c) {
    return c.lightness() < 90;
}

// A point in the tab's own fill: past the text, clear of the outline.
inline QPoint FillPoint(const TCVPageControl& strip, int tab) {
    const QRect r = strip.TabRect(tab);
    return QPoint(r.right() - 3, r.center().y() + 2);
}

}  // namespace pagecontroltest
