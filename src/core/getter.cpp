#include "core/getter.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "core/url_cache.h"

namespace core {

namespace {

// A stalled server must not keep a fetch (and its caller's wait for an icon) open for ever.
constexpr int kTransferTimeoutMs = 30000;

QNetworkRequest::Priority RequestPriority(TThreadPriority priority) {
    switch (priority) {
        case TThreadPriority::Idle:
        case TThreadPriority::Lowest:
        case TThreadPriority::Lower:
            return QNetworkRequest::LowPriority;
        case TThreadPriority::Normal:
            return QNetworkRequest::NormalPriority;
        case TThreadPriority::Higher:
        case TThreadPriority::Highest:
        case TThreadPriority::TimeCritical:
            return QNetworkRequest::HighPriority;
    }
    return QNetworkRequest::NormalPriority;
}

}  // namespace

TGetter::TGetter(QObject* parent) : QObject(parent) {}

void TGetter::Fetch(const QString& url, bool lookInCacheFirst, TThreadPriority priority) {
    url_ = url;
    const QString requested = url;  // the handler gets its own copy, whatever URL() holds then

    if (lookInCacheFirst) {
        const QString cached = GetCachedFileName(requested);
        if (!cached.isEmpty() && QFileInfo::exists(cached)) {
            QTimer::singleShot(0, this, [this, requested, cached] { Report(requested, cached); });
            return;
        }
    }

    const QUrl target(requested);
    if (!target.isValid() || target.isRelative()) {
        QTimer::singleShot(0, this, [this, requested] { Report(requested, QString()); });
        return;
    }

    QNetworkRequest request(target);
    request.setAttribute(
        QNetworkRequest::CacheLoadControlAttribute,
        lookInCacheFirst ? QNetworkRequest::PreferCache : QNetworkRequest::PreferNetwork);
    request.setPriority(RequestPriority(priority));
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = UrlCache::Network()->get(request);
    // Owned by the getter, so destroying the getter aborts the transfer.
    reply->setParent(this);
    connect(reply, &QNetworkReply::finished, this, [this, reply, requested] {
        reply->deleteLater();
        QString localFile;
        if (reply->error() == QNetworkReply::NoError)
            localFile = UrlCache::StoreLocalFile(reply->url(), reply->readAll());
        Report(requested, localFile);
    });
}

void TGetter::Report(const QString& url, const QString& localFile) {
    if (!OnDone) return;
    DoneHandler handler = OnDone;  // the handler may replace OnDone or delete the getter
    handler(this, url, localFile);
}

}  // namespace core
