#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>

#include "core/getter.h"
#include "core/url_cache.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/page_icon_cache.h"
#include "tabs/tab_host.h"

// The tab's picture on the strip: its state image, the viewed and locked marks, and the site's
// icon fetched for it.

namespace {

// A site icon as a 16 x 16 picture: the icon's own 16 x 16 image when it has one, else its
// largest image scaled down.
bool ReadIcon16(const QString& file, QIcon* icon) {
    QImageReader reader(file);
    QImage best;
    const int count = std::max(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        QImage image = reader.read();
        if (image.isNull()) continue;
        if (image.size() == QSize(16, 16)) {
            best = image;
            break;
        }
        if (best.isNull() || image.width() * image.height() > best.width() * best.height())
            best = image;
    }
    if (best.isNull()) return false;
    if (best.size() != QSize(16, 16))
        best = best.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    *icon = QIcon(QPixmap::fromImage(best));
    return true;
}

}  // namespace

// --- Pictures ---

void TBrowserTab::SetImageKind(ImageKind kind) {
    if (Locked_ &&
        (kind == ImageKind::Loading || kind == ImageKind::Progress || kind == ImageKind::Complete))
        return;
    const bool favIcons = host_->ShowFavIcons();
    if (kind == ImageKind::Complete && Viewed_ && !favIcons) kind = ImageKind::None;
    int image = -1;
    switch (kind) {
        case ImageKind::None:
            image = -1;
            break;
        case ImageKind::Loading:
            image = 0;
            break;
        case ImageKind::Complete:
            if (favIcons)
                image = IconIndex_ == -1 ? host_->IconCache().DefaultIconIndex() : IconIndex_;
            else
                image = 7;
            break;
        case ImageKind::Progress:
            if (LoadState_ == TLoadState::Started) {
                image = 0;
            } else if (Progress_ == 0) {
                return;
            } else if (Progress_ < 20) {
                image = 1;
            } else if (Progress_ < 40) {
                image = 2;
            } else if (Progress_ < 60) {
                image = 3;
            } else if (Progress_ < 80) {
                image = 4;
            } else if (Progress_ < 100) {
                image = 5;
            } else {
                image = 6;
            }
            break;
        case ImageKind::Locked:
            image = 9;
            break;
    }
    SetStripImage(image);
}

void TBrowserTab::MarkViewed(bool viewed) {
    Viewed_ = viewed;
    const int index = PageIndex();
    if (index >= 0) strip_->SetTag(index, viewed ? 0 : 1);
    if (Locked_) return;
    if ((IsActiveTab() || viewed) && !host_->ShowFavIcons())
        SetImageKind(ImageKind::None);
    else
        SetImageKind(ImageKind::Complete);
}

void TBrowserTab::SetLocked(bool locked) {
    Locked_ = locked;
    SetImageKind(locked ? ImageKind::Locked : ImageKind::None);
}

// --- Site icons ---

void TBrowserTab::LookForSiteIcon(const QString& pageUrl) {
    IconIndex_ = -1;
    // Pages without a host (blank, local files, data) have no site icon: the default applies.
    const QString iconUrl = core::FavIconUrlFor(pageUrl);
    if (iconUrl.isEmpty()) {
        LoadIcon(QString(), QString());
        return;
    }
    PageIconCache& cache = host_->IconCache();
    if (const std::optional<int> known = cache.IconIndex(iconUrl)) {
        IconIndex_ = *known;
        return;
    }
    QString file;
    if (core::LockCachedFile(iconUrl, &file)) {
        const bool exists = QFileInfo::exists(file);
        if (exists) LoadIcon(iconUrl, file);
        core::UnlockCachedFile(iconUrl);
        if (exists) return;
    }
    // Only the latest download of this tab counts.
    delete iconGetter_;
    iconGetter_ = new core::TGetter(this);
    iconGetter_->OnDone = [this](core::TGetter* getter, const QString& url,
                                 const QString& localFile) {
        if (getter != iconGetter_) return;
        iconGetter_ = nullptr;
        getter->deleteLater();
        LoadIcon(url, localFile);
    };
    // Cache first: an entry that arrived meanwhile (or one the network layer keeps) serves
    // without asking the server again.
    iconGetter_->Fetch(iconUrl, true, core::TThreadPriority::Normal);
}

void TBrowserTab::LoadIcon(const QString& iconUrl, const QString& file) {
    PageIconCache& cache = host_->IconCache();
    QIcon icon;
    const bool usable = !file.isEmpty() && QFileInfo::exists(file) &&
                        file.endsWith(QLatin1String(".ico")) && ReadIcon16(file, &icon);
    if (!usable) {
        // Remembered as iconless for the rest of the run: no second download.
        IconIndex_ = cache.DefaultIconIndex();
        if (!iconUrl.isEmpty()) cache.Add(iconUrl, IconIndex_);
        return;
    }
    const int index = host_->AddTabImage(icon);
    cache.Add(iconUrl, index);
    IconIndex_ = index;
}
