/*
 * Carries file downloads from the web engine's profile to the rest of the program, and offers a
 * scripted variant for tests. A profile signal is filtered, wrapped in an object that has already
 * accepted the request, and passed on through downloadStarted. From then on the request's signals
 * feed the shared progress and finish steps, which drop repeats and let the first final state win.
 * The wrapper and its temporary folder live and die together, so a finished file has to be moved
 * away before the download is deleted.
 */
#include "platform/engine/downloads.h"

#include "platform/engine/browser_engine.h"
#include "platform/engine/user_gesture.h"
#include "platform/engine/webengine_browser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

namespace platform {

// Several request signals can report the same pair of numbers, so an unchanged pair emits nothing.
// From the initial 0 of -1, a report of 0 of -1 stays silent, while 0 of 500 is announced.
void Download::updateProgress(qint64 received, qint64 total) {
    if (received == received_ && total == total_) return;
    received_ = received;
    total_ = total;
    emit progressChanged(received_, total_);
}

// The state changes before the emit, so handlers of finished() already read the final one. Later
// calls are ignored: a Cancelled that follows Completed changes nothing, and finished() is raised
// at most once.
void Download::finish(State state) {
    if (state_ != State::InProgress || state == State::InProgress) return;
    state_ = state;
    emit finished();
}

namespace {

// A download of the real engine. It is accepted at once into a private folder, so the engine
// never waits on a dialog; the file is moved to its place by whoever takes the download.
class EngineDownload : public Download {
public:
    explicit EngineDownload(QWebEngineDownloadRequest* request) : request_(request) {
        const QString base =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
            QStringLiteral("/Marrowby/brisk/Downloads");
        QDir().mkpath(base);
        folder_ = std::make_unique<QTemporaryDir>(base + QStringLiteral("/XXXXXX"));
        // Only the last path component is kept, so a suggestion of "a/b.txt" becomes "b.txt" and
        // can't point outside the folder. One ending in a slash leaves nothing, hence the fallback
        // name.
        const QString suggested = request->suggestedFileName().isEmpty()
                                      ? request->downloadFileName()
                                      : request->suggestedFileName();
        QString name = QFileInfo(suggested).fileName();
        if (name.isEmpty()) name = QStringLiteral("download");
        request->setDownloadDirectory(folder_->path());
        request->setDownloadFileName(name);
        setInfo(request->url().toString(), name, folder_->filePath(name));
        const QWebEnginePage* page = request->page();
        setSource(page, UserGestureWatch::recentIn(page ? QWebEngineView::forPage(page) : nullptr));

        connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
                [this] { Report(); });
        connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, [this] { Report(); });
        connect(request, &QWebEngineDownloadRequest::stateChanged, this, [this] { Report(); });
        // A request that is destroyed sends no further state changes, so a download still in
        // progress is ended here; otherwise its listeners would wait for finished() forever.
        connect(request, &QObject::destroyed, this, [this] {
            if (!isFinished()) finish(State::Interrupted);
        });
        // Accepting comes last: the directory and file name can only be set before it, and the
        // connections must exist to catch the first reports.
        request->accept();
    }

    ~EngineDownload() override {
        if (request_ && !request_->isFinished()) request_->cancel();
    }

    void cancel() override {
        if (request_ && !request_->isFinished()) request_->cancel();
        // Cancelling the request may already have led to finish() through Report(), hence the
        // second check. The file is removed even when the download had completed earlier, though
        // the state then stays Completed.
        if (!isFinished()) finish(State::Cancelled);
        QFile::remove(filePath());
    }

private:
    void Report() {
        if (!request_) return;
        updateProgress(request_->receivedBytes(), request_->totalBytes());
        switch (request_->state()) {
            case QWebEngineDownloadRequest::DownloadCompleted:
                finish(State::Completed);
                break;
            case QWebEngineDownloadRequest::DownloadCancelled:
                finish(State::Cancelled);
                break;
            case QWebEngineDownloadRequest::DownloadInterrupted:
                finish(State::Interrupted);
                break;
            default:
                break;
        }
    }

    QPointer<QWebEngineDownloadRequest> request_;
    std::unique_ptr<QTemporaryDir> folder_;
};

class EngineDownloadSource : public DownloadSource {
public:
    explicit EngineDownloadSource(QObject* parent) : DownloadSource(parent) {
        connect(WebEngineBrowser::sharedProfile(), &QWebEngineProfile::downloadRequested, this,
                [this](QWebEngineDownloadRequest* request) {
                    // A page the program saves on request is that command's business.
                    if (request->isSavePageDownload()) return;
                    // A request that another handler has already accepted or cancelled is left to
                    // that handler.
                    if (request->state() != QWebEngineDownloadRequest::DownloadRequested) return;
                    emit downloadStarted(new EngineDownload(request));
                });
    }
};

}  // namespace

DownloadSource* CreateDownloadSource(QObject* parent) {
    // Pages on a stand-in engine download nothing.
    if (BrowserEngineFactory::creator()) return new DownloadSource(parent);
    return new EngineDownloadSource(parent);
}

ScriptedDownload::ScriptedDownload(const QString& url, const QString& suggestedFileName,
                                   const QString& filePath, QObject* parent)
    : Download(parent) {
    setInfo(url, suggestedFileName, filePath);
}

void ScriptedDownload::scriptComplete(const QByteArray& data) {
    QFile file(filePath());
    if (file.open(QIODevice::WriteOnly)) file.write(data);
    file.close();
    // Progress goes out before the finish, as listeners would expect: three bytes give
    // progressChanged(3, 3), then finished().
    updateProgress(data.size(), data.size());
    finish(State::Completed);
}

void ScriptedDownload::cancel() {
    ++cancels_;
    finish(State::Cancelled);
}

}  // namespace platform
