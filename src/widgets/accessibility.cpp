#include "widgets/accessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QWindow>

namespace accessibility {

namespace {

constexpr const char* kRoleProperty = "_brisklet_accessible_role";

// The application as the toolkit shows it, and after its windows the popups that are open and
// whose parent is the application.
class ApplicationInterface : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAccessibleInterface*> list = Children();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return static_cast<int>(Children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    QList<QAccessibleInterface*> Children() const {
        QList<QAccessibleInterface*> list;
        const int windows = QAccessibleApplication::childCount();
        for (int i = 0; i < windows; ++i) {
            if (QAccessibleInterface* window = QAccessibleApplication::child(i))
                list.append(window);
        }
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() != Qt::Popup || !window->isVisible()) continue;
            QAccessibleInterface* root = window->accessibleRoot();
            // A submenu belongs to the item that opens it, not to the application.
            if (!root || list.contains(root) || root->parent() != this) continue;
            list.append(root);
        }
        return list;
    }
};

// The widgets given a role of their own. The factory is asked for every object a screen reader
// meets, the page engine's own items among them, whose class the engine's library keeps to
// itself: an object is looked at only once it is known to be one of these widgets.
QSet<const QObject*>& RoleWidgets() {
    static QSet<const QObject*> widgets;
    return widgets;
}

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (object == qApp && className == QLatin1String(qApp->metaObject()->className()))
        return new ApplicationInterface;
    if (!RoleWidgets().contains(object)) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className != QLatin1String(widget->metaObject()->className())) return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
}

// Tells a screen reader that the application's list of children changed when a popup opens
// or closes, so that a list it keeps is read again.
class PopupWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && widget->windowType() == Qt::Popup &&
                QAccessible::isActive()) {
                QAccessibleInterface* root = QAccessible::queryAccessibleInterface(widget);
                if (root && root->parent() == QAccessible::queryAccessibleInterface(qApp)) {
                    QAccessibleEvent changed(widget, type == QEvent::Show
                                                         ? QAccessible::ObjectCreated
                                                         : QAccessible::ObjectDestroyed);
                    QAccessible::updateAccessibility(&changed);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void InstallFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

void InstallApplicationAccessibility() {
    static QPointer<PopupWatcher> watcher;
    if (!qApp || watcher) return;
    InstallFactory();
    // An interface the toolkit made for the application before now is replaced by ours.
    if (QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(qApp);
        existing && !dynamic_cast<ApplicationInterface*>(existing)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
    }
    watcher = new PopupWatcher(qApp);
    qApp->installEventFilter(watcher);
}

QString NameFromCaption(const QString& caption) {
    QString name;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && i + 1 < caption.size()) ++i;  // "&&" is one ampersand
        name.append(caption.at(i));
    }
    name = name.trimmed();
    if (name.endsWith(u':')) name.chop(1);
    return name.trimmed();
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    InstallFactory();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    if (!RoleWidgets().contains(widget)) {
        RoleWidgets().insert(widget);
        QObject::connect(widget, &QObject::destroyed, [widget] { RoleWidgets().remove(widget); });
    }
}

}  // namespace accessibility
