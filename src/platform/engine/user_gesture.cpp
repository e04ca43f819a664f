#include "platform/engine/user_gesture.h"

#include <QChildEvent>
#include <QEvent>
#include <QWidget>

namespace platform {

namespace {

// The engine's user activation lasts five seconds.
constexpr qint64 kGestureLifespanMs = 5000;

}  // namespace

UserGestureWatch::UserGestureWatch(QWidget* view) : QObject(view) {
    view->installEventFilter(this);
    for (QObject* child : view->children()) child->installEventFilter(this);
}

bool UserGestureWatch::recent() const {
    return lastGesture_.isValid() && lastGesture_.elapsed() < kGestureLifespanMs;
}

bool UserGestureWatch::recentIn(const QWidget* view) {
    const auto* watch =
        view ? view->findChild<UserGestureWatch*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return watch && watch->recent();
}

bool UserGestureWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ChildAdded:
            // The engine gives the view a new drawing widget when the page moves to another
            // renderer.
            if (watched == parent())
                static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            lastGesture_.start();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace platform
