/*
 * Reads the stored display switches and user-agent tokens from the registry store and puts them
 * onto the attached engine profile and pages. Those attached objects are held in weak pointers
 * shared by the functions here. A change reaches them in two ways: Announce() for this process,
 * and the file watcher, whose notices count only when the stored switches differ from the last
 * snapshot. Both apply the settings first and emit settingsChanged() afterwards. WatchStore() has
 * to run before changes by other instances are heard.
 */
#include "platform/engine/engine_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <atomic>
#include <vector>

#include "platform/engine/url_blocking.h"
#include "platform/registry/registry_store.h"

namespace platform {

namespace {

// Atomic because the flag may be read on a different thread from the one that sets it.
std::atomic<bool> workOffline{false};

// The QPointer turns null when the profile is destroyed, so ApplyEngineSettings() then skips it.
QPointer<QWebEngineProfile>& AttachedProfile() {
    static QPointer<QWebEngineProfile> profile;
    return profile;
}

// Entries of destroyed pages turn null and stay until the next attach or apply erases them.
std::vector<QPointer<QWebEnginePage>>& AttachedPages() {
    static std::vector<QPointer<QWebEnginePage>> pages;
    return pages;
}

// Snapshot() reads these in this order. Switches that ApplyEngineSettings() doesn't act on are
// included, so that a change to one of them is still announced.
const char* const kAllSwitches[] = {kDisplayInlineImages, kDisplayInlineVideos,
                                    kPlayBackgroundSounds, kPlayAnimations, kDisableScriptDebugger};

void ApplyToPage(QWebEnginePage* page, const EngineDisplaySwitches& switches) {
    // Background sounds off silences the whole page: the engine has no switch for only the
    // sounds a page plays by itself.
    page->setAudioMuted(!switches.sounds);
}

}  // namespace

QString EngineSettingsSection() {
    return QStringLiteral("Software\\Microsoft\\Internet Explorer");
}

QString EngineMainKey() {
    return EngineSettingsSection() + QStringLiteral("\\main");
}

QString UserAgentTokensKey() {
    return QStringLiteral(
        "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\User Agent\\Post "
        "Platform");
}

// The comparison is case-sensitive: "yes" gives true, "Yes" or an empty string gives false, and a
// number gives defaultOn.
bool ReadEngineSwitch(RegistryStore& store, const QString& name, bool defaultOn) {
    const std::optional<RegValue> value = store.value(Hive::CurrentUser, EngineMainKey(), name);
    if (!value || (value->type != RegType::String && value->type != RegType::ExpandString))
        return defaultOn;
    return value->text == QLatin1String("yes");
}

EngineDisplaySwitches ReadEngineDisplaySwitches(RegistryStore& store) {
    EngineDisplaySwitches switches;
    switches.images = ReadEngineSwitch(store, QString::fromLatin1(kDisplayInlineImages), true);
    switches.sounds = ReadEngineSwitch(store, QString::fromLatin1(kPlayBackgroundSounds), true);
    return switches;
}

// With tokens A and B, "M (X11) K" becomes "M (X11; A; B) K", "M () K" becomes "M (A; B) K", and
// "M" becomes "M (A; B)".
QString UserAgentWithTokens(const QString& userAgent, const QStringList& tokens) {
    if (tokens.isEmpty()) return userAgent;
    const QString joined = tokens.join(QStringLiteral("; "));
    const qsizetype open = userAgent.indexOf(QLatin1Char('('));
    const qsizetype close = open < 0 ? -1 : userAgent.indexOf(QLatin1Char(')'), open);
    // Reached when there is no opening bracket or when the first one is never closed.
    if (close < 0) {
        const QString base = userAgent.trimmed();
        return base.isEmpty() ? QStringLiteral("(%1)").arg(joined)
                              : QStringLiteral("%1 (%2)").arg(base, joined);
    }
    const bool emptyComment = userAgent.mid(open + 1, close - open - 1).trimmed().isEmpty();
    QString result = userAgent;
    result.insert(close, emptyComment ? joined : QStringLiteral("; ") + joined);
    return result;
}

QStringList UserAgentTokens(RegistryStore& store) {
    QStringList tokens = store.valueNames(Hive::LocalMachine, UserAgentTokensKey());
    // A null QString equals an empty one, so this drops every empty name.
    tokens.removeAll(QString());
    return tokens;
}

bool WorkOffline() {
    return workOffline.load(std::memory_order_acquire);
}

void SetWorkOffline(bool offline) {
    workOffline.store(offline, std::memory_order_release);
}

// --- Announcing ---------------------------------------------------------------------------------

EngineSettings& EngineSettings::instance() {
    // The QPointer turns null when the application deletes the object, and a later call then makes
    // a new one.
    static QPointer<EngineSettings> settings;
    if (!settings) {
        settings = new EngineSettings();
        // Gone with the application, so that its watcher never outlives the event loop.
        if (QCoreApplication* app = QCoreApplication::instance()) settings->setParent(app);
    }
    return *settings;
}

EngineSettings::EngineSettings() = default;

void EngineSettings::Announce(const QString& section) {
    // This instance's own change: the store's notice of it, when it comes, is no news.
    if (!watchedFolder_.isEmpty()) snapshot_ = Snapshot();
    ApplyEngineSettings();
    emit settingsChanged(section);
}

void EngineSettings::WatchStore() {
    const QString folder = RegistryStore::instance().folder();
    // Calling again with the same folder costs nothing; a new folder gets a fresh baseline and new
    // watch paths, but the watcher and its connections are kept.
    if (watcher_ && folder == watchedFolder_) return;
    watchedFolder_ = folder;
    snapshot_ = Snapshot();
    if (!watcher_) {
        watcher_ = new QFileSystemWatcher(this);
        // The store replaces its hive file by renaming a new one over it: that shows as a change
        // of the folder.
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
                &EngineSettings::OnStoreChanged);
        connect(watcher_, &QFileSystemWatcher::fileChanged, this, &EngineSettings::OnStoreChanged);
    }
    ArmWatcher();
}

