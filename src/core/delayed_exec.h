#pragma once

#include <QObject>

#include <functional>

#include "core/thread_timer.h"

namespace core {

// Runs a call once on the user-interface thread after a delay, without the caller keeping
// anything. The call belongs to a context object: when that object is destroyed first, the
// call is dropped, so a delayed call can never reach a freed window.
class TCVDelayedExec {
public:
    using Method = std::function<void()>;

    // After `delayMs` milliseconds (on the next turn of the event loop when 0 or less), runs
    // `method` unless `context` has been destroyed by then (no context: the application is the
    // context). Nothing happens for an empty method. The priority is informational (see
    // TThreadPriority).
    static void Start(int delayMs, TThreadPriority priority, QObject* context, Method method);
    static void Start(int delayMs, QObject* context, Method method) {
        Start(delayMs, TThreadPriority::Normal, context, std::move(method));
    }

    // A member function of the context object itself.
    template <typename T>
    static void Start(int delayMs, TThreadPriority priority, T* object, void (T::*member)()) {
        Start(delayMs, priority, object, [object, member] { (object->*member)(); });
    }
    template <typename T>
    static void Start(int delayMs, T* object, void (T::*member)()) {
        Start(delayMs, TThreadPriority::Normal, object, member);
    }

    TCVDelayedExec() = delete;
};

}  // namespace core
