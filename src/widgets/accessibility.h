#pragma once

#include <QAccessible>

class QWidget;

// How the program's own widgets appear to screen readers.
namespace accessibility {

// Makes the application object list the popup menus that are open on their own (menus of the
// bars' buttons, context menus): they are windows of their own whose parent, for a screen
// reader, is the application, and the toolkit lists only ordinary windows there. A screen
// reader walking down from the application then finds every open menu and its items. Call once
// the application object exists; calling again does nothing.
void InstallApplicationAccessibility();

// Gives a widget that draws itself (a panel, a row of buttons) the role a screen reader
// announces for it. Widgets with an interface of their own (buttons, lists) keep theirs.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);

// A label's caption as a name: without its mnemonic marks and closing colon ("Create &in:"
// names "Create in").
QString NameFromCaption(const QString& caption);

}  // namespace accessibility
