#pragma once

namespace platform {

// Engine switches that must be in place before the application object exists. Pages of one
// site share a renderer process, so many DMS tabs cost about what one does; switches the user
// set in QTWEBENGINE_CHROMIUM_FLAGS are kept. When they switch the GPU off ("--disable-gpu"),
// pages are also shown in software (QT_QUICK_BACKEND=software, unless a backend was chosen).
void PrepareEngineProcess();

}  // namespace platform
