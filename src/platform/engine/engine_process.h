#pragma once

namespace platform {

// Engine switches that must be in place before the application object exists. Every site has
// renderer processes of its own, so a page of another site that hangs (or is hostile) never
// stalls the DMS. Pages of one site are not forced into one process either: a page that hangs
// would take every later page of its site with it, the DMS's too, until the program ends.
// As root, the engine runs without its sandbox, which cannot start then.
// Switches the user set in QTWEBENGINE_CHROMIUM_FLAGS are kept.
// When they switch the GPU off ("--disable-gpu"), pages are also shown in software
// (QT_QUICK_BACKEND=software, unless a backend was chosen).
void PrepareEngineProcess();

}  // namespace platform
