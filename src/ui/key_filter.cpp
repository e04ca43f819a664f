#include "ui/key_filter.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include "browser/keeper_browser.h"
#include "platform/engine/browser_engine.h"
#include "tabs/browser_tab.h"
#include "tabs/tab_manager.h"
#include "ui/bars/bars.h"
#include "ui/bars/menu_bar.h"
#include "ui/bars/status_bar.h"
#include "ui/closed_tabs.h"

TKeyFilter::TKeyFilter(const TFeatureContext& context, TClosedTabs* closed)
    : QObject(context.window->Widget()),
      context_(context),
      window_(context.window->Widget()),
      tabs_(context.tabs),
      closed_(closed) {
    for (TBrowserTab* tab : tabs_->AllTabs()) WatchTab(tab);
    connect(tabs_, &TTabManager::tabCreated, this, &TKeyFilter::WatchTab);
    qApp->installEventFilter(this);
}

TKeyFilter::~TKeyFilter() {
    qApp->removeEventFilter(this);
}

void TKeyFilter::WatchTab(TBrowserTab* tab) {
    if (!tab || !tab->Browser() || !tab->Browser()->Engine()) return;
    QPointer<TBrowserTab> guarded(tab);
    connect(tab->Browser()->Engine(), &platform::BrowserEngine::WindowClosing, this,
            [this, guarded](bool, bool* cancel) {
                // The tab goes instead of a window, once the engine's call has returned.
                if (cancel) *cancel = true;
                QTimer::singleShot(0, this, [this, guarded] {
                    if (!guarded || tabs_->IndexOf(guarded) < 0) return;
                    tabs_->RememberClosedTab(guarded);
                    if (guarded) guarded->CloseTab();
                });
            });
}

void TKeyFilter::ScaleActiveUp() {
    if (TBrowserTab* tab = tabs_->ActiveTab())
        tab->PageCommands().SetTextSize(tab->PageCommands().TextSize() + 1);
}

void TKeyFilter::ScaleActiveDown() {
    if (TBrowserTab* tab = tabs_->ActiveTab())
        tab->PageCommands().SetTextSize(tab->PageCommands().TextSize() - 1);
}

bool TKeyFilter::IsActive() const {
    return QApplication::activeWindow() == window_ && !QApplication::activePopupWidget();
}

bool TKeyFilter::PageKeepsEditingKeys() const {
    const TBrowserTab* tab = tabs_->ActiveTab();
    if (!tab || !tab->Browser() || !tab->Browser()->Engine()) return false;
    const platform::FocusState focus = tab->Browser()->Engine()->focusState();
    if (!focus.known || focus.tag.isEmpty()) return false;
    // Inside a frame the element cannot be seen: the page keeps the key.
    if (focus.tag == QLatin1String("FRAME") || focus.tag == QLatin1String("IFRAME")) return true;
    return focus.editable || focus.designMode;
}

void TKeyFilter::TriggerAction(const char* name) {
    // The key runs the item's command itself: the item may be hidden in this edition (a hidden
    // action refuses to trigger) or still show the state its menu gave it when it last opened.
    // The commands check what they need when they run.
    if (QAction* action = window_->findChild<QAction*>(QString::fromLatin1(name)))
        emit action->triggered(action->isChecked());
}

void TKeyFilter::OpenMenuBarMenu(const char* button, const char* menu) {
    TBars* bars = context_.bars;
    if (!bars) return;
    QToolButton* b = bars->FindToolButton(QString::fromLatin1(button));
    if (b && b->isVisible() && b->menu()) {
        // As from a menu bar: the first item is highlighted, Left and Right go to the
        // neighbouring menus.
        if (auto* bar = qobject_cast<bars::TMenuBarButton*>(b))
            bar->OpenMenu(true);
        else
            b->showMenu();
        return;
    }
    // A button cut off by the window's width: the menu opens at the menu bar's corner.
    if (QMenu* m = bars->menu(QString::fromLatin1(menu)))
        m->exec(window_->mapToGlobal(window_->contentsRect().topLeft()));
}

