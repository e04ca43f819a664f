#pragma once

// What one page has loaded: the address of every request the page made (the page itself, its
// frames, images, scripts, also from other sites), begun again at each new top-level page, and
// the sites whose cookies the zone rules refused for it. It also refuses the frame documents and
// scripts the zone rules keep out of the page (frame_zones.h). The engine's side only.

#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QWebEngineUrlRequestInterceptor>

#include "platform/engine/browser_engine.h"

namespace platform {

class PageRequestLog : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit PageRequestLog(QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Notes that a cookie of `origin` was refused for this page.
    void NoteCookieRefused(const QUrl& origin);
    // Every address in the order first requested, with whether its site's cookies were refused.
    QList<PrivacyRecord> Records() const;

private:
    mutable QMutex mutex_;
    QStringList addresses_;
    QSet<QString> seen_;
    QSet<QString> refusedSites_;
};

}  // namespace platform
