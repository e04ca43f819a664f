// The main window's whole command table on the real engine: every menu item, tool button and
// shortcut a person can reach in the running window either has an effect on the page, the tabs
// or the screen (proven here by clicking or typing it), or is listed with the reason it is inert
// here and the test that covers it. A command that appears and is in neither list fails.

#include "app/window_features.h"
#include "e2e/page_commands_fixture.h"

#include <QClipboard>
#include <QDialog>
#include <QInputDialog>
#include <QKeySequence>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/page_commands.h"
#include "browser/page_dialogs.h"
#include "core/folders.h"
#include "favorites/organize_favorites_dialog.h"
#include "options/options_dialog.h"
#include "platform/registry/registry_store.h"
#include "platform/zones/zone_manager.h"
#include "privacy/cleanup_dialog.h"
#include "privacy/cookie_viewer.h"
#include "privacy/security_commands.h"
#include "privacy/security_dialogs.h"
#include "support/hidden_menu_items.h"
#include "ui/bars/button_row.h"
#include "ui/bars/top_panel.h"
#include "widgets/confirm.h"

namespace {

using pagecommandstest::PageCommandsE2eTest;
using Fixture = PageCommandsE2eTest;

// How a person reaches a command.
struct Road {
    enum Kind { MenuItem, Button, Key, Panel, HiddenMenuItem } kind;
    QString name;           // the command's object name ("<menu>/*" for unnamed list items)
    QString button;         // MenuItem: the menu-bar or tool button whose menu holds it
    QStringList path;       // MenuItem: submenus, then the item
    QKeySequence shortcut;  // Key
    QString Describe() const {
        switch (kind) {
            case MenuItem:
                return QStringLiteral("menu item %1 (%2 > %3)")
                    .arg(name, button, path.join(QStringLiteral(" > ")));
            case Button:
                return QStringLiteral("button %1").arg(name);
            case Key:
                return QStringLiteral("key %1 (%2)").arg(shortcut.toString(), name);
            case Panel:
                return QStringLiteral("double click on status panel %1").arg(name);
            case HiddenMenuItem:
                return QStringLiteral("menu item %1 (menu bar chevron)").arg(name);
        }
        return name;
    }
};

// What a command visibly does: the page it starts on, what is set up first, and the state that
// shows it happened (polled while the command runs, so modal boxes are seen too).
struct Effect {
    const char* page;
    std::function<void(Fixture*)> prepare;
    std::function<bool(Fixture*)> happened;
    // Run once the command was reached, before its effect is looked for.
    std::function<void(Fixture*)> after = {};
};

// The menu of that name shows as its menu-bar button's click shows it; it is closed once seen.
std::function<bool(Fixture*)> MenuOpens(const char* name) {
    return [name](Fixture*) {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || menu->objectName() != QLatin1String(name)) return false;
        menu->close();
        return true;
    };
}

QWidget* VisibleDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (qobject_cast<QDialog*>(w) || w->inherits("TfrmConfirm"))) return w;
    }
    return nullptr;
}

template <typename T>
bool Shows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<T*>(w) && w->isVisible()) return true;
    return false;
}

// Closes every box the command opened (modal ones included, so their loops return).
void CloseBoxes() {
    for (int round = 0; round < 3; ++round) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || qobject_cast<QMenu*>(w) || qobject_cast<TfrmMain*>(w)) continue;
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
            else
                w->close();
        }
    }
}

QString Title(Fixture* f) {
    return f->ActiveTab()->TitleText();
}

// A server that takes connections and never answers: a page that keeps loading.
class SilentServer {
public:
    SilentServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) held_ << socket;
        });
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

private:
    QTcpServer server_;
    QList<QTcpSocket*> held_;
};

}  // namespace

