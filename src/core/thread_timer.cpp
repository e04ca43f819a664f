#include "core/thread_timer.h"

#include <QPointer>

namespace core {

TCVThreadTimer::TCVThreadTimer(QObject* owner) : QObject(owner) {
    wait_.setSingleShot(true);
    wait_.setTimerType(Qt::PreciseTimer);
    connect(&wait_, &QTimer::timeout, this, &TCVThreadTimer::Tick);
}

void TCVThreadTimer::SetEnabled(bool enabled) {
    if (enabled == running_) return;  // already running: the current wait goes on as it is
    running_ = enabled;
    if (enabled)
        StartWait();
    else
        wait_.stop();
}

void TCVThreadTimer::StartWait() {
    wait_.start(interval_ > 0 ? interval_ : 0);
}

void TCVThreadTimer::Tick() {
    if (!running_) return;
    if (OnTimer) {
        // The handler may disable, re-enable or even delete this timer.
        QPointer<TCVThreadTimer> self(this);
        Handler handler = OnTimer;
        handler(this);
        if (!self) return;
    }
    if (running_ && !wait_.isActive()) StartWait();
}

}  // namespace core
