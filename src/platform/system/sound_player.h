#pragma once

#include <QString>

#include <functional>

namespace platform {

// Plays a sound file without waiting for it, through the first command-line player found on
// PATH (paplay, pw-play, aplay). No player, no file or no audio device: nothing is heard and
// nothing is reported. True when a player was started.
bool PlaySoundFileAsync(const QString& path);

// Tests replace the player; an empty function puts the real one back.
void SetSoundPlayerForTesting(std::function<bool(const QString& path)> player);

}  // namespace platform
