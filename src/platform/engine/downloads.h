#pragma once

#include <QObject>
#include <QString>

namespace platform {

// One file the engine downloads for a page. The engine starts writing at once into a private
// file of its own (filePath()); whoever takes the download decides later where the file goes.
class Download : public QObject {
    Q_OBJECT
public:
    enum class State { InProgress, Completed, Cancelled, Interrupted };

    explicit Download(QObject* parent = nullptr) : QObject(parent) {}
    ~Download() override = default;

    QString url() const { return url_; }
    // The name the server or the address suggests for the file.
    QString suggestedFileName() const { return suggestedFileName_; }
    // Where the engine writes the data while it arrives, and where it lies once complete.
    QString filePath() const { return filePath_; }
    qint64 receivedBytes() const { return received_; }
    qint64 totalBytes() const { return total_; }  // -1 when the size is not known
    State state() const { return state_; }
    bool isFinished() const { return state_ != State::InProgress; }
    // The page that asked for the download (nothing when no page did), and whether the user had
    // just pressed a key or a button in it: a download asked for in answer to the user.
    const QObject* source() const { return source_; }
    bool userGesture() const { return userGesture_; }

    // Stops the download; the partial file is removed.
    virtual void cancel() = 0;

signals:
    void progressChanged(qint64 received, qint64 total);
    // The download left InProgress (completed, cancelled or interrupted).
    void finished();

protected:
    void setInfo(const QString& url, const QString& suggestedFileName, const QString& filePath) {
        url_ = url;
        suggestedFileName_ = suggestedFileName;
        filePath_ = filePath;
    }
    void setSource(const QObject* source, bool userGesture) {
        source_ = source;
        userGesture_ = userGesture;
    }
    void updateProgress(qint64 received, qint64 total);
    void finish(State state);

private:
    const QObject* source_ = nullptr;  // only compared, never followed
    bool userGesture_ = true;
    QString url_;
    QString suggestedFileName_;
    QString filePath_;
    qint64 received_ = 0;
    qint64 total_ = -1;
    State state_ = State::InProgress;
};

// Reports the downloads the engine starts. Downloads that save a page the program asked for
// (its own save-as command) are not reported: they belong to that command.
class DownloadSource : public QObject {
    Q_OBJECT
public:
    explicit DownloadSource(QObject* parent = nullptr) : QObject(parent) {}

signals:
    // A new download; the receiver takes ownership of it (it has no parent).
    void downloadStarted(platform::Download* download);
};

// The source of the engine in use: the real engine's downloads, or a source that reports
// nothing while tests run pages on a stand-in engine.
DownloadSource* CreateDownloadSource(QObject* parent);

// A download played by a test.
class ScriptedDownload : public Download {
    Q_OBJECT
public:
    ScriptedDownload(const QString& url, const QString& suggestedFileName, const QString& filePath,
                     QObject* parent = nullptr);
    void scriptSource(const QObject* source, bool userGesture) { setSource(source, userGesture); }
    void scriptProgress(qint64 received, qint64 total) { updateProgress(received, total); }
    // Completes the download: the data is written to filePath() first.
    void scriptComplete(const QByteArray& data);
    void scriptInterrupt() { finish(State::Interrupted); }
    void cancel() override;
    int cancelCount() const { return cancels_; }

private:
    int cancels_ = 0;
};

}  // namespace platform
