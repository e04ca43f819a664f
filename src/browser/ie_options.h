#pragma once

#include <QString>

namespace platform {
class RegistryStore;
}

// The engine's display settings, shared with the engine: string values "yes" / "no" of its key
// "main" (HKEY_CURRENT_USER "Software\Microsoft\Internet Explorer\main"). A setting is on exactly
// when it reads "yes" ("Yes" is off); a missing one reads as its default.
class TIEOptions {
public:
    // Over the program's registry store, or `store` when given.
    explicit TIEOptions(platform::RegistryStore* store = nullptr);

    // "Display Inline Images", default on.
    bool GetImages() const;
    void SetImages(bool on);
    // "Display Inline Videos", default on.
    bool GetVideos() const;
    void SetVideos(bool on);
    // "Play_Background_Sounds", default on.
    bool GetSounds() const;
    void SetSounds(bool on);
    // "Play_Animations", default on.
    bool GetAnimations() const;
    void SetAnimations(bool on);
    // "Disable Script Debugger", default off.
    bool GetScriptDebuggerDisabled() const;
    void SetScriptDebuggerDisabled(bool on);

    // Tells the engine and every window of the program, in this process and in the program's
    // other running instances, that the engine's settings changed. The windows of this process
    // have handled it when this returns.
    void AnnounceEngineSettings();

private:
    bool Read(const char* name, bool defaultOn) const;
    void Write(const char* name, bool on);

    platform::RegistryStore* store_;
};
