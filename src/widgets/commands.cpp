/*
 * Ties code to actions and menus by object name and keeps the ties when those objects are
 * recreated. Each bind call appends a Binding and applies it at once to the matching objects below
 * the root; Rebind walks the same list again once new objects exist. Marks stored on an action or
 * menu tell which bindings it already carries, so repeated passes connect it once per binding.
 */
#include "widgets/commands.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace {

// The bindings that have reached an action or menu, kept on it: an action rebuilt by the bars
// is new and gets them again; one that stayed keeps them once.
constexpr char kBoundProperty[] = "brisklet.commandBindings";

// The mark joins the registry's address in hex with the binding's index, as in "5a10:3" for
// binding 3 of a registry at 0x5a10, so two registries can bind the same object. Indexes must stay
// stable: bindings are appended, never removed or reordered.
bool MarkBound(QObject* sender, const QObject* registry, int index) {
    const QString mark = QString::number(reinterpret_cast<quintptr>(registry), 16) +
                         QLatin1Char(':') + QString::number(index);
    QStringList marks = sender->property(kBoundProperty).toStringList();
    if (marks.contains(mark)) return false;
    marks << mark;
    sender->setProperty(kBoundProperty, marks);
    return true;
}

}  // namespace

TCommands::TCommands(QObject* root) : QObject(root), root_(root) {}

QAction* TCommands::Action(const QString& name) const {
    return root_->findChild<QAction*>(name);
}

QMenu* TCommands::Menu(const QString& name) const {
    return root_->findChild<QMenu*>(name);
}

void TCommands::Bind(const char* name, QObject* receiver, std::function<void()> run,
                     Accept accept) {
    BindAction(
        name, receiver, [run = std::move(run)](QAction*) { run(); }, std::move(accept));
}

void TCommands::BindAction(const char* name, QObject* receiver, std::function<void(QAction*)> run,
                           Accept accept) {
    Binding binding;
    binding.name = QString::fromLatin1(name);
    binding.receiver = receiver;
    binding.accept = std::move(accept);
    binding.run = [run = std::move(run)](QObject* sender) { run(static_cast<QAction*>(sender)); };
    bindings_.push_back(std::move(binding));
    Apply(int(bindings_.size()) - 1);
}

void TCommands::BindMenu(const char* name, QObject* receiver, std::function<void(QMenu*)> popup) {
    Binding binding;
    binding.name = QString::fromLatin1(name);
    binding.receiver = receiver;
    binding.menu = true;
    binding.run = [popup = std::move(popup)](QObject* sender) {
        popup(static_cast<QMenu*>(sender));
    };
    bindings_.push_back(std::move(binding));
    Apply(int(bindings_.size()) - 1);
}

void TCommands::Apply(int index) {
    const Binding& binding = bindings_[size_t(index)];
    QObject* receiver = binding.receiver.data();
    // A binding whose receiver is gone stays in the list, which keeps the later indexes unchanged.
    if (!receiver) return;
    // Copied for the lambdas below, because the vector may move its bindings when it grows.
    const auto run = binding.run;
    if (binding.menu) {
        for (QMenu* menu : root_->findChildren<QMenu*>(binding.name)) {
            if (!MarkBound(menu, this, index)) continue;
            connect(menu, &QMenu::aboutToShow, receiver, [run, menu] { run(menu); });
        }
        return;
    }
    for (QAction* action : root_->findChildren<QAction*>(binding.name)) {
        // Asked before marking, so a refused action stays unmarked and is asked again at the next
        // Rebind.
        if (binding.accept && !binding.accept(action)) continue;
        if (!MarkBound(action, this, index)) continue;
        connect(action, &QAction::triggered, receiver, [run, action] { run(action); });
    }
}

void TCommands::Rebind() {
    for (int i = 0; i < int(bindings_.size()); ++i) Apply(i);
    emit rebound();
}

QStringList TCommands::UnknownNames() const {
    QStringList unknown;
    for (const Binding& binding : bindings_) {
        // An action counts even if the binding's accept refuses it, since Action looks at the name
        // alone.
        const bool known =
            known_.contains(binding.name) ||
            (binding.menu ? Menu(binding.name) != nullptr : Action(binding.name) != nullptr);
        if (!known && !unknown.contains(binding.name)) unknown << binding.name;
    }
    return unknown;
}
