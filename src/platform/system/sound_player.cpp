/*
 * Starts an external player for a sound file, or calls the test player when one is set. The
 * programs are tried in a fixed order, and the file is checked before any is looked up.
 */
#include "platform/system/sound_player.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

namespace {

std::function<bool(const QString&)>& TestPlayer() {
    static std::function<bool(const QString&)> player;
    return player;
}

}  // namespace

bool PlaySoundFileAsync(const QString& path) {
    // The test player comes before the file check, so it also receives paths that do not exist.
    if (TestPlayer()) return TestPlayer()(path);
    if (!QFileInfo(path).isFile()) return false;
    for (const char* name : {"paplay", "pw-play", "aplay"}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(name));
        if (program.isEmpty()) continue;
        QStringList arguments;
        if (QLatin1String(name) == QLatin1String("aplay")) arguments << QStringLiteral("-q");
        arguments << path;
        // Detached and silenced: the player's output, errors and exit are its own affair.
        QProcess player;
        player.setProgram(program);
        player.setArguments(arguments);
        player.setStandardInputFile(QProcess::nullDevice());
        player.setStandardOutputFile(QProcess::nullDevice());
        player.setStandardErrorFile(QProcess::nullDevice());
        // The first player found decides the result: if it cannot be started, the later ones are
        // not tried.
        return player.startDetached();
    }
    return false;
}

void SetSoundPlayerForTesting(std::function<bool(const QString&)> player) {
    TestPlayer() = std::move(player);
}

}  // namespace platform
