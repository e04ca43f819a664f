#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace core {

// Scheduling priority a caller asks for. Our timers and delayed calls run on the user-interface
// thread, so it is kept for callers that read it back and has no other effect.
enum class TThreadPriority { Idle, Lowest, Lower, Normal, Higher, Highest, TimeCritical };

// A repeating timer whose ticks run on the user-interface thread. Each tick waits `Interval`
// milliseconds counted from the end of the previous tick's handler, so a change of `Interval`
// while running takes effect from the next wait; an interval of 0 or less ticks as fast as the
// event loop turns. One timer drives all ticks, so enabling twice, or disabling and enabling
// again during a wait, never doubles them; a disabled timer delivers no further tick.
class TCVThreadTimer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(TCVThreadTimer* sender)>;

    explicit TCVThreadTimer(QObject* owner = nullptr);

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds) { interval_ = milliseconds; }

    TThreadPriority ThreadPriority() const { return priority_; }
    void SetThreadPriority(TThreadPriority priority) { priority_ = priority; }

    bool Enabled() const { return running_; }
    void SetEnabled(bool enabled);

    // Called on every tick while enabled; may be empty and may be replaced at any time.
    Handler OnTimer;

private:
    void StartWait();
    void Tick();

    int interval_ = 0;
    TThreadPriority priority_ = TThreadPriority::Normal;
    bool running_ = false;
    QTimer wait_;
};

}  // namespace core
