#include "platform/engine/engine_process.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <unistd.h>

#include "platform/engine/script_dialog_channel.h"

namespace platform {

void PrepareEngineProcess() {
    // The engine's sandbox cannot start as root.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QList<QByteArray> given = flags.split(' ');
    for (const QByteArray& flag : {QByteArrayLiteral("--site-per-process")}) {
        if (given.contains(flag)) continue;
        if (!flags.isEmpty()) flags += ' ';
        flags += flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // Page dialogs ask over a scheme of the program's own, known before the application exists.
    RegisterScriptDialogScheme();
    // With the engine's GPU use switched off its pages are composited in software, and the
    // widgets that show them draw best in software too: drawing with OpenGL, each keeps a
    // framebuffer the size of the page for every tab ever shown (about 8 MB of the program's
    // own heap a tab where OpenGL itself runs in software, as on a virtual display).
    if (given.contains(QByteArrayLiteral("--disable-gpu")) &&
        !qEnvironmentVariableIsSet("QT_QUICK_BACKEND") &&
        !qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

}  // namespace platform
