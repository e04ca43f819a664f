#pragma once

#include <QObject>

#include <memory>

#include "privacy/zones.h"

#include "ui/window_services.h"

class QAction;
class TBrowserTab;

// The main window's security zones: the zone manager it asks for every tab's zone, the Security
// menu (built again at every opening), the zone of the active tab in the status bar and the
// double clicks there, and the security, privacy and cookie dialogs.
class TSecurityCommands : public QObject {
    Q_OBJECT
public:
    // Made with the window, before its first tab; the commands are wired by ConnectCommands once
    // the bars exist.
    explicit TSecurityCommands(const TFeatureContext& context);
    ~TSecurityCommands() override;

    TIEZoneMgr& Zones() { return *zones_; }

    // Binds the Security menu's items and the status bar's double clicks; called once.
    void ConnectCommands();

    // Sets the tab's zone from its current address (0 first, so a tab without a manager is of
    // this computer) and returns it; -1 without a tab.
    int UpdateTabZone(TBrowserTab* tab);
    // Every tab's zone again, from the last tab to the first, then the active tab's in the
    // status bar.
    void RefreshTabZones();

    // Builds the Security menu for the active tab.
    void SecurityPopup();
    // The dialogs; each is modal and frees itself when it closes.
    void OpenSecuritySettings();
    void OpenPrivacySettings();
    void ShowPrivacyReport(TBrowserTab* tab);
    void ShowCookieReport(TBrowserTab* tab);

private:
    void ChangePolicy(TZoneRule rule, TZoneChoice choice);
    void AddActiveSite(int zone);
    void RemoveActiveSite();
    QAction* Item(const char* name) const;

    TFeatureContext context_;
    // The window as a widget.
    QWidget* window_;
    std::unique_ptr<TIEZoneMgr> zones_;
};
