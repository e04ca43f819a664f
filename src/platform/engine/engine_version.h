#pragma once

#include <QString>

namespace platform {

// The version of the browser engine the program runs on (the Chromium version inside
// QtWebEngine), as the About box names it.
QString EngineVersion();

}  // namespace platform
