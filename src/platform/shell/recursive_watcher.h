#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

namespace platform {

// Watches a folder and its whole subtree for files and folders that appear, disappear or are
// renamed, and for files whose content or times change. A burst of changes (a file written
// through a temporary file, a folder copied in) is reported as one `changed()` once the tree
// has been quiet for a moment. Folders created later are watched as soon as they are seen;
// symbolic links to folders are not followed, so a link loop cannot run away.
//
// Only folders are watched, one watch each, whatever the number of files in them: the system
// reports changes to the files inside a folder (content written, times or mode changed) on the
// folder's own watch. Hidden entries (names starting with ".") are neither watched nor
// reported: the menus built from a watched tree never show them.
class RecursiveWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultQuietMs = 200;

    explicit RecursiveWatcher(QObject* parent = nullptr);
    ~RecursiveWatcher() override;

    // Watches `folder` and everything below it instead of what was watched before. False (and
    // nothing watched) when the folder does not exist or cannot be watched.
    bool Start(const QString& folder);
    void Stop();
    bool IsRunning() const { return running_; }
    QString Folder() const { return folder_; }

    // How long the tree must stay quiet before a change is reported.
    void SetQuietMs(int ms) { quiet_.setInterval(ms); }
    int QuietMs() const { return quiet_.interval(); }
    // The folders watched now.
    QStringList WatchedPaths() const;

signals:
    void changed();

private:
    void ReadEvents();
    void Touched();
    void Rescan();
    // Watches `folder` and the folders below it that are not watched yet.
    void WatchTree(const QString& folder);
    bool AddWatch(const QString& folder, bool followLink);
    QSet<QString> CurrentFolders(const QString& top) const;

    int inotify_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer quiet_;
    QString folder_;
    QHash<int, QString> folderOfWatch_;
    QHash<QString, int> watchOfFolder_;
    bool running_ = false;
};

}  // namespace platform
