#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace platform {

// Watches a folder and its whole subtree for files and folders that appear, disappear or are
// renamed, and for files whose content or times change. A burst of changes (a file written
// through a temporary file, a folder copied in) is reported as one `changed()` once the tree
// has been quiet for a moment. Folders created later are watched as soon as they are seen;
// symbolic links to folders are not followed, so a link loop cannot run away.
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
    // The paths watched now (folders and files).
    QStringList WatchedPaths() const;

signals:
    void changed();

private:
    void Touched();
    void Rescan();
    QSet<QString> CurrentPaths() const;

    QFileSystemWatcher* watcher_ = nullptr;
    QTimer quiet_;
    QString folder_;
    QSet<QString> watched_;
    bool running_ = false;
};

}  // namespace platform
