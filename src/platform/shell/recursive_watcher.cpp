#include "platform/shell/recursive_watcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {

// What a folder's watch reports: entries made, removed and renamed in it, files in it written,
// closed after writing or given other times or modes, and the folder itself going away.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                   IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR | IN_EXCL_UNLINK;

// The folders below a folder that are walked and watched: hidden ones and links are left.
constexpr QDir::Filters kSubfolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;

}  // namespace

RecursiveWatcher::RecursiveWatcher(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kDefaultQuietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (!running_) return;
        // Anything the quick additions missed (folders made inside a folder before it was
        // watched, folders moved out of the tree, watches the system dropped) is put right
        // before the change is reported.
        Rescan();
        emit changed();
    });
}

RecursiveWatcher::~RecursiveWatcher() {
    Stop();
}

bool RecursiveWatcher::Start(const QString& folder) {
    Stop();
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir()) return false;
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) return false;
    folder_ = QDir(root.absoluteFilePath()).absolutePath();
    // The folder itself may be a link to the real one; nothing below it is followed.
    if (!AddWatch(folder_, true)) {
        Stop();
        return false;
    }
    notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &RecursiveWatcher::ReadEvents);
    running_ = true;
    WatchTree(folder_);
    return true;
}

void RecursiveWatcher::Stop() {
    running_ = false;
    quiet_.stop();
    delete notifier_;
    notifier_ = nullptr;
    if (inotify_ >= 0) ::close(inotify_);  // drops every watch with it
    inotify_ = -1;
    folderOfWatch_.clear();
    watchOfFolder_.clear();
    folder_.clear();
}

QStringList RecursiveWatcher::WatchedPaths() const {
    return watchOfFolder_.keys();
}

void RecursiveWatcher::Touched() {
    if (running_) quiet_.start();
}

bool RecursiveWatcher::AddWatch(const QString& folder, bool followLink) {
    const uint32_t mask = kFolderEvents | (followLink ? 0u : uint32_t(IN_DONT_FOLLOW));
    const int watch = ::inotify_add_watch(inotify_, QFile::encodeName(folder).constData(), mask);
    if (watch < 0) return false;
    // The same folder seen under a new name (it was renamed): the system gives its watch again.
    const auto known = folderOfWatch_.constFind(watch);
    if (known != folderOfWatch_.cend() && *known != folder) watchOfFolder_.remove(*known);
    folderOfWatch_.insert(watch, folder);
    watchOfFolder_.insert(folder, watch);
    return true;
}

QSet<QString> RecursiveWatcher::CurrentFolders(const QString& top) const {
    QSet<QString> folders;
    if (!QFileInfo(top).isDir()) return folders;
    folders.insert(top);
    // Folder by folder, so that links to folders are listed but not entered. Only folders are
    // asked for: the files of a large folder are passed over without being looked at.
    QStringList pending{top};
    while (!pending.isEmpty()) {
        const QString dir = pending.takeLast();
        QDirIterator it(dir, kSubfolders);
        while (it.hasNext()) {
            const QString path = it.next();
            folders.insert(path);
            pending.append(path);
        }
    }
    return folders;
}

void RecursiveWatcher::WatchTree(const QString& folder) {
    for (const QString& path : CurrentFolders(folder)) {
        if (!watchOfFolder_.contains(path)) AddWatch(path, path == folder_);
    }
}

void RecursiveWatcher::Rescan() {
    if (inotify_ < 0) return;
    const QSet<QString> now = CurrentFolders(folder_);
    for (const QString& path : now) {
        if (!watchOfFolder_.contains(path)) AddWatch(path, path == folder_);
    }
    // Folders that went, or that moved out of the tree, are no longer watched.
    QList<int> gone;
    for (auto it = watchOfFolder_.cbegin(); it != watchOfFolder_.cend(); ++it) {
        if (!now.contains(it.key())) gone.append(it.value());
    }
    for (const int watch : gone) {
        ::inotify_rm_watch(inotify_, watch);
        watchOfFolder_.remove(folderOfWatch_.take(watch));
    }
}

void RecursiveWatcher::ReadEvents() {
    alignas(inotify_event) char buffer[64 * 1024];
    bool relevant = false;
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: all read
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* rawName = buffer + at + sizeof event;
            at += ssize_t(sizeof event + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost: the rescan at the quiet moment finds what changed.
                relevant = true;
                continue;
            }
            if (event.mask & IN_IGNORED) {
                // The watch is gone (its folder was removed, or it was taken off).
                const auto known = folderOfWatch_.constFind(event.wd);
                if (known != folderOfWatch_.cend()) {
                    if (watchOfFolder_.value(*known, -1) == event.wd) watchOfFolder_.remove(*known);
                    folderOfWatch_.erase(known);
                }
                continue;
            }
            const QString name = event.len ? QFile::decodeName(QByteArray(
                                                 rawName, qsizetype(::strnlen(rawName, event.len))))
                                           : QString();
            if (name.startsWith(u'.')) continue;
            relevant = true;
            // A folder made or moved in is watched at once, so that what is made in it right
            // away is seen.
            if ((event.mask & IN_ISDIR) && (event.mask & (IN_CREATE | IN_MOVED_TO)) &&
                folderOfWatch_.contains(event.wd))
                WatchTree(folderOfWatch_.value(event.wd) + u'/' + name);
        }
    }
    if (relevant) Touched();
}

}  // namespace platform
