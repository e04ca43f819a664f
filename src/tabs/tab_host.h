#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>

#include "blocking/list_match.h"

namespace platform {
class BrowserEngine;
class NewWindowRequest;
}  // namespace platform

class TBrowserTab;
class PageIconCache;

// What a browser tab needs of the window that holds it (the main window). Tabs call only these;
// everything else about the window stays hidden from them. All calls run on the user-interface
// thread and may be made from inside an engine event, so none of them may open a modal dialog
// or run a nested event loop (post such work instead).
class TTabHost {
public:
    virtual ~TTabHost() = default;

    // --- Tabs the tab asks for (each returns nullptr when none can be given) ---
    // A hidden tab for a page's new window, placed and activated as new-window tabs are.
    virtual TBrowserTab* TabForNewWindow() = 0;
    // A tab to load a link of a locked tab in: the active tab when blank and idle, else a new one.
    virtual TBrowserTab* BackgroundTab() = 0;
    // The active tab when blank and idle, else a new visible tab; it becomes the active tab.
    virtual TBrowserTab* NewOrReuseTab() = 0;
    // A real popup window for a page that asked for one ("nextnewpopup"): returns the engine that
    // receives the new window (the window then shows itself), or nullptr to refuse it.
    virtual platform::BrowserEngine* OpenPopupWindow(TBrowserTab* opener,
                                                     const platform::NewWindowRequest& request) = 0;
    // Opens the address in the system's default web browser.
    virtual void OpenInExternalBrowser(const QString& url) = 0;

    // --- Popup policy and discarded tabs ---
    // The popup check of a pending tab's first address; a block has been signalled to the user
    // (or is being signalled) by the time it returns lmBlocked.
    virtual TListMatch CheckPopupUrl(const QString& url) = 0;
    // A window a page asked for without the user's gesture was refused: counted and shown as a
    // blocked popup. `url` may be empty.
    virtual void NoteUnrequestedPopup(const QString& url) { (void)url; }
    // As above for `count` windows the engine refused together (their addresses unknown).
    virtual void NoteUnrequestedPopups(int count) { (void)count; }
    // Closes every discarded tab after the delay (each call schedules its own sweep).
    virtual void SweepDiscardedTabsAfter(int delayMs) = 0;

    // --- Log-on state, reported by the home tab ---
    // true: views and favorites may be opened; false: every tab but the home tab is closed.
    virtual void SetLoggedOn(bool loggedOn) = 0;

    // --- Closing ---
    // True while the program shuts down: the home tab may close then.
    virtual bool IsShuttingDown() const = 0;
    // A page chose to stay open: whatever closing is going on (shutdown, Close All) must stop.
    virtual void ClearClosingMayGoOn() = 0;

    // --- Shared resources ---
    // The site-icon cache shared by all tabs (its ".htm" entry is the default page icon).
    virtual PageIconCache& IconCache() = 0;
    // Appends a picture to the tab image list and returns its index.
    virtual int AddTabImage(const QIcon& icon) = 0;
    // Security zone of an address (0 My Computer ... 4 Restricted sites, -1 none).
    virtual int ZoneOfUrl(const QString& url) = 0;

    // --- Copies of settings the window took at start-up (changed by the options dialog) ---
    virtual int LimitTitleLength() const = 0;
    virtual bool ShowFavIcons() const = 0;
    virtual bool UseFlatBrowserBorder() const = 0;
    virtual bool NextTabOnClose() const = 0;
    // Class ids of add-on objects handed to every new tab's browser.
    virtual QStringList AddOnClassIds() const = 0;
};
