#pragma once

#include <QString>

// Texts of the browser host from the language file, with the built-in English text when the
// loader is not there yet or the key is missing.
namespace browsertexts {

QString Text(const QString& section, const QString& key, const QString& defaultText);
QString MainText(const QString& key, const QString& defaultText);
QString GlobalText(const QString& key, const QString& defaultText);
// A text shown as a menu or tab caption: every "&" doubled, so none is taken for an
// accelerator marker.
QString MenuText(QString text);
// A menu caption as a window title: accelerator markers and a trailing "..." removed.
QString PlainCaption(const QString& caption);

}  // namespace browsertexts