TKeyFilter::Verdict TKeyFilter::KeyVerdict(const QKeyEvent* key, Command* command) {
    const Qt::KeyboardModifiers mods = key->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const int k = key->key();

    // The keyboard's browser and application keys.
    switch (k) {
        case Qt::Key_Back:
            *command = [this] { tabs_->GoBackActive(); };
            return Verdict::Run;
        case Qt::Key_Forward:
            *command = [this] { tabs_->GoForwardActive(); };
            return Verdict::Run;
        case Qt::Key_Refresh:
        case Qt::Key_Reload:
            *command = [this] { tabs_->RefreshActive(); };
            return Verdict::Run;
        case Qt::Key_HomePage:
            *command = [this] { tabs_->GoHomeActive(); };
            return Verdict::Run;
        case Qt::Key_Help:
            *command = [this] { TriggerAction("pmHelpTopics"); };
            return Verdict::Run;
        case Qt::Key_Find:
            *command = [this] { TriggerAction("pmEditFind"); };
            return Verdict::Run;
        case Qt::Key_New:
            *command = [this] { tabs_->NewBlank(); };
            return Verdict::Run;
        case Qt::Key_Open:
            *command = [this] { TriggerAction("pmFileOpen"); };
            return Verdict::Run;
        case Qt::Key_Close:
            *command = [this] { tabs_->CloseActiveTab(); };
            return Verdict::Run;
        case Qt::Key_Save:
            *command = [this] { TriggerAction("pmFileSaveAs"); };
            return Verdict::Run;
        case Qt::Key_Printer:
            *command = [this] { TriggerAction("pmFilePrint"); };
            return Verdict::Run;
        case Qt::Key_Search:
        case Qt::Key_Favorites:
            return Verdict::Swallow;
        default:
            break;
    }

    // Back and forward as every browser on this desktop has them, in text fields too.
    if (alt && !ctrl && !shift && (k == Qt::Key_Left || k == Qt::Key_Right)) {
        if (k == Qt::Key_Left)
            *command = [this] { tabs_->GoBackActive(); };
        else
            *command = [this] { tabs_->GoForwardActive(); };
        return Verdict::Run;
    }

    // Alt keys: only real key presses, never with Ctrl, not in data-entry mode.
    if (alt && !ctrl && !context_.window->Settings().DataEntryMode) {
        struct AltMenu {
            int key;
            const char* button;
            const char* menu;
        };
        static constexpr AltMenu kAltMenus[] = {
            {Qt::Key_A, "tbMenuFavorites", "pmFavorites"},
            {Qt::Key_E, "tbMenuEdit", "pmEdit"},
            {Qt::Key_F, "tbMenuFile", "pmFile"},
            {Qt::Key_H, "tbMenuHelp", "pmHelp"},
            {Qt::Key_M, "tbMenuKeeperGroups", "pmKeeperGroupsPopup"},
            {Qt::Key_S, "tbMenuTabs", "pmTabs"},
            {Qt::Key_V, "tbMenuView", "pmView"},
        };
        for (const AltMenu& m : kAltMenus) {
            if (m.key != k) continue;
            *command = [this, m] { OpenMenuBarMenu(m.button, m.menu); };
            return Verdict::Run;
        }
        if (k == Qt::Key_Home) {
            *command = [this] { tabs_->GoHomeActive(); };
            return Verdict::Run;
        }
        if (k == Qt::Key_D || k == Qt::Key_R || k == Qt::Key_T) return Verdict::Swallow;
    }

    if (ctrl && (k == Qt::Key_Tab || k == Qt::Key_Backtab)) {
        const bool forward = k == Qt::Key_Tab && !shift;
        *command = [this, forward] { tabs_->SelectNextTab(forward); };
        return Verdict::Run;
    }

    if (!tabs_->ActiveTab() || !ctrl || alt) return Verdict::Pass;

    switch (k) {
        case Qt::Key_B:
        case Qt::Key_I:
        case Qt::Key_S:
            if (PageKeepsEditingKeys()) return Verdict::Pass;
            break;
        default:
            break;
    }
    switch (k) {
        case Qt::Key_Up:
            *command = [this] { ScaleActiveUp(); };
            return Verdict::Run;
        case Qt::Key_Down:
            *command = [this] { ScaleActiveDown(); };
            return Verdict::Run;
        case Qt::Key_B:
            *command = [this] { TriggerAction("mnuFavoritesOrganize"); };
            return Verdict::Run;
        case Qt::Key_D:
            // As the Favorites menu offers it: not for the home tab's page.
            *command = [this] {
                const TBrowserTab* tab = tabs_->ActiveTab();
                if (tab && !tab->IsHomeTab()) TriggerAction("mnuFavoritesAdd");
            };
            return Verdict::Run;
        case Qt::Key_F:
            *command = [this] { TriggerAction("pmEditFind"); };
            return Verdict::Run;
        case Qt::Key_K:
            *command = [this] { tabs_->CloseAllKeepCurrent(); };
            return Verdict::Run;
        case Qt::Key_P:
            *command = [this] { TriggerAction("pmFilePrint"); };
            return Verdict::Run;
        case Qt::Key_Q:
            *command = [this] { closed_->ReopenLastClosed(); };
            return Verdict::Run;
        case Qt::Key_R:
            *command = [this] { tabs_->RefreshActive(); };
            return Verdict::Run;
        case Qt::Key_S:
            if (!shift) return Verdict::Swallow;
            *command = [this] { TriggerAction("pmFileSaveAs"); };
            return Verdict::Run;
        case Qt::Key_W:
            // The same commands as the File menu's items that show these keys.
            if (shift)
                *command = [this] { TriggerAction("pmFileCloseAllCloseAll"); };
            else
                *command = [this] { TriggerAction("pmFileClose"); };
            return Verdict::Run;
        case Qt::Key_E:
        case Qt::Key_G:
        case Qt::Key_H:
        case Qt::Key_I:
        case Qt::Key_L:
        case Qt::Key_M:
        case Qt::Key_N:
        case Qt::Key_O:
        case Qt::Key_T:
        case Qt::Key_F3:
        case Qt::Key_F4:
            return Verdict::Swallow;
        default:
            return Verdict::Pass;
    }
}

