#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkDiskCache;

namespace core {

// The program's own URL cache for small downloads such as site icons: a network access manager
// on the user-interface thread with a disk cache under "<cache home>/brisklet/icons/cache". The
// disk cache keeps HTTP entries in its own format, so the bytes of an entry are also kept as a
// plain file under "<cache home>/brisklet/icons/files", named from a hash of the URL: that file
// is the "local file name" handed out. It is rebuilt from the entry whenever it is missing.
class UrlCache {
public:
    // Created on first use; lives as long as the application object.
    static QNetworkAccessManager* Network();
    static QNetworkDiskCache* DiskCache();
    static QString Folder();

    // Writes `bytes` as the local file of `url` (atomically) and returns its name, or "" when
    // it cannot be written.
    static QString StoreLocalFile(const QUrl& url, const QByteArray& bytes);

    UrlCache() = delete;
};

// Local file of the cache entry for `url`, or "" when the cache holds no entry for it.
QString GetCachedFileName(const QString& url);

// Like GetCachedFileName, and marks the local file as in use until UnlockCachedFile is called
// with the same URL (locks nest), so that no pruning removes it meanwhile. Returns whether the
// entry was found.
bool LockCachedFile(const QString& url, QString* fileName);
void UnlockCachedFile(const QString& url);

// Removes every entry of the cache and every local file made from one. False when a file is
// still there afterwards.
bool ClearUrlCache();

// "scheme://host/favicon.ico" for a page address: user, password, port, path and query are
// dropped. Empty when the address does not parse strictly or has no scheme or host.
QString FavIconUrlFor(const QString& pageUrl);

}  // namespace core
