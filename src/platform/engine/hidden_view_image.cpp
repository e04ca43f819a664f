#include "platform/engine/hidden_view_image.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QSGRendererInterface>
#include <QTimer>

#include "platform/system/heap.h"

namespace platform {

namespace {

// The widget that shows a page draws it, with the software scene graph, into an image of its own
// the size of the page (about 4 MB at 1280x1024) and keeps that image for as long as it lives,
// shown or not. A hidden view (a background tab, a minimised window) draws nothing, so the image
// is let go when the widget is hidden and made again, to be drawn whole, when it is shown. The
// page, its state and its forms are not touched. With OpenGL the widget keeps a framebuffer
// object instead, which is left alone.
class HiddenViewImageRelease : public QObject {
public:
    explicit HiddenViewImageRelease(QWidget* view) : QObject(view) {
        view->installEventFilter(this);
        for (QObject* child : view->children()) child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent()) {
            // The engine gives the view a new drawing widget when the page moves to another
            // renderer. It is not whole yet when it arrives: what it is shows at its events.
            if (event->type() == QEvent::ChildAdded)
                static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            return false;
        }
        auto* widget = qobject_cast<QQuickWidget*>(watched);
        if (!widget || !DrawsInSoftware(widget)) return false;
        switch (event->type()) {
            case QEvent::Hide:
                QMetaObject::invokeMethod(watched, "destroyFramebufferObject");
                watched->setProperty(kReleased, true);
                TrimHeapSoon();
                break;
            case QEvent::Resize:
                // A resize makes the image again by itself.
                if (!static_cast<QResizeEvent*>(event)->size().isEmpty())
                    watched->setProperty(kReleased, false);
                break;
            case QEvent::Show:
                if (watched->property(kReleased).toBool()) {
                    QMetaObject::invokeMethod(watched, "createFramebufferObject");
                    watched->setProperty(kReleased, false);
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    // Once a block that size has been freed, the allocator takes later ones from its heap, where
    // a freed image stays the program's until the heap is trimmed: trimmed shortly after, once
    // for several views hidden together.
    static void TrimHeapSoon() {
        static QPointer<QTimer> timer;
        if (!timer) {
            timer = new QTimer(QCoreApplication::instance());
            timer->setSingleShot(true);
            timer->setInterval(kTrimDelayMs);
            QObject::connect(timer, &QTimer::timeout, [] { ReturnFreeHeapMemory(); });
        }
        timer->start();
    }

    static bool DrawsInSoftware(QQuickWidget* widget) {
        const QSGRendererInterface* renderer = widget->quickWindow()->rendererInterface();
        return renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
    }

    static constexpr char kReleased[] = "brisklet.imageReleased";
    static constexpr int kTrimDelayMs = 1000;
};

}  // namespace

void ReleaseImageWhileHidden(QWidget* view) {
    new HiddenViewImageRelease(view);
}

}  // namespace platform