bool TKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
        // A box of this window takes the keyboard as it comes up, even when it was raised from
        // a timer or after a menu closed, when the desktop would leave the focus where it was.
        auto* box = qobject_cast<QDialog*>(watched);
        if (box && box->isModal() && box->parentWidget() &&
            box->parentWidget()->window() == window_) {
            QPointer<QDialog> shown(box);
            QTimer::singleShot(0, box, [shown] {
                if (!shown || !shown->isVisible()) return;
                shown->raise();
                shown->activateWindow();
            });
        }
        return false;
    }
    if (type == QEvent::WindowActivate && watched == window_) {
        // Back from another window or a dialog: the page takes the keyboard again.
        if (TBrowserTab* tab = tabs_->ActiveTab()) tab->UIActivate();
        return false;
    }
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        if (!IsActive()) return false;
        Command command;
        const Verdict verdict = KeyVerdict(static_cast<QKeyEvent*>(event), &command);
        if (verdict == Verdict::Pass) return false;
        // The key is ours: no shortcut of the window takes it and the widget with the focus
        // (the page) never sees it. The command runs on the key press only, as a shortcut's
        // would (a closed page goes later, modal boxes run their own loop).
        event->accept();
        if (type == QEvent::KeyPress && command) command();
        return true;
    }
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
        type == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::MouseButton button = mouse->button();
        if (button != Qt::BackButton && button != Qt::ForwardButton) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_) return false;
        if (type == QEvent::MouseButtonPress) {
            if (button == Qt::BackButton)
                tabs_->GoBackActive();
            else
                tabs_->GoForwardActive();
        }
        return true;
    }
    return false;
}
