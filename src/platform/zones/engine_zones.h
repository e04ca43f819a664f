#pragma once

// The zone rules on the engine: each top-level page runs scripts and plugins as the rules of its
// zone say, and a cookie filter on the shared cookie store keeps the cookies the rules refuse.
// The engine cannot ask the user, so a rule set to "Prompt" refuses. The engine's side only.

#include <QUrl>

#include <functional>

class QWebEnginePage;
class QWebEngineProfile;

namespace platform {

// Installs the cookie filter and the cookie mirror on the profile's cookie store.
void AttachZoneProfile(QWebEngineProfile* profile);

// Hears the refusals of cookies for the page: `refused` runs (user-interface thread) with the
// address of the site whose cookie was refused while the page was the top-level document, or
// the one its top-level navigation goes to. The navigations of the page's frames are held to
// their own zones (frame_zones.h). The
// navigations of the page's frames are held to their own zones (frame_zones.h).
void AttachZonePage(QWebEnginePage* page, std::function<void(const QUrl& origin)> refused);

// Sets the page's scripts and plugins for a top-level navigation to `url`; the program's own
// content (`ownContent`) is of this computer.
void ApplyZoneRules(QWebEnginePage* page, const QUrl& url, bool ownContent);

}  // namespace platform
