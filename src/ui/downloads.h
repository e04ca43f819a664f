#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QFileDialog;
class QWidget;

namespace platform {
class Download;
class DownloadSource;
}  // namespace platform

// The main window's downloads. The engine saves nothing by itself: each download asks where its
// file goes (a save dialog that does not block the engine; the data keeps arriving meanwhile),
// reports its progress, and is moved into place, atomically, once complete and placed.
class DownloadManager : public QObject {
    Q_OBJECT
public:
    // Object name of the save dialog a download opens.
    static constexpr const char* kSaveDialogName = "dlgDownloadSaveAs";

    explicit DownloadManager(QWidget* owner);
    ~DownloadManager() override;

    // Takes the downloads the source reports.
    void AttachSource(platform::DownloadSource* source);
    // Takes one download (and ownership of it) and asks where to save it.
    void Add(platform::Download* download);

    // Downloads still running (asked about before the window closes).
    int activeCount() const;
    // Downloads this manager knows, running or waiting for their place.
    int count() const { return static_cast<int>(items_.size()); }
    // Downloads refused without a question since the manager began: a page asked for them by
    // itself while a question of its own was open.
    int refusedCount() const { return refused_; }

signals:
    // A short text for the status bar: a running download's progress, or how one ended; empty
    // when there is nothing to say.
    void statusTextChanged(const QString& text);
    // A download ended: its file is at `path` (ok), or it failed, was refused or cancelled.
    void downloadFinished(const QString& path, bool ok);
    // A download was refused without a question (see refusedCount()).
    void downloadRefused(const QString& url);

private:
    struct Item {
        QPointer<platform::Download> download;
        QPointer<QFileDialog> dialog;
        QString target;      // where the file goes, once chosen
        bool asked = false;  // the dialog was answered
    };

    Item* Find(const platform::Download* download);
    bool Asking(const QObject* source) const;
    void Answered(platform::Download* download, const QString& target);
    void TryFinish(platform::Download* download);
    // Ends a download; `tell` says whether the status bar tells how it ended.
    void Remove(platform::Download* download, const QString& path, bool ok, bool tell = true);
    void ReportStatus();

    QWidget* owner_;
    QList<Item> items_;
    int refused_ = 0;
};

// Copies `source` to `target` through a temporary file renamed over the target, so a failure
// leaves no half-written file; the source is removed afterwards. False when it could not.
bool MoveFileAtomically(const QString& source, const QString& target);
