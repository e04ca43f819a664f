#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace testsupport {

// A PNG picture of the given size in one colour, for pages the fixture server serves.
inline QByteArray PngImage(int width, int height, QColor colour = Qt::blue) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

}  // namespace testsupport
