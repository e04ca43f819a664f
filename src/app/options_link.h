#pragma once

#include "options/options_window.h"

class TfrmMain;
class TFavoritesMenu;

// The main window behind the options dialog: its switches read and applied through what the
// window, its tab manager, tab strip, tray icon, popup policy and favorites menu offer.
class TOptionsLink : public TOptionsWindow {
public:
    TOptionsLink(TfrmMain* window, TFavoritesMenu* favorites);

    QWidget* Widget() const override;
    TOptionsSwitches Switches() const override;
    void ApplySwitches(const TOptionsSwitches& switches) override;
    void AfterOptions() override;

    // Places the tab strip above or below the pages, in one row or several.
    static void LayOutStrip(TfrmMain* window, bool tabsDown, bool multipleLines);
    // At start: the strip's place, rows and colours as the options dialog stored them. A
    // setting never stored keeps the window's own starting look.
    static void ApplyStoredStripLook(TfrmMain* window);

private:
    TfrmMain* window_;
    TFavoritesMenu* favorites_;
    // Kept for the run; nothing else reads them.
    bool useMouseGestures_ = false;
    int gesturePixels_ = 20;
};

// Tools > Options for `window`: the dialog, modal, then the window's after-work whichever button
// closed it.
void ShowOptionsDialog(TOptionsLink& link);
