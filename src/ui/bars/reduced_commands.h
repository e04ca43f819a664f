#pragma once

class QWidget;

// This edition's reduced command set, applied to the main window at the end of its creation:
// the Tools and Security menu-bar buttons and many menu items are hidden (they keep their
// handlers, and the menu-bar chevron can still list them), some shortcuts are removed, and the
// tool bar loses its customise menu. Items are found by their component names anywhere in the
// window, so the tab strip's context menu is covered as well.
void ApplyReducedCommandSet(QWidget* window);