class CommandTableE2eTest : public PageCommandsE2eTest {
protected:
    void SetUp() override {
        PageCommandsE2eTest::SetUp();
        if (HasFatalFailure()) return;
        options_->SetBool(TCVBoolOption::ConfirmCloseAll, false);
        server_.serve("/count", R"(<html><head><title>Loads</title></head><body><script>
            sessionStorage.n = (+sessionStorage.n || 0) + 1;
            document.title = 'Loads ' + sessionStorage.n;</script></body></html>)");
        // The selection page tells its selection in its title.
        server_.serve("/selected", R"(<html><head><title>Selected</title></head><body>
            <p id='t'>Alpha bravo charlie</p><p>Delta echo</p><script>
            document.addEventListener('selectionchange', function () {
              document.title = 'Selected ' + window.getSelection().toString().replace(/\s+/g, ' ');
            });
            window.getSelection().selectAllChildren(document.getElementById('t'));
            </script></body></html>)");
        // The keys page lists the keys that reach it in its title.
        server_.serve("/keys", R"(<html><head><title>Keys</title></head><body><script>
            document.addEventListener('keydown', function (e) {
              if (['Control', 'Shift', 'Alt', 'Meta'].indexOf(e.key) < 0)
                document.title += ' ' + e.key.toLowerCase();
            });</script></body></html>)");
        // The field page tells the field's value in its title.
        server_.serve("/field", R"(<html><head><title>Field</title></head><body>
            <input id='f' value='field words'><script>
            var f = document.getElementById('f');
            f.addEventListener('input', function () { document.title = 'Field ' + f.value; });
            f.focus(); f.setSelectionRange(6, 11);
            </script></body></html>)");
    }

public:
    QString PageUrl(const char* path) const { return page(path); }
    void CloseActiveTab() { window_->Tabs()->CloseActiveTab(); }
    // Reopened pages, as favorites, open only for a user logged on to the DMS.
    void LogOn() { window_->SetLoggedOn(true); }
    void Show(const char* path) {
        TBrowserTab* tab = ActiveTab();
        if (tab->CurrentURL() == page(path) && !tab->IsLoading()) return;
        tab->NavigateTab(page(path));
        PC_WAIT(ActiveUrl() == page(path) && ActiveTab()->LoadState() == TLoadState::Complete,
                20000);
    }
    void OpenSecondTab(const char* path) {
        const int before = window_->Tabs()->Count();
        window_->Tabs()->OpenAddress(page(path), true);
        PC_WAIT(window_->Tabs()->Count() == before + 1 && ActiveUrl() == page(path), 20000);
    }
    // Two pages behind, so Back has somewhere to go and Forward once Back was taken.
    void TwoPagesDeep() {
        Show("/p1");
        FollowLinkTo("/p2");
    }
    // Each load goes to a server of its own, so no connection of an earlier one is reused.
    void StartEndlessLoad() {
        silent_.push_back(std::make_unique<SilentServer>());
        ActiveTab()->NavigateTab(silent_.back()->Url());
        PC_WAIT(ActiveTab()->IsLoading(), 10000);
    }
    void Reach(const Road& road);
    std::vector<Road> VisibleCommands();

    std::vector<std::unique_ptr<SilentServer>> silent_;
};

void CommandTableE2eTest::Reach(const Road& road) {
    switch (road.kind) {
        case Road::MenuItem:
            if (road.name == road.path.last() + QStringLiteral("/*")) {
                // A list made as its submenu opens: its first item.
                WhileMenuOpen(ToolButton(road.button.toLatin1().constData()), [&](QMenu* menu) {
                    ClickInMenu(menu, road.path);
                    QMenu* sub = window_->Bars()->menu(road.path.last());
                    ASSERT_TRUE(sub && !sub->actions().isEmpty());
                    const QPoint at = sub->actionGeometry(sub->actions().first()).center();
                    QTest::mouseMove(sub, at);
                    QTest::mouseClick(sub, Qt::LeftButton, {}, at);
                });
                break;
            }
            ClickMenuItem(road.button.toLatin1().constData(), road.path);
            break;
        case Road::Button: {
            QToolButton* button = ToolButton(road.name.toLatin1().constData());
            ASSERT_NE(button, nullptr);
            // The command part of a split button.
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
            break;
        }
        case Road::HiddenMenuItem:
            testsupport::ClickHiddenMenuItem(window_.get(), road.name.toLatin1().constData());
            break;
        case Road::Key: {
            const QKeyCombination key = road.shortcut[0];
            TypeIntoPage(key.key(), key.keyboardModifiers());

            break;
        }
        case Road::Panel: {
            auto* panel = window_->Bars()->StatusBar()->findChild<TStatusPanel*>(road.name);
            ASSERT_NE(panel, nullptr);
            QTest::mouseDClick(panel, Qt::LeftButton, {}, panel->rect().center());
            break;
        }
    }
}

