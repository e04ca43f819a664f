#include "platform/engine/engine_process.h"

#include <QByteArray>
#include <QList>

namespace platform {

void PrepareEngineProcess() {
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QList<QByteArray> given = flags.split(' ');
    for (const QByteArray& flag : {QByteArrayLiteral("--site-per-process")}) {
        if (given.contains(flag)) continue;
        if (!flags.isEmpty()) flags += ' ';
        flags += flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace platform
