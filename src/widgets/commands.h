#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAction;
class QMenu;

// A window's commands by name: the actions and menus its bars and menus define, and what each
// runs. A binding is made once and reaches every action (or menu) of its name below the root,
// those there now and those the bars make when they are rebuilt (Rebind). What a binding runs
// runs in its receiver and ends with it.
class TCommands : public QObject {
    Q_OBJECT
public:
    explicit TCommands(QObject* root);

    // The first action or menu of the name below the root, or null.
    QAction* Action(const QString& name) const;
    QMenu* Menu(const QString& name) const;

    using Accept = std::function<bool(QAction* action)>;
    // Runs `run` in `receiver` whenever an action named `name` is triggered; `accept` may leave
    // some of the actions of that name out (for example those of a page's own context menu).
    void Bind(const char* name, QObject* receiver, std::function<void()> run, Accept accept = {});
    // As Bind, told which action was triggered.
    void BindAction(const char* name, QObject* receiver, std::function<void(QAction*)> run,
                    Accept accept = {});
    // Runs `popup` in `receiver` before each menu named `name` shows.
    void BindMenu(const char* name, QObject* receiver, std::function<void(QMenu*)> popup);

    // Names the bars define but may not show now (buttons a customised tool bar would make).
    void AddKnownNames(const QStringList& names) { known_ += names; }

    // Reaches the actions and menus made since the last time (the bars were rebuilt).
    void Rebind();
    // Names bound that no action or menu below the root carries: a misspelt name.
    QStringList UnknownNames() const;

signals:
    // Every binding has reached the rebuilt bars.
    void rebound();

private:
    struct Binding {
        QString name;
        QPointer<QObject> receiver;
        bool menu = false;
        Accept accept;
        std::function<void(QObject*)> run;
    };
    void Apply(int index);

    QObject* root_;
    std::vector<Binding> bindings_;
    QStringList known_;
};
