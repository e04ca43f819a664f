/*
 * Looks up texts by section and key through the string loader, handing the built-in text along as
 * the fallback, and doubles or strips the ampersands of menu captions.
 */
#include "browser/browser_texts.h"

#include "core/string_loader.h"

namespace browsertexts {

QString Text(const QString& section, const QString& key, const QString& defaultText) {
    const TStringLoader* loader = StringLoader();
    return loader ? loader->ReadText(section, key, defaultText) : defaultText;
}

QString MainText(const QString& key, const QString& defaultText) {
    return Text(QStringLiteral("MAIN"), key, defaultText);
}

QString GlobalText(const QString& key, const QString& defaultText) {
    return Text(QStringLiteral("GLOBAL"), key, defaultText);
}

QString MenuText(QString text) {
    return text.replace(u'&', QStringLiteral("&&"));
}

// Walks the caption once, dropping single markers and keeping one "&" of each pair: "Save &As..."
// becomes "Save As" and "R&&D" becomes "R&D". The dots are cut only after the markers are gone.
QString PlainCaption(const QString& caption) {
    QString plain;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            // "&&" is a literal ampersand.
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                plain.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        plain.append(caption.at(i));
    }
    if (plain.endsWith(QLatin1String("..."))) plain.chop(3);
    return plain.trimmed();
}

}  // namespace browsertexts
