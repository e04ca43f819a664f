#include "core/string_loader.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidget>

#include "core/ini_document.h"

// The built-in language file lives in a static library, whose resources must be registered by
// name from the global namespace before the first read.
static void initLanguageResource() {
    Q_INIT_RESOURCE(lang);
}

namespace {

const QString kGlobalSection = QStringLiteral("GLOBAL");
const QString kBuiltInFile = QStringLiteral(":/lang/cveng.ini");
const char* const kLocalizedProperty = "localized";

TStringLoader* g_loader = nullptr;

bool isPlaceholder(const QString& text) {
    return text.startsWith(QLatin1String("__")) || text.startsWith(QLatin1String("~~"));
}

// A menu item (owned by a menu or menu bar, or standing for a submenu) is left to LocalizeMenu.
bool isMenuItem(const QAction* action) {
    return action->menu() != nullptr || qobject_cast<QMenu*>(action->parent()) != nullptr ||
           qobject_cast<QMenuBar*>(action->parent()) != nullptr;
}

}  // namespace

TStringLoader::TStringLoader(const QString& languageFile)
    : ini_(std::make_unique<core::IniDocument>()), languageFile_(languageFile) {
    initLanguageResource();
    // Whatever file the user chose, the texts come from the built-in English file.
    *ini_ = core::IniDocument::fromFile(kBuiltInFile);
}

TStringLoader::~TStringLoader() {
    if (g_loader == this) g_loader = nullptr;
}

QString TStringLoader::GetText(const QString& section, const QString& key) const {
    if (ini_->hasKey(section, key)) return ini_->value(section, key);
    return QStringLiteral("UNDEFINED: ") + section + QStringLiteral(" > ") + key;
}

QString TStringLoader::GetGlobalText(const QString& key) const {
    return GetText(kGlobalSection, key);
}

QString TStringLoader::ReadText(const QString& section, const QString& key,
                                const QString& defaultText) const {
    return ini_->value(section, key, defaultText);
}

QString TStringLoader::LocalizeString(const QString& text) const {
    if (!isPlaceholder(text)) return text;
    const QString section = text.startsWith(u'~') ? kGlobalSection : section_;
    const QString value = ReadText(section, text.mid(2), QString());
    return value.isEmpty() ? text : value;
}

