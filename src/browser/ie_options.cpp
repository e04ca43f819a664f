/*
 * Keeps the engine's display switches as "yes" or "no" strings in the registry store, every switch
 * going through the same two private helpers. Nothing is cached here, so a getter asks the store
 * each time. A setter only writes; AnnounceEngineSettings is a separate last step, so several
 * switches can be set and then announced once.
 */
#include "browser/ie_options.h"

#include "platform/engine/engine_settings.h"
#include "platform/registry/registry_store.h"

// The store is borrowed, not owned: one passed in must outlive this object.
TIEOptions::TIEOptions(platform::RegistryStore* store)
    : store_(store ? store : &platform::RegistryStore::instance()) {}

bool TIEOptions::Read(const char* name, bool defaultOn) const {
    return platform::ReadEngineSwitch(*store_, QString::fromLatin1(name), defaultOn);
}

void TIEOptions::Write(const char* name, bool on) {
    store_->setString(platform::Hive::CurrentUser, platform::EngineMainKey(),
                      QString::fromLatin1(name), on ? QStringLiteral("yes") : QStringLiteral("no"));
}

bool TIEOptions::GetImages() const {
    return Read(platform::kDisplayInlineImages, true);
}

void TIEOptions::SetImages(bool on) {
    Write(platform::kDisplayInlineImages, on);
}

bool TIEOptions::GetVideos() const {
    return Read(platform::kDisplayInlineVideos, true);
}

void TIEOptions::SetVideos(bool on) {
    Write(platform::kDisplayInlineVideos, on);
}

bool TIEOptions::GetSounds() const {
    return Read(platform::kPlayBackgroundSounds, true);
}

void TIEOptions::SetSounds(bool on) {
    Write(platform::kPlayBackgroundSounds, on);
}

bool TIEOptions::GetAnimations() const {
    return Read(platform::kPlayAnimations, true);
}

void TIEOptions::SetAnimations(bool on) {
    Write(platform::kPlayAnimations, on);
}

// The switch is worded negatively: "yes" means the debugger is off.
bool TIEOptions::GetScriptDebuggerDisabled() const {
    return Read(platform::kDisableScriptDebugger, false);
}

void TIEOptions::SetScriptDebuggerDisabled(bool on) {
    Write(platform::kDisableScriptDebugger, on);
}

void TIEOptions::AnnounceEngineSettings() {
    platform::EngineSettings::instance().Announce(platform::EngineSettingsSection());
}
