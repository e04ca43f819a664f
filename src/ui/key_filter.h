#pragma once

#include <QObject>

#include <functional>

#include "ui/window_services.h"

class QKeyEvent;
class QMouseEvent;
class TBrowserTab;
class TClosedTabs;
class TTabManager;

// The main window's keys, seen before any widget of the window (the page included) gets them:
// one filter on the whole application, which acts only while the main window is the active
// window and no menu is open.
//
// - Alt+Home goes home; Alt+A/E/F/H/M/S/V open their menu-bar menus as a click would; Alt+D/R/T
//   are swallowed. Not with Ctrl held, and not in data-entry mode.
// - Alt+Left and Alt+Right go back and forward in the active tab.
// - Ctrl+Tab and Ctrl+Shift+Tab select the next and the previous tab, wrapping around.
// - The Ctrl keys run the window's commands (Ctrl+Up/Down the text size, B organise favorites,
//   D add to favorites, F find, K close all but this, P print, Q reopen the last closed tab,
//   R refresh, S nothing, Shift+S save as, W close, Shift+W close all) or are swallowed so the
//   page does not act on them (E, G, H, I, L, M, N, O, T, F3, F4). While an editable element
//   of the page has the focus, B, I and S are left to the page.
// - The keyboard's browser and application keys, and the mouse's Back and Forward buttons,
//   act on the active tab once (the page does not see them as well).
// A page that closes itself by script closes its tab, which is remembered as a closed tab.
// When the main window becomes the active window again, the active tab's page gets the focus.
class TKeyFilter : public QObject {
    Q_OBJECT
public:
    TKeyFilter(const TFeatureContext& context, TClosedTabs* closed);
    ~TKeyFilter() override;

    // Text size of the active tab one level larger or smaller (the browser keeps it in range).
    void ScaleActiveUp();
    void ScaleActiveDown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Command = std::function<void()>;
    enum class Verdict { Pass, Swallow, Run };
    // What a key means here; `command` is set for Run.
    Verdict KeyVerdict(const QKeyEvent* key, Command* command);
    bool IsActive() const;
    bool PageKeepsEditingKeys() const;
    void OpenMenuBarMenu(const char* button, const char* menu);
    void TriggerAction(const char* name);
    void WatchTab(TBrowserTab* tab);

    TFeatureContext context_;
    // The window as a widget.
    QWidget* window_;
    TTabManager* tabs_;
    TClosedTabs* closed_;
};
