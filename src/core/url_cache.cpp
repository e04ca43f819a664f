/*
 * Keeps downloaded data in a disk cache and hands it to callers as ordinary local files. Each
 * entry point goes through one lazily built process-wide state, which holds the folder, the
 * network manager and its cache. A lookup needs a valid cache entry first; its bytes are then
 * copied to a file named after the address, and later lookups reuse that file. Lock counts are
 * kept per address under the same key that the file names are hashed from.
 */
#include "core/url_cache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <memory>

#include "platform/system/atomic_file.h"

namespace core {

namespace {

// Local files not touched for this long are removed at start-up; any still in the cache is
// written again from its entry when next asked for.
constexpr qint64 kLocalFileMaxAgeDays = 30;

struct CacheState {
    QString folder;
    QNetworkAccessManager* network = nullptr;  // owned by the application object
    QNetworkDiskCache* disk = nullptr;         // owned by `network`
    QHash<QString, int> locks;
};

// Becomes null when the application object deletes the manager, which is how State() knows to
// build a new one.
QPointer<QNetworkAccessManager> g_network;
CacheState g_state;

// Reads the state directly, because State() itself calls this during set-up; other callers must
// have run State() first, or the folder is still empty.
QString FilesFolder() {
    return g_state.folder + QStringLiteral("/files");
}

// Age is the modification time, which LockCachedFile renews, so a file locked within the last 30
// days stays.
void PruneOldLocalFiles() {
    const QDateTime limit = QDateTime::currentDateTimeUtc().addDays(-kLocalFileMaxAgeDays);
    QDirIterator it(FilesFolder(), QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().lastModified().toUTC() < limit) QFile::remove(it.filePath());
    }
}

// The folder must be set before FilesFolder() is used, and pruning comes last, once the folder
// exists.
CacheState& State() {
    if (!g_network) {
        g_state.locks.clear();
        g_state.folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/brisklet/icons");
        QDir().mkpath(FilesFolder());
        g_network = new QNetworkAccessManager(QCoreApplication::instance());
        auto* disk = new QNetworkDiskCache(g_network);
        disk->setCacheDirectory(g_state.folder + QStringLiteral("/cache"));
        g_network->setCache(disk);  // takes ownership
        g_state.network = g_network;
        g_state.disk = disk;
        PruneOldLocalFiles();
    }
    return g_state;
}

// Cache entries are keyed without password and fragment, as the disk cache keys them.
QString CacheKey(const QUrl& url) {
    return url.toString(QUrl::RemovePassword | QUrl::RemoveFragment | QUrl::FullyEncoded);
}

// Addresses that differ only in password or fragment share one file. A path ending in "logo.PNG"
// gives the hash plus ".png"; a suffix of six or more characters is dropped.
QString LocalFileName(const QUrl& url) {
    const QByteArray hash =
        QCryptographicHash::hash(CacheKey(url).toUtf8(), QCryptographicHash::Sha1).toHex();
    // Keep a short alphanumeric extension so that readers guessing by name are not misled.
    QString suffix = QFileInfo(url.path()).suffix();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    suffix = plain.match(suffix).hasMatch() ? QLatin1Char('.') + suffix.toLower() : QString();
    return FilesFolder() + QLatin1Char('/') + QString::fromLatin1(hash) + suffix;
}

// Returns an empty name for an invalid address, a missing entry or a failed write. A local file
// without a cache entry does not count as cached.
QString CachedFile(const QUrl& url) {
    if (!url.isValid() || url.isEmpty()) return {};
    CacheState& state = State();
    if (!state.disk->metaData(url).isValid()) return {};
    const QString name = LocalFileName(url);
    if (QFileInfo::exists(name)) return name;
    std::unique_ptr<QIODevice> data(state.disk->data(url));
    if (!data) return {};
    return UrlCache::StoreLocalFile(url, data->readAll());
}

}  // namespace

QNetworkAccessManager* UrlCache::Network() {
    return State().network;
}

QNetworkDiskCache* UrlCache::DiskCache() {
    return State().disk;
}

QString UrlCache::Folder() {
    return State().folder;
}

QString UrlCache::StoreLocalFile(const QUrl& url, const QByteArray& bytes) {
    // Called for its set-up alone: FilesFolder() below needs the folder to be known.
    State();
    // A cache cleaner may have taken the folder away while the program runs.
    QDir().mkpath(FilesFolder());
    const QString name = LocalFileName(url);
    return platform::WriteFileAtomically(name, bytes) ? name : QString();
}

QString GetCachedFileName(const QString& url) {
    return CachedFile(QUrl(url));
}

bool LockCachedFile(const QString& url, QString* fileName) {
    const QUrl parsed(url);
    const QString name = CachedFile(parsed);
    if (fileName) *fileName = name;
    if (name.isEmpty()) return false;
    // Counted, so two locks on one address need two unlocks. A failed lookup returns earlier and
    // adds no count.
    ++State().locks[CacheKey(parsed)];
    // A fresh time stamp also keeps another instance's start-up pruning away from the file.
    QFile file(name);
    // ReadWrite keeps the content, and the file must be open for its time to be set.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return true;
}

void UnlockCachedFile(const QString& url) {
    CacheState& state = State();
    const auto it = state.locks.find(CacheKey(QUrl(url)));
    // An unlock without a matching lock is ignored, so a count never goes below zero.
    if (it == state.locks.end()) return;
    if (--it.value() <= 0) state.locks.erase(it);
}

bool ClearUrlCache() {
    CacheState& state = State();
    state.disk->clear();
    bool cleared = true;
    // Sweeps up what the cache's own clear left behind. A file that cannot be removed makes the
    // result false, but the sweep goes on; the folders themselves remain.
    for (const QString& folder : {FilesFolder(), state.disk->cacheDirectory()}) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (!QFile::remove(it.filePath())) cleared = false;
        }
    }
    return cleared;
}

QString FavIconUrlFor(const QString& pageUrl) {
    const QUrl url(pageUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return {};
    QString host = url.host().trimmed();
    if (host.isEmpty()) return {};
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    return url.scheme() + QStringLiteral("://") + host + QStringLiteral("/favicon.ico");
}

}  // namespace core