// Everything a person can reach now: the items of the menus the menu bar opens (each opened by
// a click, so lists filled as they open are there), the tool bar's and the close bar's buttons
// and their drop-down menus, and the shortcuts of visible, enabled items.
std::vector<Road> CommandTableE2eTest::VisibleCommands() {
    std::vector<Road> roads;
    QSet<QString> seen;
    const auto add = [&](Road road) {
        const QString key = road.Describe();
        if (seen.contains(key)) return;
        seen.insert(key);
        roads.push_back(std::move(road));
    };
    std::function<void(QMenu*, const QString&, QStringList)> walk =
        [&](QMenu* menu, const QString& button, QStringList path) {
            for (QAction* item : menu->actions()) {
                if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
                if (QMenu* sub = item->menu()) {
                    // Submenus whose items are made as they open are one entry of their own.
                    if (sub->actions().isEmpty())
                        add({Road::MenuItem,
                             sub->objectName() + QStringLiteral("/*"),
                             button,
                             path + QStringList{sub->objectName()},
                             {}});
                    walk(sub, button, path + QStringList{sub->objectName()});
                    continue;
                }
                const QString name = item->objectName().isEmpty()
                                         ? menu->objectName() + QStringLiteral("/*")
                                         : item->objectName();
                add({Road::MenuItem, name, button, path + QStringList{item->objectName()}, {}});
            }
        };
    TBars* bars = window_->Bars();
    QList<QToolButton*> buttons = bars->MenuBar()->Buttons();
    for (QToolButton* b : bars->ToolBar()->Buttons()) buttons << b;
    for (QToolButton* b : bars->TopPanel()->RightPanel()->CloseBar()->Buttons()) buttons << b;
    for (QToolButton* button : buttons) {
        if (!button->isVisible() || !button->isEnabled() || button->objectName().isEmpty())
            continue;
        const bool menuOnly = button->popupMode() == QToolButton::InstantPopup && button->menu();
        if (!menuOnly) add({Road::Button, button->objectName(), {}, {}, {}});
        if (!button->menu()) continue;
        WhileMenuOpen(button, [&](QMenu* menu) { walk(menu, button->objectName(), {}); });
    }
    for (QAction* action : window_->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty() || !action->isVisible() || !action->isEnabled()) continue;
        // Only shortcuts that work in the window: items of the window's own menus.
        if (!window_->actions().contains(action)) continue;
        add({Road::Key, action->objectName(), {}, {}, action->shortcut()});
    }
    // The keys the window handles itself, before the page sees them.
    const std::pair<const char*, QKeySequence> windowKeys[] = {
        {"keyCtrlQ", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"keyCtrlK", QKeySequence(Qt::CTRL | Qt::Key_K)},
        {"keyCtrlR", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"keyCtrlTab", QKeySequence(Qt::CTRL | Qt::Key_Tab)},
        {"keyCtrlShiftTab", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)},
        {"keyCtrlUp", QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {"keyCtrlDown", QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {"keyAltF", QKeySequence(Qt::ALT | Qt::Key_F)},
        {"keyAltA", QKeySequence(Qt::ALT | Qt::Key_A)},
        {"keyAltE", QKeySequence(Qt::ALT | Qt::Key_E)},
        {"keyAltH", QKeySequence(Qt::ALT | Qt::Key_H)},
        {"keyAltM", QKeySequence(Qt::ALT | Qt::Key_M)},
        {"keyAltS", QKeySequence(Qt::ALT | Qt::Key_S)},
        {"keyAltV", QKeySequence(Qt::ALT | Qt::Key_V)},
        {"keyAltHome", QKeySequence(Qt::ALT | Qt::Key_Home)},
        {"keyCtrlB", QKeySequence(Qt::CTRL | Qt::Key_B)},
        {"keyCtrlD", QKeySequence(Qt::CTRL | Qt::Key_D)},
        {"keyCtrlP", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"keyCtrlShiftS", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        // The keyboard's browser and application keys.
        {"keyBack", QKeySequence(Qt::Key_Back)},
        {"keyForward", QKeySequence(Qt::Key_Forward)},
        {"keyRefresh", QKeySequence(Qt::Key_Refresh)},
        {"keyReload", QKeySequence(Qt::Key_Reload)},
        {"keyHomePage", QKeySequence(Qt::Key_HomePage)},
        {"keyHelp", QKeySequence(Qt::Key_Help)},
        {"keyFind", QKeySequence(Qt::Key_Find)},
        {"keyNew", QKeySequence(Qt::Key_New)},
        {"keyOpen", QKeySequence(Qt::Key_Open)},
        {"keyClose", QKeySequence(Qt::Key_Close)},
        {"keySave", QKeySequence(Qt::Key_Save)},
        {"keyPrinter", QKeySequence(Qt::Key_Printer)},
    };
    for (const auto& [name, keys] : windowKeys)
        add({Road::Key, QString::fromLatin1(name), {}, {}, keys});
    // The status panels that answer a double click: the privacy and zone panels.
    for (int index : {TStatusBar::PrivacyPanel, TStatusBar::ZonePanel}) {
        TStatusPanel* panel = bars->StatusBar()->PanelAt(index);
        if (panel && panel->isVisible() && panel->width() > 0)
            add({Road::Panel, panel->objectName(), {}, {}, {}});
    }
    // Keys the window swallows so that the page does not act on them either.
    const QKeySequence swallowed[] = {
        QKeySequence(Qt::CTRL | Qt::Key_E),  QKeySequence(Qt::CTRL | Qt::Key_G),
        QKeySequence(Qt::CTRL | Qt::Key_H),  QKeySequence(Qt::CTRL | Qt::Key_I),
        QKeySequence(Qt::CTRL | Qt::Key_L),  QKeySequence(Qt::CTRL | Qt::Key_M),
        QKeySequence(Qt::CTRL | Qt::Key_N),  QKeySequence(Qt::CTRL | Qt::Key_O),
        QKeySequence(Qt::CTRL | Qt::Key_T),  QKeySequence(Qt::CTRL | Qt::Key_F3),
        QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_S),
        QKeySequence(Qt::ALT | Qt::Key_D),   QKeySequence(Qt::ALT | Qt::Key_R),
        QKeySequence(Qt::ALT | Qt::Key_T),   QKeySequence(Qt::Key_Search),
        QKeySequence(Qt::Key_Favorites),
    };
    for (const QKeySequence& keys : swallowed)
        add({Road::Key, QStringLiteral("keySwallowed"), {}, {}, keys});
    // Items of the menus whose buttons the window hides, reached through the menu bar's
    // chevron in a narrow window.
    for (const char* name : {"mnuToolsCleanUp", "mnuToolsCorvane"})
        add({Road::HiddenMenuItem, QString::fromLatin1(name), {}, {}, {}});
    return roads;
}