// Drops the old paths and adds them afresh, because the watcher stops following a file once it has
// been renamed over or removed.
void EngineSettings::ArmWatcher() {
    if (!watcher_) return;
    const QStringList old = watcher_->directories() + watcher_->files();
    if (!old.isEmpty()) watcher_->removePaths(old);
    // Until the store's folder exists, the nearest folder above it that does tells when it
    // appears.
    QString folder = watchedFolder_;
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent; without this check the loop would not end when no folder on
        // the way up exists.
        if (parent == folder) return;
        folder = parent;
    }
    watcher_->addPath(folder);
    if (folder == watchedFolder_) {
        const QString hive = RegistryStore::instance().hiveFilePath(Hive::CurrentUser);
        if (QFileInfo::exists(hive)) watcher_->addPath(hive);
    }
}

void EngineSettings::OnStoreChanged() {
    // Armed before the snapshot is taken, so that a write landing between the two steps still
    // raises a notice.
    ArmWatcher();
    std::vector<std::optional<RegValue>> now = Snapshot();
    // Other changes in the folder, or in a parent folder watched meanwhile, end here.
    if (now == snapshot_) return;
    snapshot_ = std::move(now);
    ApplyEngineSettings();
    emit settingsChanged(EngineSettingsSection());
}

// A missing value is kept as an empty optional, so creating or deleting a switch counts as a
// change too.
std::vector<std::optional<RegValue>> EngineSettings::Snapshot() const {
    RegistryStore& store = RegistryStore::instance();
    std::vector<std::optional<RegValue>> values;
    for (const char* name : kAllSwitches)
        values.push_back(
            store.value(Hive::CurrentUser, EngineMainKey(), QString::fromLatin1(name)));
    return values;
}

// --- The engine's side -------------------------------------------------------------------------

void AttachEngineProfile(QWebEngineProfile* profile) {
    // Stored first, since ApplyEngineSettings() below finds the profile through it. The tokens are
    // added to the profile's current text, so attaching the same profile twice would add them
    // twice.
    AttachedProfile() = profile;
    RegistryStore& store = RegistryStore::instance();
    profile->setHttpUserAgent(
        UserAgentWithTokens(profile->httpUserAgent(), UserAgentTokens(store)));
    // Work offline is enforced by the request interceptor, so the profile always has one.
    InstallUrlBlocker({});
    ApplyEngineSettings();
}

void AttachEnginePage(QWebEnginePage* page) {
    if (!page) return;
    auto& pages = AttachedPages();
    std::erase_if(pages, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
    pages.emplace_back(page);
    ApplyToPage(page, ReadEngineDisplaySwitches(RegistryStore::instance()));
}

void ApplyEngineSettings() {
    QWebEngineProfile* profile = AttachedProfile();
    auto& pages = AttachedPages();
    std::erase_if(pages, [](const QPointer<QWebEnginePage>& p) { return p.isNull(); });
    // Announce() may run before the engine has a profile or page; the store is then not read.
    if (!profile && pages.empty()) return;
    const EngineDisplaySwitches switches = ReadEngineDisplaySwitches(RegistryStore::instance());
    if (profile)
        profile->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, switches.images);
    for (const QPointer<QWebEnginePage>& page : pages) ApplyToPage(page, switches);
}

}  // namespace platform
