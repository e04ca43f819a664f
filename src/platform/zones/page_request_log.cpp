#include "platform/zones/page_request_log.h"

#include <QMutexLocker>

#include "platform/zones/frame_zones.h"

namespace platform {

namespace {

// "scheme://host:port" of an address, so a refusal counts for every address of its site.
QString SiteOf(const QUrl& url) {
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(-1));
}

}  // namespace

PageRequestLog::PageRequestLog(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

void PageRequestLog::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // A frame's document or script the zone rules keep out of the page is never loaded.
    if (ZoneRefusesRequest(info)) {
        info.block(true);
        return;
    }
    const QString address = info.requestUrl().toString(QUrl::FullyEncoded);
    QMutexLocker lock(&mutex_);
    // A new top-level page begins a new record.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        addresses_.clear();
        seen_.clear();
        refusedSites_.clear();
    }
    if (seen_.contains(address)) return;
    seen_.insert(address);
    addresses_.append(address);
}

void PageRequestLog::NoteCookieRefused(const QUrl& origin) {
    QMutexLocker lock(&mutex_);
    refusedSites_.insert(SiteOf(origin));
}

QList<PrivacyRecord> PageRequestLog::Records() const {
    QMutexLocker lock(&mutex_);
    QList<PrivacyRecord> records;
    for (const QString& address : addresses_)
        records.append({address, refusedSites_.contains(SiteOf(QUrl(address)))});
    return records;
}

}  // namespace platform
