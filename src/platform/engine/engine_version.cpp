/*
 * Passes on the Chromium version string that QtWebEngine reports at run time.
 */
#include "platform/engine/engine_version.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

namespace platform {

QString EngineVersion() {
    return QString::fromLatin1(qWebEngineChromiumVersion());
}

}  // namespace platform
