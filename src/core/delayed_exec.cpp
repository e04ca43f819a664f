/*
 * Binds the call to a single-shot timer whose context object decides the thread and whether it
 * still runs.
 */
#include "core/delayed_exec.h"

#include <QCoreApplication>
#include <QTimer>

namespace core {

void TCVDelayedExec::Start(int delayMs, TThreadPriority, QObject* context, Method method) {
    if (!method) return;
    if (!context) context = QCoreApplication::instance();
    QTimer::singleShot(delayMs > 0 ? delayMs : 0, Qt::PreciseTimer, context, std::move(method));
}

}  // namespace core
