#pragma once

#include <QString>

#include <cstddef>

class QMenu;
class QWidget;

// The menus of the main window's bars: the drop-downs of the menu-bar buttons, of the tool-bar
// and close buttons, and the customise and chevron menus. Items carry their component names as
// object names and design-time "__"/"~~" captions and hints, localised from section "MAIN" the
// first time their menu opens.
namespace bars {

enum class TItemKind { Item, Check, Radio, Separator, Submenu, End };

struct TMenuItemDef {
    TItemKind kind;
    const char* name;      // component name (empty for separators)
    const char* caption;   // design-time caption ("__Key" or "~~Key")
    const char* hint;      // design-time hint; nullptr: the caption followed by "Hint"
    const char* shortcut;  // portable key text ("Ctrl+W"), or nullptr
};

// Builds a menu named `name` from `count` item definitions (Submenu ... End nest), parented to
// `parent`. Consecutive radio items form one exclusive group. Every item with a shortcut is also
// added to `shortcutOwner` (when given), so the shortcut works while the menu is closed.
QMenu* BuildMenu(QWidget* parent, const QString& name, const TMenuItemDef* items, std::size_t count,
                 QWidget* shortcutOwner = nullptr);

// Builds every fixed menu of the bars as children of `window`, localised on first opening.
void BuildMainMenus(QWidget* window);

// Names of the menus BuildMainMenus makes, in menu-bar order first.
extern const char* const kMenuBarMenus[9];

}  // namespace bars
