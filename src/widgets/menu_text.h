#pragma once

#include <QString>

class QWidget;

// A menu item's caption made of text from outside (a page title, a name the user pasted): one
// line, cut so that the item is at most half as wide as the screen the menu shows on, every "&"
// doubled so none becomes a mnemonic. A menu of such items always fits the screen.
QString FittingMenuCaption(const QWidget* menu, const QString& text);
