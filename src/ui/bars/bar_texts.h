#pragma once

#include <QString>

// Texts of the bars: the main window's language section and the hint rules of the program
// ("short|long": tool tips show the short part, the status bar the long part).
namespace bars {

inline constexpr const char* kMainSection = "MAIN";

// [MAIN] key, or the "__" placeholder when no language loader is installed.
QString MainText(const QString& key);
// [GLOBAL] key, or the "~~" placeholder when no language loader is installed.
QString GlobalText(const QString& key);
// A text of any section, or the placeholder form of the key when no loader is installed.
QString SectionText(const QString& section, const QString& key);

// What the status bar shows for a hint: its long part, and of that only what follows the first
// line break when it has one.
QString StatusHint(const QString& hint);

}  // namespace bars
