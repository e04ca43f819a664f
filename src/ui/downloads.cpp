#include "ui/downloads.h"

#include "core/string_loader.h"
#include "platform/engine/downloads.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>

bool MoveFileAtomically(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) return false;
    in.close();
    QFile::remove(source);
    return true;
}

DownloadManager::DownloadManager(QWidget* owner) : QObject(owner), owner_(owner) {}

DownloadManager::~DownloadManager() {
    for (Item& item : items_) {
        if (item.dialog) item.dialog->deleteLater();
        if (item.download) {
            if (!item.download->isFinished()) item.download->cancel();
            delete item.download;
        }
    }
}

void DownloadManager::AttachSource(platform::DownloadSource* source) {
    connect(source, &platform::DownloadSource::downloadStarted, this, &DownloadManager::Add);
}

int DownloadManager::activeCount() const {
    int n = 0;
    for (const Item& item : items_) {
        if (item.download && !item.download->isFinished()) ++n;
    }
    return n;
}

DownloadManager::Item* DownloadManager::Find(const platform::Download* download) {
    for (Item& item : items_) {
        if (item.download == download) return &item;
    }
    return nullptr;
}

bool DownloadManager::Asking(const QObject* source) const {
    for (const Item& item : items_) {
        if (item.download && item.download->source() == source && item.dialog && !item.asked)
            return true;
    }
    return false;
}

void DownloadManager::Add(platform::Download* download) {
    if (!download) return;
    download->setParent(this);
    // A page asks one question at a time: what it asks for by itself while its question is open
    // is refused unseen (a page of many frames, each answered with a file, would otherwise open
    // a save dialog for each). What the user has just asked the page for always asks.
    if (download->source() && !download->userGesture() && Asking(download->source())) {
        if (!download->isFinished()) download->cancel();
        QFile::remove(download->filePath());
        download->deleteLater();
        ++refused_;
        emit downloadRefused(download->url());
        return;
    }
    items_.append(Item{download, nullptr, QString(), false});

    connect(download, &platform::Download::progressChanged, this, &DownloadManager::ReportStatus);
    connect(download, &platform::Download::finished, this, [this, download] {
        ReportStatus();
        TryFinish(download);
    });

    // The user's Downloads folder, made when it is not there yet (a dialog shown on a folder
    // that does not exist would start in the working folder instead).
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) folder = QDir::homePath();
    // Not a blocking dialog: the engine and the other tabs keep running while it is open.
    auto* dialog = new QFileDialog(owner_);
    dialog->setObjectName(QString::fromLatin1(kSaveDialogName));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDirectory(folder);
    dialog->selectFile(QDir(folder).filePath(download->suggestedFileName()));
    QPointer<platform::Download> guard(download);
    connect(dialog, &QFileDialog::finished, this, [this, dialog, guard](int result) {
        if (!guard) return;
        const QStringList files = dialog->selectedFiles();
        Answered(guard,
                 result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    items_.last().dialog = dialog;
    dialog->open();
    ReportStatus();
}

void DownloadManager::Answered(platform::Download* download, const QString& target) {
    Item* item = Find(download);
    if (!item) return;
    item->asked = true;
    item->target = target;
    if (target.isEmpty()) {
        // Refused: the download stops and leaves nothing behind.
        if (!download->isFinished()) download->cancel();
        QFile::remove(download->filePath());
        Remove(download, QString(), false, false);
        return;
    }
    TryFinish(download);
}

void DownloadManager::TryFinish(platform::Download* download) {
    Item* item = Find(download);
    if (!item || !download->isFinished()) return;
    if (download->state() != platform::Download::State::Completed) {
        if (item->dialog) item->dialog->close();
        QFile::remove(download->filePath());
        Remove(download, QString(), false);
        return;
    }
    if (!item->asked) return;  // complete; waits for its place
    const QString target = item->target;
    const bool ok = MoveFileAtomically(download->filePath(), target);
    Remove(download, ok ? target : QString(), ok);
}

void DownloadManager::Remove(platform::Download* download, const QString& path, bool ok,
                             bool tell) {
    bool found = false;
    for (int i = 0; i < items_.size(); ++i) {
        if (items_[i].download == download) {
            items_.removeAt(i);
            found = true;
            break;
        }
    }
    if (!found) return;  // already ended
    download->deleteLater();
    ReportStatus();
    // Saying that the file is there, or that it is not, ends what the status bar said of it.
    const QString name = download->suggestedFileName();
    if (ok)
        emit statusTextChanged(
            Text("MAIN", "DownloadComplete").arg(QDir::toNativeSeparators(path)));
    else if (tell && download->state() != platform::Download::State::Cancelled)
        emit statusTextChanged(Text("MAIN", "DownloadFailed").arg(name));
    emit downloadFinished(path, ok);
}

void DownloadManager::ReportStatus() {
    // The name and percentage of the first running download.
    for (const Item& item : items_) {
        const platform::Download* d = item.download;
        if (!d || d->isFinished()) continue;
        QString text = d->suggestedFileName();
        if (d->totalBytes() > 0) {
            const double ratio = double(d->receivedBytes()) / double(d->totalBytes()) * 100.0;
            const int percent = std::min(100, int(std::nearbyint(ratio)));
            text += QStringLiteral(" %1%").arg(percent);
        }
        emit statusTextChanged(text);
        return;
    }
    emit statusTextChanged(QString());
}
