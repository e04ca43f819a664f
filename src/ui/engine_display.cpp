/*
 * Keeps one window's media and offline menu marks in step with the engine's settings. A click on a
 * media item goes through Apply, which writes the store and then announces; the settings signal
 * reaches SettingsChanged, which re-reads the copies and refreshes the tabs. The Internet options
 * command shows the values in a dialog instead, stores whatever differs and announces once at the
 * end. The store has to be written before the announcement, because the handler reads it back.
 */
#include "ui/engine_display.h"

#include <QAction>
#include <QMenu>

#include "browser/ie_options.h"
#include "browser/user_agent.h"
#include "platform/engine/engine_settings.h"
#include "tabs/tab_manager.h"
// Before the bars: their status bar accessor needs the whole type.
#include "ui/bars/status_bar.h"

#include "ui/bars/bars.h"
#include "ui/bars/button_row.h"
#include "ui/engine_settings_dialog.h"
#include "widgets/commands.h"

TEngineDisplay::TEngineDisplay(const TFeatureContext& context)
    : QObject(context.window->Widget()), context_(context), window_(context.window->Widget()) {
    ConnectCommands();
    platform::EngineSettings& settings = platform::EngineSettings::instance();
    // The direct connection runs SettingsChanged inside the emit itself, so the copies and marks
    // are already current when the emit returns.
    connect(&settings, &platform::EngineSettings::settingsChanged, this,
            &TEngineDisplay::SettingsChanged, Qt::DirectConnection);
    settings.WatchStore();
    ReadEngineDisplayOptions();
}

TEngineDisplay::~TEngineDisplay() {
    ClearUserAgentTokens();
}

QAction* TEngineDisplay::FindAction(const char* name) const {
    // Looked up by object name on each call, so an action created after this object is still
    // found; null when no action has the name.
    return window_->findChild<QAction*>(QString::fromLatin1(name));
}

void TEngineDisplay::SetChecked(const char* name, bool on) const {
    if (QAction* a = FindAction(name)) a->setChecked(on);
}

void TEngineDisplay::ConnectCommands() {
    TCommands* commands = context_.commands;
    if (!commands) return;
    const auto bind = [this, commands](const char* name, void (TEngineDisplay::*handler)()) {
        // The handler pointer is captured by value because the bound command runs after bind has
        // returned.
        commands->Bind(name, this, [this, handler] { (this->*handler)(); });
    };
    commands->BindMenu("pmFile", this, [this](QMenu*) { pmFilePopup(); });
    bind("pmOptionsLoadImages", &TEngineDisplay::axLoadImagesExecute);
    bind("pmOptionsLoadVideos", &TEngineDisplay::pmOptionsLoadVideosClick);
    bind("pmOptionsLoadSounds", &TEngineDisplay::pmOptionsLoadSoundsClick);
    bind("pmOptionsLoadAnimations", &TEngineDisplay::pmOptionsLoadAnimationsClick);
    bind("pmWorkOffline", &TEngineDisplay::pmWorkOfflineClick);
    bind("mnuToolsInternetOptions", &TEngineDisplay::actInternetOptionsExecute);
}

// --- Media settings ----------------------------------------------------------------------------

void TEngineDisplay::Apply(bool on, bool (TIEOptions::*stored)() const,
                           void (TIEOptions::*store)(bool), bool& copy, const char* item) {
    TIEOptions options;
    // A match with the store ends the round trip: the announcement leads to SettingsChanged, whose
    // own Apply calls pass the values just stored, find no difference and announce nothing more.
    if (on != (options.*stored)()) {
        (options.*store)(on);
        options.AnnounceEngineSettings();
    }
    copy = on;
    if (item) SetChecked(item, on);
}

void TEngineDisplay::ApplyImages(bool on) {
    // The images item ticks itself (through its action).
    Apply(on, &TIEOptions::GetImages, &TIEOptions::SetImages, images_, nullptr);
}

void TEngineDisplay::ApplySounds(bool on) {
    Apply(on, &TIEOptions::GetSounds, &TIEOptions::SetSounds, sounds_, "pmOptionsLoadSounds");
}

void TEngineDisplay::ApplyVideos(bool on) {
    Apply(on, &TIEOptions::GetVideos, &TIEOptions::SetVideos, videos_, "pmOptionsLoadVideos");
}

void TEngineDisplay::ApplyAnimations(bool on) {
    Apply(on, &TIEOptions::GetAnimations, &TIEOptions::SetAnimations, animations_,
          "pmOptionsLoadAnimations");
}

