#include "blocking/url_blocker.h"
#include "platform/engine/url_blocking.h"

void InstallEngineUrlBlocker() {
    // Every kind of request is put to the list; the engine side decides how a block looks.
    platform::InstallUrlBlocker(
        [](const QString& address, platform::UrlRequestKind) { return BlockUrlRequest(address); });
}
