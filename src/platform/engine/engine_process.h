#pragma once

namespace platform {

// Engine switches that must be in place before the application object exists. Pages of one
// site share a renderer process, so many DMS tabs cost about what one does; switches the user
// set in QTWEBENGINE_CHROMIUM_FLAGS are kept.
void PrepareEngineProcess();

}  // namespace platform
