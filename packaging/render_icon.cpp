// Renders the application icon into the PNG sizes of the hicolor theme at build time:
//   brisklet_render_icon <icon.svg> <small-icon.svg> <output folder> <size>...
// Each size N becomes <output folder>/NxN/apps/brisklet.png; sizes up to 16 are drawn from the
// small icon, whose strokes are made for so few pixels.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s <icon.svg> <small-icon.svg> <folder> <size>...\n",
                     argv[0]);
        return 2;
    }
    // No display is needed to draw into an image.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer large(QString::fromLocal8Bit(argv[1]));
    QSvgRenderer small(QString::fromLocal8Bit(argv[2]));
    if (!large.isValid() || !small.isValid()) {
        std::fprintf(stderr, "%s: the icon could not be read\n", argv[0]);
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "%s: \"%s\" is no icon size\n", argv[0], argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            (size <= 16 ? small : large).render(&painter, QRectF(0, 0, size, size));
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        if (!QDir().mkpath(dir) || !image.save(dir + QStringLiteral("/brisklet.png"), "PNG")) {
            std::fprintf(stderr, "%s: %s could not be written\n", argv[0], qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