TEST_F(CommandTableE2eTest, EveryVisibleCommandHasAnEffectOrIsListedWithItsReason) {
    // The page counts its loads in its title: a refresh shows one more.
    const auto loads = std::make_shared<int>(0);
    const auto aBoxOpens = [](Fixture*) { return VisibleDialog() != nullptr; };
    const auto secondTab = [](Fixture* f) {
        static_cast<CommandTableE2eTest*>(f)->OpenSecondTab("/p2");
    };
    // A page closed by the user, to be reopened.
    const auto closedPage = [](Fixture* f) {
        static_cast<CommandTableE2eTest*>(f)->OpenSecondTab("/p2");
        static_cast<CommandTableE2eTest*>(f)->CloseActiveTab();
        PC_WAIT(f->TabCount() == 1, 10000);
    };
    const auto textSize2 = [](Fixture* f) { f->ActiveTab()->PageCommands().SetTextSize(2); };
    const std::map<std::string, Effect> effects = {
        {"pmFileReopen/*",
         {"/p1",
          [closedPage](Fixture* f) {
              static_cast<CommandTableE2eTest*>(f)->LogOn();
              closedPage(f);
          },
          [](Fixture* f) {
              return f->ActiveUrl() == static_cast<CommandTableE2eTest*>(f)->PageUrl("/p2");
          }}},
        {"keyCtrlQ",
         {"/p1", closedPage,
          [](Fixture* f) {
              return f->TabCount() == 2 &&
                     f->ActiveUrl() == static_cast<CommandTableE2eTest*>(f)->PageUrl("/p2");
          }}},
        {"keyCtrlTab", {"/p1", secondTab, [](Fixture* f) { return f->ActiveTab()->IsHomeTab(); }}},
        {"keyCtrlShiftTab",
         {"/p1",
          [](Fixture* f) {
              auto* t = static_cast<CommandTableE2eTest*>(f);
              t->OpenSecondTab("/p2");
              t->OpenSecondTab("/p3");
          },
          [](Fixture* f) {
              return f->TabCount() == 3 &&
                     f->ActiveUrl() == static_cast<CommandTableE2eTest*>(f)->PageUrl("/p2");
          }}},
        {"keyCtrlUp",
         {"/p1", textSize2,
          [](Fixture* f) { return f->ActiveTab()->PageCommands().TextSize() == 3; }}},
        {"keyCtrlDown",
         {"/p1", textSize2,
          [](Fixture* f) { return f->ActiveTab()->PageCommands().TextSize() == 1; }}},
        // The Alt keys open their menus as their buttons' clicks open them.
        {"keyAltF", {"/p1", {}, MenuOpens("pmFile")}},
        {"keyAltA", {"/p1", {}, MenuOpens("pmFavorites")}},
        {"keyAltE", {"/p1", {}, MenuOpens("pmEdit")}},
        {"keyAltH", {"/p1", {}, MenuOpens("pmHelp")}},
        {"keyAltM", {"/p1", {}, MenuOpens("pmKeeperGroupsPopup")}},
        {"keyAltS", {"/p1", {}, MenuOpens("pmTabs")}},
        {"keyAltV", {"/p1", {}, MenuOpens("pmView")}},
        // The engine's home page in the active tab.
        {"keyAltHome",
         {"/p1",
          {},
          [](Fixture* f) {
              return f->ActiveUrl() == platform::BrowserEngine::homePage() &&
                     !f->ActiveTab()->IsLoading();
          }}},
        {"keyNew",
         {"/p1",
          {},
          [](Fixture* f) {
              return f->TabCount() == 2 && f->ActiveUrl() == QLatin1String("about:blank");
          }}},
        // The page never sees the key, though it sees the one typed next.
        {"keySwallowed",
         {"/keys",
          [](Fixture* f) {
              // A fresh copy of the page: nothing typed into it yet.
              auto* t = static_cast<CommandTableE2eTest*>(f);
              t->Show("/p1");
              t->Show("/keys");
              PC_WAIT(Title(f) == QLatin1String("Keys"), 10000);
          },
          [](Fixture* f) { return Title(f) == QLatin1String("Keys z"); },
          [](Fixture* f) { static_cast<CommandTableE2eTest*>(f)->TypeIntoPage(Qt::Key_Z, {}); }}},
        {"pmEditCopy",
         {"/selected",
          [](Fixture*) { QGuiApplication::clipboard()->setText(QStringLiteral("before")); },
          [](Fixture*) {
              return QGuiApplication::clipboard()->text() == QLatin1String("Alpha bravo charlie");
          }}},
        {"pmEditCut",
         {"/field",
          [](Fixture*) { QGuiApplication::clipboard()->setText(QStringLiteral("before")); },
          [](Fixture* f) {
              // The title loses the value's trailing space.
              return QGuiApplication::clipboard()->text() == QLatin1String("words") &&
                     Title(f).trimmed() == QLatin1String("Field field");
          }}},
        {"pmEditPaste",
         {"/field",
          [](Fixture*) { QGuiApplication::clipboard()->setText(QStringLiteral("pasted")); },
          [](Fixture* f) { return Title(f) == QLatin1String("Field field pasted"); }}},
        {"pmEditSelectAll",
         {"/selected",
          {},
          [](Fixture* f) { return Title(f).contains(QLatin1String("Delta echo")); }}},
        {"pmEditFind", {"/selected", {}, [](Fixture*) { return Shows<FindDialog>(); }}},
        {"pmFilePageSetup", {"/selected", {}, [](Fixture*) { return Shows<QPageSetupDialog>(); }}},
        {"pmFilePrint", {"/selected", {}, [](Fixture*) { return Shows<QPrintDialog>(); }}},
        {"tbPrint", {"/selected", {}, [](Fixture*) { return Shows<QPrintDialog>(); }}},
        {"pmFilePrintPreview",
         {"/selected", {}, [](Fixture*) { return Shows<QPrintPreviewDialog>(); }}},
        {"tbBack",
         {"/p1", [](Fixture* f) { static_cast<CommandTableE2eTest*>(f)->TwoPagesDeep(); },
          [](Fixture* f) { return f->ActiveTab()->CurrentURL().endsWith("/p1"); }}},
        {"tbForward",
         {"/p1",
          [](Fixture* f) {
              static_cast<CommandTableE2eTest*>(f)->TwoPagesDeep();
              f->ActiveTab()->PageCommands().GoBack();
              PC_WAIT(f->ActiveTab()->CanGoForward(), 15000);
          },
          [](Fixture* f) { return f->ActiveTab()->CurrentURL().endsWith("/p2"); }}},
        {"tbRefresh",
         {"/count",
          [loads](Fixture* f) {
              PC_WAIT(Title(f).startsWith(QLatin1String("Loads ")), 10000);
              *loads = Title(f).mid(6).toInt();
          },
          [loads](Fixture* f) { return Title(f) == QStringLiteral("Loads %1").arg(*loads + 1); }}},
        {"tbStop",
         {"/p1", [](Fixture* f) { static_cast<CommandTableE2eTest*>(f)->StartEndlessLoad(); },
          [](Fixture* f) { return !f->ActiveTab()->IsLoading(); }}},
        {"tbClose",
         {"/p1", [](Fixture* f) { static_cast<CommandTableE2eTest*>(f)->OpenSecondTab("/p2"); },
          [](Fixture* f) { return f->ActiveTab()->IsHomeTab(); }}},
        {"pmFileCloseAllCloseAll",
         {"/p1",
          [](Fixture* f) {
              auto* t = static_cast<CommandTableE2eTest*>(f);
              t->OpenSecondTab("/p2");
              t->OpenSecondTab("/p3");
          },
          [](Fixture* f) { return f->TabCount() == 1; }}},
        {"pmFileCloseAllKeepCurrent",
         {"/p1",
          [](Fixture* f) {
              auto* t = static_cast<CommandTableE2eTest*>(f);
              t->OpenSecondTab("/p2");
              t->OpenSecondTab("/p3");
          },
          [](Fixture* f) {
              return f->TabCount() == 2 && f->ActiveTab()->CurrentURL().endsWith("/p3");
          }}},
        {"pmFileCloseAllShowList",
         {"/p1", [](Fixture* f) { static_cast<CommandTableE2eTest*>(f)->OpenSecondTab("/p2"); },
          [](Fixture*) { return VisibleDialog() != nullptr; }}},
        {"pmChangeDMS", {"/p1", {}, [](Fixture*) { return Shows<QInputDialog>(); }}},
        {"pmHelpAbout", {"/p1", {}, [](Fixture*) { return Shows<TfrmConfirm>(); }}},
        {"mnuToolsCleanUp", {"/p1", {}, [](Fixture*) { return Shows<TfrmCleanUp>(); }}},
        {"mnuToolsCorvane", {"/p1", {}, [](Fixture*) { return Shows<TfrmOptions>(); }}},
        {"mnuFavoritesAdd",
         {"/p1", secondTab, [](Fixture*) { return Shows<AddFavoriteDialog>(); }}},
        {"mnuFavoritesOrganize",
         {"/p1", {}, [](Fixture*) { return Shows<TOrganizeFavoritesDialog>(); }}},
        // The favorite put into the favorites folder before the window opened.
        {"miFavorite",
         {"/p1", [](Fixture* f) { static_cast<CommandTableE2eTest*>(f)->LogOn(); },
          [](Fixture* f) {
              return f->TabCount() == 2 &&
                     f->ActiveUrl() == static_cast<CommandTableE2eTest*>(f)->PageUrl("/p3");
          }}},
        // The view commands ask or explain in a box of their own.
        {"pmAddToKeeperGroup", {"/p1", secondTab, aBoxOpens}},
        {"pmAmbixGroupSaveAs2", {"/p1", secondTab, aBoxOpens}},
        {"pmAmbixGroupsOrganize2", {"/p1", {}, aBoxOpens}},
        {"pmAmbixGroups", {"/p1", {}, aBoxOpens}},
        {"sbStatusPanel5", {"/p1", {}, [](Fixture*) { return Shows<SecuritySettingsDialog>(); }}},
        {"sbStatusPanel3", {"/p1", {}, [](Fixture*) { return Shows<PrivacyReportDialog>(); }}},
        // Save as and Open ask in a dialog of their own.
        {"keyCtrlShiftS", {"/p1", {}, aBoxOpens}},
        {"keySave", {"/p1", {}, aBoxOpens}},
        {"keyOpen", {"/p1", {}, aBoxOpens}},
    };
    // Commands with the same effect as another one.
    const std::map<std::string, std::string> sameAs = {
        {"pmViewRefresh", "tbRefresh"},
        {"pmRefreshAll", "tbRefresh"},
        {"tbRefreshAll", "tbRefresh"},
        {"pmViewStop", "tbStop"},
        {"pmStopAll", "tbStop"},
        {"tbStopAll", "tbStop"},
        {"pmFileClose", "tbClose"},
        {"keyCtrlK", "pmFileCloseAllKeepCurrent"},
        {"keyCtrlR", "tbRefresh"},
        {"keyCtrlD", "mnuFavoritesAdd"},
        {"keyCtrlP", "pmFilePrint"},
        {"keyBack", "tbBack"},
        {"keyForward", "tbForward"},
        {"keyRefresh", "tbRefresh"},
        {"keyReload", "tbRefresh"},
        {"keyHomePage", "keyAltHome"},
        {"keyFind", "pmEditFind"},
        {"keyClose", "tbClose"},
        {"keyPrinter", "pmFilePrint"},
        {"tbCloseAll", "pmFileCloseAllCloseAll"},
        {"pmCloseAllCloseAll", "pmFileCloseAllCloseAll"},
        {"pmCloseAllKeepCurrent", "pmFileCloseAllKeepCurrent"},
        {"pmCloseAllShowList", "pmFileCloseAllShowList"},
        {"tbCut", "pmEditCut"},
        {"tbCopy", "pmEditCopy"},
        {"tbPaste", "pmEditPaste"},
        {"tbFind", "pmEditFind"},
        {"tbAddFavorite", "mnuFavoritesAdd"},
        {"keyCtrlD", "mnuFavoritesAdd"},
        {"keyCtrlB", "mnuFavoritesOrganize"},
        {"mnuFileSendKeeperGroup", "pmAmbixGroups"},
        {"pmMailSendKeeperGroup", "pmAmbixGroups"},
    };
    // Reachable but without an effect this test can see, with the reason and the test that
    // covers them.
    const std::map<std::string, const char*> inert = {
        {"mnuExit",
         "closes the whole window; MainWindowTest.TheShutdownQuestionAndItsCheckBox and "
         "MainWindowE2eTest cover closing"},
        {"pmHelpTopics",
         "shows the user guide, which this test's program folder does not hold; "
         "EverydayFeaturesE2eTest.HelpTopicsShowsTheUserGuideInATab covers it"},
        {"keyHelp",
         "pmHelpTopics: shows the user guide, which this test's program folder does not hold; "
         "EverydayFeaturesE2eTest.HelpTopicsShowsTheUserGuideInATab covers it"},
        {"keyCtrlB",
         "mnuFavoritesOrganize, which has no handler yet; KeysProcessTest."
         "CtrlBMakesEditableTextBoldAndIsKeptFromOtherPages proves the page never sees it"},
        {"pmNavBack/*",
         "history entries: PageCommandsE2eTest."
         "TheBackDropDownListsTheVisitedPagesAndGoesToTheChosenOne"},
        {"pmNavForward/*",
         "history entries: PageCommandsE2eTest."
         "TheBackDropDownListsTheVisitedPagesAndGoesToTheChosenOne"},
        {"pmTabs/*", "tab list: TabManagerTest.TheTabsMenuNumbersTheFirstNineAndIndentsTheRest"},
    };

    // One favorite, so the Favorites menu lists one.
    ASSERT_TRUE(pagecommands::WriteInternetShortcut(GetFavoritesFolder() + "Command table.url",
                                                    page("/p3")));
    ASSERT_TRUE(OpenWindowOn("/p1"));
    // A second tab with a page behind it makes the commands for tabs other than the home tab,
    // and Back, reachable too.
    OpenSecondTab("/p1");
    Show("/p2");
    if (HasFatalFailure()) return;
    const std::vector<Road> roads = VisibleCommands();
    ASSERT_FALSE(roads.empty());
    int proven = 0;
    for (const Road& road : roads) {
        const std::string name = road.name.toStdString();
        SCOPED_TRACE(road.Describe().toStdString());
        if (inert.count(name)) continue;
        const auto same = sameAs.find(name);
        const auto found = effects.find(same != sameAs.end() ? same->second : name);
        if (found == effects.end()) {
            ADD_FAILURE() << road.Describe().toStdString()
                          << " is reachable but neither proven here nor listed as inert";
            continue;
        }
        const Effect& effect = found->second;
        // Each command starts from the home tab alone, on the effect's page.
        window_->Tabs()->ActivateHomeTab();
        for (TBrowserTab* tab : window_->Tabs()->AllTabs())
            if (!tab->IsHomeTab()) tab->CloseTabNow();
        PC_WAIT(TabCount() == 1, 10000);
        Show(effect.page);
        if (effect.prepare) effect.prepare(this);
        if (HasFatalFailure()) return;
        // Modal boxes run their own loop: the effect is looked for from a timer, and the boxes
        // are closed once it is seen.
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen || !effect.happened(this)) return;
            seen = true;
            // Closed here and now: a later close could meet the next command's box.
            CloseBoxes();
        });
        poll.start(20);
        Reach(road);
        if (effect.after) effect.after(this);
        if (!QTest::qWaitFor([&] { return seen; }, 20000))
            ADD_FAILURE() << road.Describe().toStdString() << " had no visible effect";
        poll.stop();
        CloseBoxes();
        PC_WAIT(VisibleDialog() == nullptr, 5000);
        ++proven;
    }
    EXPECT_GT(proven, 10);
}

