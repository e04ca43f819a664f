#pragma once

// Request blocking on the engine: every http and https request of every page is offered to a
// filter first. A blocked image, media or other subresource is answered with the 1 x 1 clear-dot
// GIF (so the page keeps its layout); a blocked page, frame, script, style sheet, font or
// XMLHttpRequest is refused outright: a picture is no answer to those, and the engine will not
// take a page or frame from a scheme of the program's own.

#include <QString>
#include <QUrl>

#include <functional>

namespace platform {

// What a request fetches, as far as blocking cares.
enum class UrlRequestKind {
    MainFrame,
    SubFrame,
    Image,
    Stylesheet,
    Script,
    Font,
    Media,
    Xhr,
    Other,
};

// Answers true when the request is to be blocked. `address` is the request's address as it goes
// on the wire, percent-encoded ("%20" kept). Called on the engine's request thread, so it must
// be safe to call there.
using UrlRequestFilter = std::function<bool(const QString& address, UrlRequestKind kind)>;

// Registers the scheme that serves the clear dot. Must run before the application object is
// created (the engine reads its schemes once).
void RegisterBlockerScheme();

// Installs the filter on the profile every page shares (an empty filter blocks nothing). The
// profile's interceptor stays either way: while working offline it refuses every http and https
// request, whatever the filter says. The application object must exist.
void InstallUrlBlocker(UrlRequestFilter filter);

// The address blocked images are sent to.
QUrl BlockedImageUrl();

// True when blocked requests of this kind are answered with the clear dot rather than refused.
bool AnswersWithClearDot(UrlRequestKind kind);

}  // namespace platform
