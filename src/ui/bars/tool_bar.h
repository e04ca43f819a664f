#pragma once

#include <QString>

#include <functional>

class QAction;
class QMenu;
class QToolButton;
class TButtonRow;

// The tool bar's button factory: buttons are made by id, each with its name, caption, hint,
// picture, style and drop-down menu, and the id kept as its "tag" property.
namespace bars {

enum class TToolStyle { Button, DropDown, ButtonWithMenu, Check, Divider };

struct TToolButtonDef {
    int id;
    const char* name;
    const char* caption;      // key of section "MAIN"
    const char* hint;         // key of `hintSection`
    const char* hintSection;  // nullptr: "MAIN"
    TToolStyle style;
    const char* menu;  // drop-down menu's name, or nullptr
    int image;
};

// The definition of a button id (0..25, or -1 for a divider); nullptr for an unknown id.
const TToolButtonDef* ToolButtonDef(int id);

// What the factory needs of the window: its menus by name, and where a click goes.
struct TToolContext {
    std::function<QMenu*(const QString& name)> findMenu;
    std::function<void(int id)> onClick;
    // Items by name (the load-images button is bound to the load-images item).
    std::function<QAction*(const QString& name)> findAction;
    // The browser engine is of version 4: Search is a plain button.
    bool oldEngine = false;
};

// Makes the button for `id`; nullptr for an unknown id.
QToolButton* MakeToolButton(int id, const TToolContext& context);

// Frees the bar's buttons and makes the fixed set; each new button goes to the left end, so the
// bar reads Back, Forward, Stop, Stop All, Refresh, Print.
void BuildToolBar(TButtonRow* bar, const TToolContext& context);

// The id stored in a button made by the factory (-2 for another widget).
int ToolButtonId(const QToolButton* button);

// Fills the tool bar's chevron menu with the buttons that are cut off at the bar's right edge,
// then a separator and the "Customize" item.
void FillToolBarChevron(QMenu* menu, TButtonRow* bar);

}  // namespace bars