namespace {

// Patches the tool tip and status tip of a widget or action. A placeholder hint found in either
// one is split: the tool tip gets the short part; the status tip gets the long part, and also
// takes the long part of the tool tip's hint while it is empty or names the same key.
template <typename T>
void localizeHints(const TStringLoader& loader, T* target, const QString& toolTip) {
    const QString statusTip = target->statusTip();
    if (isPlaceholder(toolTip)) {
        const QString hint = loader.LocalizeString(toolTip);
        if (hint != toolTip) {
            target->setToolTip(ShortHint(hint));
            if (statusTip.isEmpty() || statusTip == toolTip) {
                target->setStatusTip(LongHint(hint));
                return;
            }
        }
    }
    if (isPlaceholder(statusTip)) {
        const QString hint = loader.LocalizeString(statusTip);
        if (hint != statusTip) target->setStatusTip(LongHint(hint));
    }
}

void localizeAction(const TStringLoader& loader, QAction* action) {
    // Without a tool tip of its own an action shows its text; only a tool tip set apart from
    // the text is looked up here, and the text's own follows the localised text.
    const QString text = action->text();
    const QString toolTip = action->toolTip();
    const bool ownToolTip = toolTip != text;
    const QString localizedText = loader.LocalizeString(text);
    if (localizedText != text) action->setText(localizedText);
    localizeHints(loader, action, ownToolTip ? toolTip : QString());
    const QString whatsThis = action->whatsThis();
    if (isPlaceholder(whatsThis)) action->setWhatsThis(loader.LocalizeString(whatsThis));
}

void localizeTreeItem(const TStringLoader& loader, QTreeWidgetItem* item) {
    for (int column = 0; column < item->columnCount(); ++column) {
        const QString text = item->text(column);
        if (isPlaceholder(text)) item->setText(column, loader.LocalizeString(text));
        const QString tip = item->toolTip(column);
        if (isPlaceholder(tip)) item->setToolTip(column, ShortHint(loader.LocalizeString(tip)));
    }
    for (int i = 0; i < item->childCount(); ++i) localizeTreeItem(loader, item->child(i));
}

void localizeHeader(const TStringLoader& loader, QHeaderView* header) {
    QAbstractItemModel* model = header->model();
    if (!model) return;
    const int count =
        header->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
    for (int section = 0; section < count; ++section) {
        const QString text =
            model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
        if (isPlaceholder(text)) {
            const QString localized = loader.LocalizeString(text);
            if (localized != text)
                model->setHeaderData(section, header->orientation(), localized, Qt::DisplayRole);
        }
    }
}

template <typename Setter>
void patch(const TStringLoader& loader, const QString& text, Setter set) {
    if (!isPlaceholder(text)) return;
    const QString localized = loader.LocalizeString(text);
    if (localized != text) set(localized);
}

void localizeWidget(const TStringLoader& loader, QWidget* w) {
    patch(loader, w->windowTitle(), [w](const QString& s) { w->setWindowTitle(s); });
    localizeHints(loader, w, w->toolTip());
    patch(loader, w->whatsThis(), [w](const QString& s) { w->setWhatsThis(s); });
    // What a screen reader says for a widget that shows no text of its own.
    patch(loader, w->accessibleName(), [w](const QString& s) { w->setAccessibleName(s); });

    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        patch(loader, button->text(), [button](const QString& s) { button->setText(s); });
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        patch(loader, label->text(), [label](const QString& s) { label->setText(s); });
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        patch(loader, group->title(), [group](const QString& s) { group->setTitle(s); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        patch(loader, edit->text(), [edit](const QString& s) { edit->setText(s); });
        patch(loader, edit->placeholderText(),
              [edit](const QString& s) { edit->setPlaceholderText(s); });
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < combo->count(); ++i) {
            patch(loader, combo->itemText(i),
                  [combo, i](const QString& s) { combo->setItemText(i, s); });
        }
        patch(loader, combo->placeholderText(),
              [combo](const QString& s) { combo->setPlaceholderText(s); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            patch(loader, tabs->tabText(i),
                  [tabs, i](const QString& s) { tabs->setTabText(i, s); });
            patch(loader, tabs->tabToolTip(i),
                  [tabs, i](const QString& s) { tabs->setTabToolTip(i, ShortHint(s)); });
        }
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i) {
            patch(loader, bar->tabText(i), [bar, i](const QString& s) { bar->setTabText(i, s); });
            patch(loader, bar->tabToolTip(i),
                  [bar, i](const QString& s) { bar->setTabToolTip(i, ShortHint(s)); });
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        if (QTreeWidgetItem* header = tree->headerItem()) localizeTreeItem(loader, header);
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            localizeTreeItem(loader, tree->topLevelItem(i));
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        for (int c = 0; c < table->columnCount(); ++c) {
            if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                patch(loader, item->text(), [item](const QString& s) { item->setText(s); });
        }
        for (int r = 0; r < table->rowCount(); ++r) {
            if (QTableWidgetItem* item = table->verticalHeaderItem(r))
                patch(loader, item->text(), [item](const QString& s) { item->setText(s); });
        }
    } else if (auto* list = qobject_cast<QListWidget*>(w)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            patch(loader, item->text(), [item](const QString& s) { item->setText(s); });
        }
    } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
        // Header views of item views other than the widgets above (their own models).
        localizeHeader(loader, header);
    }
}

void localizeObject(const TStringLoader& loader, QObject* object) {
    // Menus, with everything in them, are localised when they first open.
    if (qobject_cast<QMenu*>(object)) return;
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (!isMenuItem(action)) localizeAction(loader, action);
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        localizeWidget(loader, widget);
    }
    // Each object before the objects it owns.
    const QObjectList children = object->children();
    for (QObject* child : children) localizeObject(loader, child);
}

void localizeMenuItems(const TStringLoader& loader, QMenu* menu, QList<QMenu*>& seen) {
    if (seen.contains(menu)) return;  // a menu that contains itself is walked once
    seen.append(menu);
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        // An item's sub-items before the item itself.
        if (QMenu* sub = action->menu()) localizeMenuItems(loader, sub, seen);
        localizeAction(loader, action);
    }
}

}  // namespace

void TStringLoader::LocalizeForm(QObject* form, const QString& section) {
    section_ = section;
    if (form) localizeObject(*this, form);
}

void TStringLoader::LocalizeMenu(QMenu* menu, const QString& section) {
    if (!menu || menu->property(kLocalizedProperty).toBool()) return;
    section_ = section;
    QList<QMenu*> seen;
    localizeMenuItems(*this, menu, seen);
    // The menu's own caption, as its parent menu or menu bar shows it.
    localizeAction(*this, menu->menuAction());
    MarkMenuLocalized(menu);
}

void TStringLoader::MarkMenuLocalized(QMenu* menu) {
    if (menu) menu->setProperty(kLocalizedProperty, true);
}

QString ShortHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

TStringLoader* StringLoader() {
    return g_loader;
}

void SetStringLoader(TStringLoader* loader) {
    g_loader = loader;
}

QString Text(const QString& section, const QString& key) {
    return g_loader ? g_loader->GetText(section, key) : key;
}

QString Text(const char* section, const char* key) {
    return Text(QString::fromLatin1(section), QString::fromLatin1(key));
}
