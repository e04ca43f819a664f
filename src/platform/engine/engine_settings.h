#pragma once

// The engine's own settings as the program shares them with it: the display switches stored
// under the engine's registry branch, the work-offline state and the tokens the engine adds to
// its user-agent text. The engine reads them when its profile is made and again whenever a
// change is announced, in this process or in another instance of the program.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "platform/registry/registry_store.h"

class QFileSystemWatcher;
class QWebEnginePage;
class QWebEngineProfile;

namespace platform {

// The branch whose change is announced when the engine's settings change (HKEY_CURRENT_USER).
QString EngineSettingsSection();
// The key of the display switches, below that branch.
QString EngineMainKey();
// HKEY_LOCAL_MACHINE: every value name of this key is a token of the engine's user-agent text.
QString UserAgentTokensKey();

// Names of the display switches ("yes" / "no" string values of EngineMainKey()).
inline constexpr char kDisplayInlineImages[] = "Display Inline Images";
inline constexpr char kDisplayInlineVideos[] = "Display Inline Videos";
inline constexpr char kPlayBackgroundSounds[] = "Play_Background_Sounds";
inline constexpr char kPlayAnimations[] = "Play_Animations";
inline constexpr char kDisableScriptDebugger[] = "Disable Script Debugger";

// A display switch as the engine reads it: on exactly when the value is the string "yes"; a
// missing value, or one that is not a string, gives `defaultOn`.
bool ReadEngineSwitch(RegistryStore& store, const QString& name, bool defaultOn);

// The switches the engine acts on.
struct EngineDisplaySwitches {
    bool images = true;
    bool sounds = true;
    bool operator==(const EngineDisplaySwitches&) const = default;
};
EngineDisplaySwitches ReadEngineDisplaySwitches(RegistryStore& store);

// The engine's user-agent text with `tokens` added to its platform comment, as in
// "Mozilla/5.0 (X11; Linux x86_64; Token1; Token2) ...". Without a comment they are appended
// in one of their own.
QString UserAgentWithTokens(const QString& userAgent, const QStringList& tokens);
// The value names of UserAgentTokensKey() in their stored order, empty names left out.
QStringList UserAgentTokens(RegistryStore& store);

// Work offline: while set, the engine fetches nothing from the network. One state for the whole
// process, readable from any thread.
bool WorkOffline();
void SetWorkOffline(bool offline);

// Announces changes of the engine's settings to everyone in the program, and hears those other
// instances of the program make.
class EngineSettings : public QObject {
    Q_OBJECT
public:
    static EngineSettings& instance();

    // The engine re-reads its settings; then every receiver of settingsChanged() handles
    // `section` before this returns.
    void Announce(const QString& section);

    // Starts hearing the registry store's current-user hive for changes other instances make
    // to the engine's settings (again, when the store's folder has changed since).
    void WatchStore();

signals:
    // The settings of `section` changed, here or in another instance of the program.
    void settingsChanged(const QString& section);

private:
    EngineSettings();
    void OnStoreChanged();
    void ArmWatcher();
    // What announcing compares: every stored switch as it reads, raw.
    std::vector<std::optional<RegValue>> Snapshot() const;

    QFileSystemWatcher* watcher_ = nullptr;
    QString watchedFolder_;
    std::vector<std::optional<RegValue>> snapshot_;
};

// The engine's side, used by the engine's implementation only: its one profile and each of its
// pages take the stored settings now and follow every change.
void AttachEngineProfile(QWebEngineProfile* profile);
void AttachEnginePage(QWebEnginePage* page);
// Applies the stored settings to the attached profile and pages again.
void ApplyEngineSettings();

}  // namespace platform
