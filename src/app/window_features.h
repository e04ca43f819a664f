#pragma once

#include <QPointer>

#include <memory>

#include "ui/window_features.h"

class TFavoritesMenu;
class TOptionsLink;
class TSecurityCommands;
class TViewCommands;
class TfrmCleanUp;
struct TCleanUpTargets;

// The features the program builds around each main window: the security zones and their
// commands, the views, the favorites, clean-up and the options dialog.
class TAppFeatures : public TWindowFeatures {
public:
    explicit TAppFeatures(TfrmMain* window);
    ~TAppFeatures() override;

    void BuildBeforeFirstTab() override;
    void BuildAfterCommands() override;
    void ConnectCommands() override;
    int UpdateTabZone(TBrowserTab* tab) override;
    QString ZoneDisplayName(int zone) const override;
    int ZoneOfUrl(const QString& url) const override;
    void OpenCleanUpWindow() override;
    void CleanUpAtClose() override;

    // The security zones, the Security menu and the security and privacy dialogs.
    TSecurityCommands* Security() const { return security_; }
    // The view commands and the Views menu.
    TViewCommands* Views() const { return views_; }
    // The Favorites menu, the links bar and the floating favorites window.
    TFavoritesMenu* Favorites() const { return favorites_; }
    // The open Clean Up window, if any.
    TfrmCleanUp* CleanUpWindow() const;
    // What the clean-up removes from the window: its closed tabs and the site icons.
    TCleanUpTargets CleanUpTargets() const;
    // Tools > Options: the options dialog on this window (modal).
    void OpenOptionsDialog();

private:
    TfrmMain* window_;
    TSecurityCommands* security_ = nullptr;
    TViewCommands* views_ = nullptr;
    TFavoritesMenu* favorites_ = nullptr;
    QPointer<TfrmCleanUp> cleanUpWindow_;
    std::unique_ptr<TOptionsLink> options_;
};

// Makes every main window from now on get the program's features.
void InstallAppFeatures();
// The features of a window made after InstallAppFeatures.
TAppFeatures& AppFeatures(const TfrmMain& window);
