#include "platform/shell/recursive_watcher.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace platform {

namespace {

// Hidden entries are never shown in the menus built from a watched tree, and the temporary
// files of atomic writes are hidden: watching them would only add noise.
constexpr QDir::Filters kEntries = QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot;

bool IsFolderToDescend(const QFileInfo& info) {
    return info.isDir() && !info.isSymLink();
}

}  // namespace

RecursiveWatcher::RecursiveWatcher(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kDefaultQuietMs);
    connect(&quiet_, &QTimer::timeout, this, [this] {
        if (!running_) return;
        // Anything the quick additions missed (entries made inside a folder before it was
        // watched, watches the system dropped) is put right before the change is reported.
        Rescan();
        emit changed();
    });
}

RecursiveWatcher::~RecursiveWatcher() = default;

bool RecursiveWatcher::Start(const QString& folder) {
    Stop();
    const QFileInfo root(folder);
    if (folder.isEmpty() || !root.isDir()) return false;
    folder_ = QDir(root.absoluteFilePath()).absolutePath();
    watcher_ = new QFileSystemWatcher(this);
    if (!watcher_->addPath(folder_)) {
        delete watcher_;
        watcher_ = nullptr;
        folder_.clear();
        return false;
    }
    watched_.insert(folder_);
    running_ = true;
    Rescan();

    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        // New folders are watched at once, so changes made inside them right away are seen.
        const QFileInfo dir(path);
        if (!dir.isDir()) {
            watched_.remove(path);
        } else {
            QDirIterator it(path, kEntries);
            while (it.hasNext()) {
                it.next();
                const QFileInfo entry = it.fileInfo();
                const QString entryPath = entry.absoluteFilePath();
                if (watched_.contains(entryPath)) continue;
                if (IsFolderToDescend(entry) || entry.isFile()) {
                    if (watcher_->addPath(entryPath)) watched_.insert(entryPath);
                }
            }
        }
        Touched();
    });
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        // A file replaced by a rename loses its watch; the new file at the same place gets one.
        if (QFileInfo(path).isFile()) {
            if (!watcher_->files().contains(path) && watcher_->addPath(path)) watched_.insert(path);
        } else {
            watched_.remove(path);
        }
        Touched();
    });
    return true;
}

void RecursiveWatcher::Stop() {
    running_ = false;
    quiet_.stop();
    if (watcher_) {
        watcher_->disconnect(this);
        delete watcher_;
        watcher_ = nullptr;
    }
    watched_.clear();
    folder_.clear();
}

QStringList RecursiveWatcher::WatchedPaths() const {
    if (!watcher_) return {};
    return watcher_->directories() + watcher_->files();
}

void RecursiveWatcher::Touched() {
    if (running_) quiet_.start();
}

QSet<QString> RecursiveWatcher::CurrentPaths() const {
    QSet<QString> paths;
    paths.insert(folder_);
    // Walks folder by folder so that symbolic links to folders are listed but not entered.
    QStringList pending{folder_};
    while (!pending.isEmpty()) {
        const QString dir = pending.takeLast();
        QDirIterator it(dir, kEntries);
        while (it.hasNext()) {
            it.next();
            const QFileInfo entry = it.fileInfo();
            if (IsFolderToDescend(entry)) {
                paths.insert(entry.absoluteFilePath());
                pending.append(entry.absoluteFilePath());
            } else if (entry.isFile()) {
                paths.insert(entry.absoluteFilePath());
            }
        }
    }
    return paths;
}

void RecursiveWatcher::Rescan() {
    if (!watcher_) return;
    const QSet<QString> now = CurrentPaths();
    QStringList gone;
    for (const QString& path : std::as_const(watched_)) {
        if (!now.contains(path)) gone.append(path);
    }
    for (const QString& path : gone) {
        watched_.remove(path);
        watcher_->removePath(path);
    }
    // Paths the system stopped watching (a replaced file) are added again too.
    const QStringList active = watcher_->directories() + watcher_->files();
    const QSet<QString> activeSet(active.begin(), active.end());
    QStringList toAdd;
    for (const QString& path : now) {
        if (!activeSet.contains(path)) toAdd.append(path);
    }
    if (!toAdd.isEmpty()) {
        const QStringList failedList = watcher_->addPaths(toAdd);
        const QSet<QString> failed(failedList.begin(), failedList.end());
        for (const QString& path : toAdd) {
            if (!failed.contains(path)) watched_.insert(path);
        }
    }
}

}  // namespace platform
