#include "platform/engine/event_coalescer.h"

#include <algorithm>

namespace platform {

EventCoalescer::EventCoalescer(std::function<void()> deliver, int intervalMs)
    : deliver_(std::move(deliver)), intervalMs_(std::max(intervalMs, 0)) {
    timer_.setSingleShot(true);
    timer_.callOnTimeout([this] { this->deliver(); });
}

void EventCoalescer::post() {
    if (pending_) return;  // the timer is running: this value goes with it
    const qint64 since = sinceDelivery_.isValid() ? sinceDelivery_.elapsed() : intervalMs_;
    pending_ = true;
    if (since >= intervalMs_) {
        deliver();
        return;
    }
    timer_.start(static_cast<int>(intervalMs_ - since));
}

void EventCoalescer::flush() {
    if (pending_) deliver();
}

void EventCoalescer::cancel() {
    pending_ = false;
    timer_.stop();
}

void EventCoalescer::deliver() {
    pending_ = false;
    timer_.stop();
    sinceDelivery_.start();
    // The callback may destroy this object: it runs from a copy, and nothing here is touched
    // after it.
    const std::function<void()> call = deliver_;
    call();
}

}  // namespace platform
