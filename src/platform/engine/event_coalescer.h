#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <utility>

namespace platform {

// Passes a burst of page-driven updates (title, status text, progress) on to the program as a
// few: an update after a quiet spell is delivered at once, then at most one per interval, always
// the latest, and the last of a burst always arrives. A page that sets its title thousands of
// times a second costs the program one stored value per update and a few deliveries a second;
// nothing is queued per update.
//
// The owner keeps the latest value (see LatestValue) and delivers it from the callback. Delivery
// runs inside post() or flush(), or from a timer; the callback may destroy the coalescer.
class EventCoalescer {
public:
    static constexpr int kDefaultIntervalMs = 100;

    explicit EventCoalescer(std::function<void()> deliver, int intervalMs = kDefaultIntervalMs);
    EventCoalescer(const EventCoalescer&) = delete;
    EventCoalescer& operator=(const EventCoalescer&) = delete;

    // An update has arrived.
    void post();
    // Delivers a waiting update now: something that must come after it is about to be told.
    void flush();
    // Forgets a waiting update.
    void cancel();
    bool pending() const { return pending_; }

private:
    void deliver();

    std::function<void()> deliver_;
    int intervalMs_;
    QTimer timer_;
    QElapsedTimer sinceDelivery_;
    bool pending_ = false;
};

// The latest value of one kind of update, passed on through an EventCoalescer.
template <typename T>
class LatestValue {
public:
    explicit LatestValue(std::function<void(const T&)> deliver,
                         int intervalMs = EventCoalescer::kDefaultIntervalMs)
        : deliver_(std::move(deliver)),
          coalescer_(
              [this] {
                  const std::function<void(const T&)> call = deliver_;
                  call(T(value_));
              },
              intervalMs) {}

    void post(T value) {
        value_ = std::move(value);
        coalescer_.post();
    }
    void flush() { coalescer_.flush(); }
    void cancel() { coalescer_.cancel(); }
    bool pending() const { return coalescer_.pending(); }

private:
    std::function<void(const T&)> deliver_;
    T value_{};
    EventCoalescer coalescer_;
};

}  // namespace platform
