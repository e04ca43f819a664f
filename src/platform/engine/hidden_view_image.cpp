#include "platform/engine/hidden_view_image.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QResizeEvent>
#include <QSGRendererInterface>
#include <QTimer>

#include <atomic>

#include "platform/system/heap.h"

namespace platform {

namespace {

std::atomic<bool> shrinkHiddenViews{true};

// The engine's item is of a class its library keeps to itself: no type information for it is
// visible here, which the undefined-behaviour sanitizer's type check takes for an object of the
// wrong type. The functions that touch the item leave that check out.
#if defined(__clang__) || defined(__GNUC__)
#define ENGINE_ITEM_ACCESS __attribute__((no_sanitize("vptr")))
#else
#define ENGINE_ITEM_ACCESS
#endif

// A shown page view holds three pictures the size of the page, and keeps them, shown or not:
// - the image the widget that shows the page draws into with the software scene graph (about
//   4 MB at 1280x1024); it is let go when the widget is hidden and made again when it is shown.
//   With OpenGL the widget keeps a framebuffer object instead, which is left alone;
// - the engine's drawing surface for the page, and the engine item's copy of its last frame.
//   Both are only made again when the engine item's size changes: while the view is hidden the
//   item is made one pixel high (the page's full width, so that its lines keep their layout and
//   its scroll position), the widget is drawn once so that the item lets the old copy go, and
//   the item gets the view's size back before the page hears that it is shown. While hidden the
//   page sees a viewport one pixel high, and one resize when it is shown again.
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
                Shrink(widget);
                QMetaObject::invokeMethod(watched, "destroyFramebufferObject");
                watched->setProperty(kReleased, true);
                TrimHeapSoon();
                break;
            case QEvent::Resize:
                // A resize makes the image again by itself.
                if (!static_cast<QResizeEvent*>(event)->size().isEmpty())
                    watched->setProperty(kReleased, false);
                break;
            case QEvent::FocusIn:
                // The keyboard goes to the page as soon as the view has it again.
                if (widget->property(kRestored).toBool()) {
                    widget->setProperty(kRestored, false);
                    GiveItemFocus(widget);
                }
                break;
            case QEvent::Show:
                // Before the widget passes the show on to the page.
                Restore(widget);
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
    // The engine's item inside the widget: the first child of its root item. Anything else (a
    // later Qt built otherwise) is left alone.
    ENGINE_ITEM_ACCESS static QQuickItem* EngineItem(QQuickWidget* widget) {
        QQuickItem* root = widget->rootObject();
        if (!root) root = widget->quickWindow() ? widget->quickWindow()->contentItem() : nullptr;
        if (!root) return nullptr;
        const QList<QQuickItem*> items = root->childItems();
        if (items.isEmpty()) return nullptr;
        QQuickItem* item = items.first();
        const QByteArray kind = item->metaObject()->className();
        return kind.contains("RenderWidgetHostViewQtDelegate") ? item : nullptr;
    }

    ENGINE_ITEM_ACCESS static void Shrink(QQuickWidget* widget) {
        if (!shrinkHiddenViews.load()) return;
        QQuickItem* item = EngineItem(widget);
        if (!item || item->width() < 1 || item->height() <= 1) return;
        widget->setProperty(kShrunk, true);
        widget->setProperty(kHadFocus, item->hasActiveFocus());
        item->setSize(QSizeF(item->width(), 1));
        // The engine draws its one-pixel frame meanwhile; one draw of the hidden widget lets
        // the item's copy of the old frame go.
        QTimer::singleShot(kRedrawDelayMs, widget, [guard = QPointer<QQuickWidget>(widget)] {
            if (!guard || guard->isVisible() || !guard->property(kShrunk).toBool()) return;
            (void)guard->grabFramebuffer();
            QMetaObject::invokeMethod(guard.data(), "destroyFramebufferObject");
            TrimHeapSoon();
        });
    }

    ENGINE_ITEM_ACCESS static void GiveItemFocus(QQuickWidget* widget) {
        if (QQuickItem* item = EngineItem(widget); item && !item->hasActiveFocus())
            item->forceActiveFocus();
    }

    ENGINE_ITEM_ACCESS static void Restore(QQuickWidget* widget) {
        if (!widget->property(kShrunk).toBool()) return;
        widget->setProperty(kShrunk, false);
        QQuickItem* item = EngineItem(widget);
        if (!item) return;
        const QSize size = widget->size();
        item->setSize(QSizeF(size.width(), size.height()));
        if (widget->property(kHadFocus).toBool() || widget->hasFocus())
            item->forceActiveFocus();
        else
            widget->setProperty(kRestored, true);
    }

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
    static constexpr char kShrunk[] = "brisklet.engineItemShrunk";
    static constexpr char kHadFocus[] = "brisklet.engineItemHadFocus";
    static constexpr char kRestored[] = "brisklet.engineItemRestored";
    static constexpr int kRedrawDelayMs = 500;
    static constexpr int kTrimDelayMs = 1000;
};

}  // namespace

void ReleaseImageWhileHidden(QWidget* view) {
    new HiddenViewImageRelease(view);
}

void SetShrinkHiddenViews(bool on) {
    shrinkHiddenViews.store(on);
}

bool ShrinkHiddenViews() {
    return shrinkHiddenViews.load();
}

}  // namespace platform