// The Security menu has no opener in this edition's reduced command set (its menu-bar button is
// hidden); an edition with the whole set shows the button. Every item it shows on a page of the
// Local intranet (the DMS) and on one of the Internet either has an effect proven here by a
// click, or is listed with its reason.
TEST_F(CommandTableE2eTest, EverySecurityMenuItemHasAnEffectOrIsListedWithItsReason) {
    using platform::Hive;
    const QString sitePage = QStringLiteral("http://zones.test:%1/p1").arg(server_.port());
    const auto zones = [this]() -> TIEZoneMgr& {
        return AppFeatures(*window_).Security()->Zones();
    };
    // Each command starts with no site in a zone and every rule at Enable.
    const auto resetZones = [] {
        platform::RegistryStore& store = platform::RegistryStore::instance();
        store.deleteKey(Hive::CurrentUser, platform::ZoneMapDomainsKey());
        store.deleteKey(Hive::CurrentUser, platform::ZoneKey(platform::kZoneInternet));
    };
    struct SecurityEffect {
        bool onSite;  // starts on the Internet site rather than the DMS
        std::function<void()> prepare;
        std::function<bool()> happened;
    };
    const auto zoneIs = [this](int zone) {
        return [this, zone] { return ActiveTab()->Zone() == zone; };
    };
    const auto ruleIs = [zones](TZoneRule rule, TZoneChoice choice) {
        return [zones, rule, choice] { return zones().GetRuleChoice(rule) == choice; };
    };
    const auto ruleAt = [zones](TZoneRule rule, TZoneChoice choice) {
        return [zones, rule, choice] { zones().SetRuleChoice(rule, choice); };
    };
    std::map<std::string, SecurityEffect> effects = {
        {"pmSecurityAddIntra", {true, {}, zoneIs(1)}},
        {"pmSecurityAddTrusted", {true, {}, zoneIs(2)}},
        {"pmSecurityAddRestricted", {true, {}, zoneIs(4)}},
        // Shown on the DMS's page too, where its zone comes from its address and nothing can be
        // taken out; proven on a site the user put into Trusted sites.
        {"pmSecurityRemove",
         {true, [zones, sitePage] { zones().AddSiteToZone(sitePage, 2); }, zoneIs(3)}},
        {"pmSecuritySettings", {false, {}, [] { return Shows<SecuritySettingsDialog>(); }}},
        {"pmSecurityPrivacy", {false, {}, [] { return Shows<PrivacySettingsDialog>(); }}},
        {"pmSecurityPrivacyReport", {false, {}, [] { return Shows<PrivacyReportDialog>(); }}},
        {"pmSecurityCookiesReport", {false, {}, [] { return Shows<TCookieInfo>(); }}},
    };
    const std::pair<const char*, TZoneRule> rules[] = {
        {"pmSecurityScripting", TZoneRule::Scripting}, {"pmSecurityActiveX", TZoneRule::ActiveX}};
    const std::pair<const char*, TZoneChoice> choices[] = {
        {"Allow", zcAllow}, {"Query", zcQuery}, {"Disallow", zcDisallow}};
    for (const auto& [menu, rule] : rules) {
        for (const auto& [suffix, choice] : choices) {
            const TZoneChoice before = choice == zcAllow ? zcDisallow : zcAllow;
            effects[std::string(menu) + suffix] = {true, ruleAt(rule, before),
                                                   ruleIs(rule, choice)};
        }
    }
    const std::map<std::string, const char*> inert = {
        {"pmSecurityCurrent", "names the current zone; the menu's default item has no action"},
        {"pmSecurityPrivacyScanner", "the privacy policy scanner is not part of this program"},
    };

    ASSERT_TRUE(OpenWindowOn("/p1"));
    QToolButton* button = ToolButton("tbMenuSecurity");
    ASSERT_NE(button, nullptr);
    button->show();
    // The items as the menu shows them on either page.
    std::map<std::string, QStringList> found;
    for (const QString& address : {page("/p1"), sitePage}) {
        ActiveTab()->NavigateTab(address);
        PC_WAIT(ActiveUrl() == address && ActiveTab()->LoadState() == TLoadState::Complete, 20000);
        std::function<void(QMenu*, QStringList)> walk = [&](QMenu* menu, QStringList path) {
            for (QAction* item : menu->actions()) {
                if (item->isSeparator() || !item->isVisible() || !item->isEnabled()) continue;
                if (QMenu* sub = item->menu()) {
                    walk(sub, path + QStringList{sub->objectName()});
                    continue;
                }
                found.emplace(item->objectName().toStdString(),
                              path + QStringList{item->objectName()});
            }
        };
        WhileMenuOpen(button, [&](QMenu* menu) { walk(menu, {}); });
    }
    EXPECT_GT(found.size(), 12u);
    for (const auto& [name, path] : found) {
        SCOPED_TRACE(name);
        if (inert.count(name)) continue;
        const auto effect = effects.find(name);
        if (effect == effects.end()) {
            ADD_FAILURE() << name << " is shown but neither proven here nor listed as inert";
            continue;
        }
        resetZones();
        const QString start = effect->second.onSite ? sitePage : page("/p1");
        ActiveTab()->NavigateTab(start);
        PC_WAIT(ActiveUrl() == start && ActiveTab()->LoadState() == TLoadState::Complete, 20000);
        if (effect->second.prepare) effect->second.prepare();
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen || !effect->second.happened()) return;
            seen = true;
            CloseBoxes();
        });
        poll.start(20);
        ClickMenuItem("tbMenuSecurity", path);
        if (!QTest::qWaitFor([&] { return seen; }, 20000))
            ADD_FAILURE() << name << " had no visible effect";
        poll.stop();
        CloseBoxes();
        PC_WAIT(VisibleDialog() == nullptr, 5000);
    }
    resetZones();
}