void TEngineDisplay::ReadEngineDisplayOptions() {
    // All four values are fetched before the first Apply call. Each equals the store, so Apply
    // skips the write and updates just the copy and the mark. Images are set by hand because
    // ApplyImages ticks no item.
    const TIEOptions options;
    const bool images = options.GetImages();
    const bool videos = options.GetVideos();
    const bool sounds = options.GetSounds();
    const bool animations = options.GetAnimations();
    images_ = images;
    SetChecked("pmOptionsLoadImages", images);
    ApplySounds(sounds);
    ApplyAnimations(animations);
    ApplyVideos(videos);
}

void TEngineDisplay::axLoadImagesExecute() {
    // The item has ticked itself already.
    if (const QAction* a = FindAction("pmOptionsLoadImages")) ApplyImages(a->isChecked());
}

// The other three items are ticked by the click too: their new mark is the opposite of the one
// they showed.
void TEngineDisplay::pmOptionsLoadVideosClick() {
    if (const QAction* a = FindAction("pmOptionsLoadVideos")) ApplyVideos(a->isChecked());
    context_.tabs->RefreshAll();
}

void TEngineDisplay::pmOptionsLoadSoundsClick() {
    if (const QAction* a = FindAction("pmOptionsLoadSounds")) ApplySounds(a->isChecked());
    context_.tabs->RefreshAll();
}

void TEngineDisplay::pmOptionsLoadAnimationsClick() {
    if (const QAction* a = FindAction("pmOptionsLoadAnimations")) ApplyAnimations(a->isChecked());
    context_.tabs->RefreshAll();
}

void TEngineDisplay::SettingsChanged(const QString& section) {
    // Announcements for other sections stop here, so they do not make the tabs reload.
    if (section != platform::EngineSettingsSection()) return;
    ReadEngineDisplayOptions();
    context_.tabs->RefreshAll();
}

// --- Work offline ------------------------------------------------------------------------------

void TEngineDisplay::pmWorkOfflineClick() {
    if (const QAction* a = FindAction("pmWorkOffline")) platform::SetWorkOffline(a->isChecked());
}

void TEngineDisplay::pmFilePopup() {
    // SettingsChanged does not update this mark, so it is fetched whenever the File menu opens.
    SetChecked("pmWorkOffline", platform::WorkOffline());
}

// --- Internet options --------------------------------------------------------------------------

void TEngineDisplay::actInternetOptionsExecute() {
    TIEOptions options;
    TEngineSettingsValues shown;
    shown.Images = images_;
    shown.Videos = videos_;
    shown.Sounds = sounds_;
    shown.Animations = animations_;
    shown.ScriptDebuggerDisabled = options.GetScriptDebuggerDisabled();
    shown.WorkOffline = platform::WorkOffline();

    EngineSettingsDialog dialog(window_);
    dialog.setFont(window_->font());
    dialog.SetValues(shown);
    if (dialog.exec() != QDialog::Accepted) return;
    const TEngineSettingsValues chosen = dialog.Values();

    // Everything stored first and announced once: one re-read and one refresh of the tabs.
    bool changed = false;
    const auto put = [&](bool stored, bool wanted, void (TIEOptions::*set)(bool)) {
        if (stored == wanted) return;
        (options.*set)(wanted);
        changed = true;
    };
    // The comparison is with the stored value after the dialog has closed, not with `shown`, which
    // came from the window's copies. With images stored as on and the box cleared, put(true,
    // false) stores false and sets `changed`.
    put(options.GetImages(), chosen.Images, &TIEOptions::SetImages);
    put(options.GetVideos(), chosen.Videos, &TIEOptions::SetVideos);
    put(options.GetSounds(), chosen.Sounds, &TIEOptions::SetSounds);
    put(options.GetAnimations(), chosen.Animations, &TIEOptions::SetAnimations);
    put(options.GetScriptDebuggerDisabled(), chosen.ScriptDebuggerDisabled,
        &TIEOptions::SetScriptDebuggerDisabled);
    // The window's copies are not assigned in this method; SettingsChanged updates them when the
    // announcement arrives. A change of the script debugger alone is announced too.
    if (changed) options.AnnounceEngineSettings();

    // Work offline takes no part in `changed`: it is applied on every OK, even when it is the
    // same, and its mark is set by hand because no re-read covers it.
    platform::SetWorkOffline(chosen.WorkOffline);
    SetChecked("pmWorkOffline", chosen.WorkOffline);
}
