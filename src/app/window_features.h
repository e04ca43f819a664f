#pragma once

#include <QPointer>

#include <memory>

#include "ui/window_features.h"

class TEngineDisplay;
class TFavoritesMenu;
class TMailCommands;
class TOptionsLink;
class TSecurityCommands;
class TViewCommands;
class TfrmCleanUp;
struct TCleanUpTargets;

// The features the program builds around each main window: the security zones and their
// commands, the views, the favorites, clean-up, the engine's display settings, the mail
// commands and the options dialog. Each is handed the window's feature context, never the
// window's own class (the options dialog reaches the window's switches through its link).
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
    // The Media Loading settings and work offline.
    TEngineDisplay* EngineDisplay() const { return engineDisplay_; }
    // Mail, news, editors and the engine's own option commands.
    TMailCommands* MailCommands() const { return mailCommands_; }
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
    TEngineDisplay* engineDisplay_ = nullptr;
    TMailCommands* mailCommands_ = nullptr;
    QPointer<TfrmCleanUp> cleanUpWindow_;
    std::unique_ptr<TOptionsLink> options_;
};

// Makes every main window from now on get the program's features.
void InstallAppFeatures();
// The features of a window made after InstallAppFeatures.
TAppFeatures& AppFeatures(const TfrmMain& window);
