/*
 * Passes outside text through pagetext::Line, then cuts it by measured pixel width.
 */
#include "widgets/menu_text.h"

#include "core/page_text.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QString FittingMenuCaption(const QWidget* menu, const QString& text) {
    const QString line = pagetext::Line(text, pagetext::kMenuChars);
    const QScreen* screen = menu ? menu->screen() : QGuiApplication::primaryScreen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const int widest = screen ? screen->availableGeometry().width() / 2 : 640;
    const QFontMetrics metrics(menu ? menu->font() : QGuiApplication::font());
    // Doubling follows the cut: done earlier, each pair would be measured as two characters and
    // the cut could split it.
    return metrics.elidedText(line, Qt::ElideRight, widest).replace(u'&', QStringLiteral("&&"));
}
