#pragma once

#include "ui/main_settings.h"

class QWidget;
class TBars;
class TCommands;
class TTabManager;

// What the features built around the main window use of it, and nothing more. The main window
// implements it; a feature never sees the window's own class.
class TWindowServices {
public:
    virtual ~TWindowServices() = default;

    // The window as a widget: the owner of the features' objects and dialogs, the font they
    // show in, and where its menus and actions are found by name.
    virtual QWidget* Widget() = 0;
    // True when views and favorites may be opened; otherwise tells the user and gives false.
    virtual bool CheckLoggedOn() = 0;
    // The copies of the settings the window took when it was created.
    virtual const TMainSettings& Settings() const = 0;
    // Shows the active tab's state (busy, secure, privacy, zone) in the status bar again.
    virtual void UpdateStatusIndicators() = 0;
    // True once the window has begun to close for good: features start nothing new then.
    virtual bool IsShuttingDown() const = 0;
};

// What each feature of the main window is handed when it is made: the window's services, its
// tabs, its bars and its command registry. All of them live as long as the window.
struct TFeatureContext {
    TWindowServices* window = nullptr;
    TTabManager* tabs = nullptr;
    TBars* bars = nullptr;
    TCommands* commands = nullptr;
};
