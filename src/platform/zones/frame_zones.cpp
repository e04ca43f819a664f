/*
 * Decides which frame documents and scripts stay out of a page, from the zones of the address
 * fetched, of the frame asking and of the page. One rule function serves both the engine's
 * requests, sorted by KindOf, and the frame navigations caught by AttachFrameZones. Both routes
 * use the table last read and so do not touch the registry store.
 */
#include "platform/zones/frame_zones.h"

#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>

#include "platform/zones/zone_manager.h"

namespace platform {

namespace {

// A preload counts as the document it prepares. Kinds that fall to the default, such as images,
// are not refused by the zone rules.
FrameRequestKind KindOf(QWebEngineUrlRequestInfo::ResourceType type) {
    using R = QWebEngineUrlRequestInfo;
    switch (type) {
        case R::ResourceTypeMainFrame:
        case R::ResourceTypeNavigationPreloadMainFrame:
            return FrameRequestKind::TopDocument;
        case R::ResourceTypeSubFrame:
        case R::ResourceTypeNavigationPreloadSubFrame:
            return FrameRequestKind::FrameDocument;
        case R::ResourceTypeScript:
        case R::ResourceTypeWorker:
        case R::ResourceTypeSharedWorker:
        case R::ResourceTypeServiceWorker:
            return FrameRequestKind::Script;
        default:
            return FrameRequestKind::Other;
    }
}

bool RunsScripts(const ZoneTable& table, const QUrl& url) {
    return table.Allows(table.ZoneOf(url), kActionRunScripts);
}

}  // namespace

bool ZoneRefusesRequest(const ZoneTable& table, FrameRequestKind kind, const QUrl& url,
                        const QUrl& initiator, const QUrl& topLevel) {
    switch (kind) {
        case FrameRequestKind::FrameDocument:
            // Where the page runs no script, the frame runs none either.
            return table.ZoneOf(url) == kZoneRestricted && RunsScripts(table, topLevel);
        case FrameRequestKind::Script:
            // Unlike a frame document, a script from a Restricted site is refused whatever the
            // page's own rules say.
            if (table.ZoneOf(url) == kZoneRestricted) return true;
            // An initiator without a scheme, such as "null", has no zone and is not held against
            // the script.
            return !initiator.isEmpty() && table.ZoneOf(initiator) != kZoneUnknown &&
                   !RunsScripts(table, initiator);
        default:
            return false;
    }
}

bool ZoneRefusesRequest(const QWebEngineUrlRequestInfo& info) {
    const FrameRequestKind kind = KindOf(info.resourceType());
    if (kind != FrameRequestKind::FrameDocument && kind != FrameRequestKind::Script) return false;
    const auto table = ZoneManager::instance().LastTable();
    return ZoneRefusesRequest(*table, kind, info.requestUrl(), info.initiator(),
                              info.firstPartyUrl());
}

void AttachFrameZones(QWebEnginePage* page) {
    QObject::connect(page, &QWebEnginePage::navigationRequested, page,
                     [page](QWebEngineNavigationRequest& request) {
                         // The top-level navigation is left to ApplyZoneRules. The initiator
                         // passed below is empty because the rule for frame documents does not
                         // look at it.
                         if (request.isMainFrame()) return;
                         const auto table = ZoneManager::instance().LastTable();
                         if (ZoneRefusesRequest(*table, FrameRequestKind::FrameDocument,
                                                request.url(), QUrl(), page->url()))
                             request.reject();
                     });
}

}  // namespace platform
