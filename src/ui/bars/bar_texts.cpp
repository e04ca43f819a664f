/*
 * Fetches the bars' texts from the installed string loader, with a marked key standing in when
 * there is none, and cuts hints down to their status bar part.
 */
#include "ui/bars/bar_texts.h"

#include "core/string_loader.h"

namespace bars {

QString SectionText(const QString& section, const QString& key) {
    if (TStringLoader* loader = StringLoader()) return loader->GetText(section, key);
    // Without a loader, "global" and "Links" give "~~Links", while "MAIN" and "Links" give
    // "__Links".
    return (section.compare(QLatin1String("GLOBAL"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("~~")
                : QStringLiteral("__")) +
           key;
}

QString MainText(const QString& key) {
    return SectionText(QString::fromLatin1(kMainSection), key);
}

QString GlobalText(const QString& key) {
    return SectionText(QStringLiteral("GLOBAL"), key);
}

QString StatusHint(const QString& hint) {
    QString text = LongHint(hint);
    const qsizetype lineBreak = text.indexOf(u'\n');
    // A line feed is looked for first, so "A\r\nB" gives "B" with no stray line feed before it.
    if (lineBreak >= 0) {
        text = text.mid(lineBreak + 1);
    } else {
        const qsizetype cr = text.indexOf(u'\r');
        if (cr >= 0) text = text.mid(cr + 1);
    }
    return text;
}

}  // namespace bars
