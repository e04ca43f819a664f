/*
 * Builds a main window's feature objects in stages and answers the window's requests through them.
 * BuildBeforeFirstTab makes the security object, BuildAfterCommands makes the others, and
 * ConnectCommands then ties menu commands to what has been built. Zone queries made before the
 * security object exists get -1 or an empty name. InstallAppFeatures registers the factory whose
 * result AppFeatures casts without a check, so it has to run before the windows are made.
 */
#include "app/window_features.h"

#include "app/options_link.h"

#include "core/options.h"

#include "favorites/favorites_menu.h"
#include "privacy/cleanup.h"
#include "privacy/cleanup_dialog.h"
#include "privacy/security_commands.h"
#include "ui/closed_tabs.h"
#include "ui/engine_display.h"
#include "ui/mail_commands.h"
#include "ui/main_window.h"
#include "views/view_commands.h"
#include "widgets/commands.h"

TAppFeatures::TAppFeatures(TfrmMain* window) : window_(window) {}

// Defaulted here, where TOptionsLink is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TAppFeatures::~TAppFeatures() = default;

void TAppFeatures::BuildBeforeFirstTab() {
    security_ = new TSecurityCommands(window_->FeatureContext());
}

void TAppFeatures::BuildAfterCommands() {
    views_ = new TViewCommands(window_->FeatureContext());
    favorites_ = new TFavoritesMenu(window_->FeatureContext());
    // A view handed over by another program.
    QObject::connect(window_, &TfrmMain::viewRequested, views_, &TViewCommands::OpenHandedOverView);
    engineDisplay_ = new TEngineDisplay(window_->FeatureContext());
    mailCommands_ = new TMailCommands(window_->FeatureContext());
    // The link takes favorites_ as it stands at this moment, so the menu has to be made first.
    options_ = std::make_unique<TOptionsLink>(window_, favorites_);
    TOptionsLink::ApplyStoredStripLook(window_);
}

void TAppFeatures::ConnectCommands() {
    if (security_) security_->ConnectCommands();
    if (TCommands* commands = window_->Commands())
        commands->Bind("mnuToolsCorvane", window_, [this] { OpenOptionsDialog(); });
}

void TAppFeatures::OpenOptionsDialog() {
    if (options_) ShowOptionsDialog(*options_);
}

int TAppFeatures::UpdateTabZone(TBrowserTab* tab) {
    return security_ ? security_->UpdateTabZone(tab) : -1;
}

QString TAppFeatures::ZoneDisplayName(int zone) const {
    return security_ ? security_->Zones().ZoneDisplayName(zone) : QString();
}

int TAppFeatures::ZoneOfUrl(const QString& url) const {
    return security_ ? security_->Zones().ZoneOfUrl(url) : -1;
}

TfrmCleanUp* TAppFeatures::CleanUpWindow() const {
    return cleanUpWindow_;
}

TCleanUpTargets TAppFeatures::CleanUpTargets() const {
    TCleanUpTargets targets;
    // A guarded pointer lets the callback do nothing once the window is gone. IconCache below is a
    // plain address and must not be used beyond the window's life.
    QPointer<TfrmMain> window(window_);
    targets.ForgetClosedTabs = [window] {
        if (window && window->ClosedTabs()) window->ClosedTabs()->Clear();
    };
    targets.IconCache = &window_->IconCache();
    return targets;
}

void TAppFeatures::OpenCleanUpWindow() {
    if (cleanUpWindow_) {
        cleanUpWindow_->raise();
        cleanUpWindow_->activateWindow();
        return;
    }
    auto* dialog = new TfrmCleanUp(window_, CleanUpTargets());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFont(window_->font());
    // open() returns at once, so the dialog is remembered here; the QPointer turns null when
    // closing deletes it, and the next call builds a new one.
    cleanUpWindow_ = dialog;
    dialog->open();
}

void TAppFeatures::CleanUpAtClose() {
    if (const TCVOptions* o = AppOptions())
        RunCleanUp(TCleanUpChoice::Remembered(*o), CleanUpTargets());
}

void InstallAppFeatures() {
    SetWindowFeaturesFactory(
        [](TfrmMain* window) { return std::make_unique<TAppFeatures>(window); });
}

TAppFeatures& AppFeatures(const TfrmMain& window) {
    return static_cast<TAppFeatures&>(*window.Features());
}
