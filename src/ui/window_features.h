#pragma once

#include <QString>

#include <functional>
#include <memory>

class TBrowserTab;
class TfrmMain;

// The features built around the main window (zones, views, favorites, clean-up) as the window
// itself sees them. The window knows only this; the program assembles the real features and
// hands them over through the factory below, before the first window is made.
class TWindowFeatures {
public:
    virtual ~TWindowFeatures() = default;

    // What tabs need at once (their zone): built after the bars, before the first tab.
    virtual void BuildBeforeFirstTab() = 0;
    // The rest, once the window's own commands are wired.
    virtual void BuildAfterCommands() = 0;
    // Binds the features' commands in the window's command registry; called once.
    virtual void ConnectCommands() = 0;

    // The zone of `tab`'s page, applied to the tab; -1 when none is known.
    virtual int UpdateTabZone(TBrowserTab* tab) = 0;
    virtual QString ZoneDisplayName(int zone) const = 0;
    virtual int ZoneOfUrl(const QString& url) const = 0;

    // Tools > Clean Up: the window that offers it, one at a time.
    virtual void OpenCleanUpWindow() = 0;
    // The clean-up the user asked for at every close, run once the settings are written.
    virtual void CleanUpAtClose() = 0;
};

using TWindowFeaturesFactory = std::function<std::unique_ptr<TWindowFeatures>(TfrmMain* window)>;
// Without a factory a window has none of these features (the bare window of some tests).
void SetWindowFeaturesFactory(TWindowFeaturesFactory factory);
std::unique_ptr<TWindowFeatures> MakeWindowFeatures(TfrmMain* window);
