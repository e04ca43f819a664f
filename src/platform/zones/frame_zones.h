#pragma once

// The zone rules for the frames inside a page. The engine switches scripts and plugins for a
// whole page, by the zone of its top-level address; a frame of another site keeps its own zone
// only as far as the program can reach into the page from outside: by the requests the page
// makes and the navigations of its frames.
//
// - A frame inside a page whose scripts run gets no document from a Restricted site: the
//   frame's navigation there is refused, however it is reached (link, redirect, a blob: address
//   the site made), and so is the request for the document; the frame stays empty.
// - A script is refused when it comes from a Restricted site, and when the frame that asks for
//   it is of a zone whose rules refuse scripts.
//
// What this cannot do: the engine runs or stops scripts for a whole page, never for one frame.
// A frame of a zone that refuses scripts but is not Restricted (an Internet frame, with the
// Internet zone's scripting disabled, inside a Local intranet page) is shown, and the scripts
// written into its document run and reach its storage; only its script files are refused.
// Inside a page that runs no script, a Restricted frame is shown, as it runs none either.

#include <QUrl>

class QWebEnginePage;
class QWebEngineUrlRequestInfo;

namespace platform {

class ZoneTable;

// What a page's request fetches, as far as the zones care.
enum class FrameRequestKind {
    TopDocument,    // the page's own document
    FrameDocument,  // the document of a frame inside the page
    Script,         // a script, also a worker's
    Other,
};

// True when the zone rules refuse the request: `url` is what it fetches, `initiator` the origin
// of the frame that asks for it (empty when none), `topLevel` the address of the page.
bool ZoneRefusesRequest(const ZoneTable& table, FrameRequestKind kind, const QUrl& url,
                        const QUrl& initiator, const QUrl& topLevel);

// The same for a request of the engine, by the table last read. Any thread.
bool ZoneRefusesRequest(const QWebEngineUrlRequestInfo& info);

// Refuses the navigations of the page's frames (not the top-level one) that the zone rules keep
// out of the page.
void AttachFrameZones(QWebEnginePage* page);

}  // namespace platform
