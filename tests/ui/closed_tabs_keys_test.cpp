// The recently closed tabs (File > Reopen, Ctrl+Q) and the main window's keys, typed into the
// window as a person types them, with the focus in the page.

#include "ui/closed_tabs.h"
#include "ui/key_filter.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>

#include "browser/page_dialogs.h"
#include "favorites/organize_favorites_dialog.h"
#include "main_window_fixture.h"
#include "support/modal_dialogs.h"
#include "ui/bars/bars.h"
#include "ui/bars/status_bar.h"
#include "ui/bars/top_panel.h"

using namespace mainwindowtest;

namespace {

// Waits for the condition, then fails with its text.
#define WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << #cond

// Records the keys that reach a widget.
class KeyRecorder : public QObject {
public:
    explicit KeyRecorder(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~KeyRecorder() override {
        if (widget_) widget_->removeEventFilter(this);
    }
    QList<QKeyCombination> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The modifier keys themselves, pressed before the key, are not counted.
            const int k = key->key();
            if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt) return false;
            keys << QKeyCombination(key->modifiers(), Qt::Key(key->key()));
        }
        return false;
    }

private:
    QPointer<QWidget> widget_;
};

class ClosedTabsKeysTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetHost("dms.example");
        // Reopen items open their page in a new tab.
        Options().SetBool(TCVBoolOption::FavoritesNewWin, true);
        Open();
        WAIT_FOR((Home()->CurrentURL()) == ("http://dms.example"));
        window_->SetLoggedOn(true);
        window_->activateWindow();
        window_->activateWindow();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    TClosedTabs* Closed() const { return window_->ClosedTabs(); }

    // A new tab on `url` whose page is called `title`; the page has the focus.
    TBrowserTab* OpenTitled(const QString& url, const QString& title) {
        TBrowserTab* tab = OpenTab(url);
        EngineOf(tab)->scriptTitleChange(title);
        FocusPage(tab);
        return tab;
    }
    static void FocusPage(TBrowserTab* tab) {
        QWidget* page = EngineOf(tab)->widget();
        page->setFocus();
        WAIT_FOR(page->hasFocus());
    }
    // Types the key into the widget that has the focus, as the keyboard does.
    void Type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = window_.get();
        // The keyboard's browser and application keys type no text.
        if (key >= Qt::Key_Back)
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(key), QString(), modifiers);
        else
            QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // The Reopen submenu as it opens.
    QMenu* OpenReopenMenu() {
        QMenu* menu = window_->Bars()->menu(QStringLiteral("pmFileReopen"));
        EXPECT_NE(menu, nullptr);
        if (!menu) return nullptr;
        menu->popup(window_->mapToGlobal(QPoint(30, 30)));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
        return menu;
    }
    static void CloseMenu(QMenu* menu) {
        menu->close();
        WAIT_FOR(!menu->isVisible());
    }
};

// Each way a person closes a tab puts the tab on the list; the entry is numbered, its title is
// the trimmed caption without "=", its address the page's.
TEST_F(ClosedTabsKeysTest, EveryCloseByTheUserIsRemembered) {
    struct Case {
        const char* route;
        std::function<void(TBrowserTab*)> close;
    } cases[] = {
        {"Ctrl+W", [this](TBrowserTab*) { Type(Qt::Key_W, Qt::ControlModifier); }},
        {"close button",
         [this](TBrowserTab*) {
             QToolButton* b = window_->Bars()->TopPanel()->RightPanel()->CloseButton();
             QTest::mouseClick(b, Qt::LeftButton);
         }},
        {"File > Close",
         [this](TBrowserTab*) {
             ClickMenuItem(window_->Bars()->action(QStringLiteral("pmFileClose")));
         }},
        {"double click on the strip",
         [this](TBrowserTab* tab) {
             TCVPageControl* strip = window_->pcPage();
             const int page = Tabs()->IndexOf(tab);
             for (int i = 0; i < strip->TabCount(); ++i)
                 if (strip->PageOfTab(i) == page)
                     QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->TabRect(i).center());
         }},
        {"window.close()", [](TBrowserTab* tab) { EngineOf(tab)->scriptWindowClose(false); }},
        {"Ctrl+Shift+W",
         [this](TBrowserTab*) { Type(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        const QString url = QStringLiteral("http://x.example/%1").arg(n);
        TBrowserTab* tab = OpenTitled(url, QStringLiteral("  A = page %1 ").arg(n));
        ASSERT_EQ(Tabs()->Count(), 2);
        QPointer<TBrowserTab> guarded(tab);
        c.close(tab);
        WAIT_FOR(!guarded);
        EXPECT_EQ(Tabs()->Count(), 1);
        ASSERT_EQ(Closed()->Entries().size(), n + 1);
        EXPECT_EQ(Closed()->Entries().last(), QStringLiteral("%1=A  page %1=%2").arg(n).arg(url));
        ++n;
    }
}

// Thirty closes keep the last twenty-five; the submenu lists them newest first with the
// accelerators 1..9, A..P, Ctrl+Q on the first; an item opens its page and stays listed.
TEST_F(ClosedTabsKeysTest, ThirtyClosesKeepTheLastTwentyFive) {
    for (int i = 0; i < 30; ++i) {
        OpenTitled(QStringLiteral("http://x.example/%1").arg(i),
                   i == 29 ? QStringLiteral("a=b") : QStringLiteral("Page %1").arg(i));
        Type(Qt::Key_W, Qt::ControlModifier);
        WAIT_FOR((Tabs()->Count()) == (1));
    }
    ASSERT_EQ(Closed()->Entries().size(), 25);
    EXPECT_EQ(Closed()->Entries().first(), "5=Page 5=http://x.example/5");
    EXPECT_EQ(Closed()->Entries().last(), "24=ab=http://x.example/29");

    QMenu* menu = OpenReopenMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 25);
    const QString keys = QString::fromLatin1(TClosedTabs::kAccelerators);
    for (int i = 0; i < 25; ++i) {
        const int page = 29 - i;
        const QString title =
            page == 29 ? QStringLiteral("ab") : QStringLiteral("Page %1").arg(page);
        EXPECT_EQ(items[i]->text(), QStringLiteral("&") + keys[i] + QString(6, ' ') + title);
        EXPECT_EQ(items[i]->toolTip(), QStringLiteral("http://x.example/%1").arg(page));
        EXPECT_EQ(items[i]->shortcut().isEmpty(), i != 0);
    }
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The third item, by its accelerator.
    QTest::keyClick(menu, Qt::Key_3);
    WAIT_FOR((Tabs()->Count()) == (2));
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://x.example/27");
    EXPECT_EQ(Closed()->Entries().size(), 25);
    // Opened again, the submenu holds only the new items.
    menu = OpenReopenMenu();
    EXPECT_EQ(menu->actions().size(), 25);
    CloseMenu(menu);
}

// Blank tabs are not remembered; the empty list shows one disabled "(Empty)" item and Ctrl+Q
// does nothing; Ctrl+Q twice reopens the last two pages, newest first.
TEST_F(ClosedTabsKeysTest, BlankTabsEmptyListAndCtrlQTwice) {
    Tabs()->NewBlank();
    ASSERT_EQ(Tabs()->Count(), 2);
    FocusPage(Tabs()->ActiveTab());
    Type(Qt::Key_W, Qt::ControlModifier);
    WAIT_FOR((Tabs()->Count()) == (1));
    EXPECT_TRUE(Closed()->Entries().isEmpty());

    QMenu* menu = OpenReopenMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "(Empty)");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    CloseMenu(menu);

    FocusPage(Home());
    Type(Qt::Key_Q, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_EQ(Tabs()->Count(), 1);

    OpenTitled("http://x.example/a", "A");
    Type(Qt::Key_W, Qt::ControlModifier);
    WAIT_FOR((Tabs()->Count()) == (1));
    OpenTitled("http://x.example/b", "B");
    Type(Qt::Key_W, Qt::ControlModifier);
    WAIT_FOR((Tabs()->Count()) == (1));
    FocusPage(Home());
    Type(Qt::Key_Q, Qt::ControlModifier);
    WAIT_FOR((Tabs()->Count()) == (2));
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://x.example/b");
    Type(Qt::Key_Q, Qt::ControlModifier);
    WAIT_FOR((Tabs()->Count()) == (3));
    EXPECT_EQ(Tabs()->ActiveTab()->CurrentURL(), "http://x.example/a");
    EXPECT_TRUE(Closed()->Entries().isEmpty());
}

// The Ctrl keys, with the focus in a page whose focused element is editable or not: the
// command runs and the page never sees the key, or the page keeps it.
TEST_F(ClosedTabsKeysTest, CtrlKeysWithAndWithoutEditableContent) {
    enum Outcome { Runs, Swallowed, ToPage };
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        Outcome plain;     // in a page whose focus is not editable
        Outcome editable;  // in a contentEditable element
    } cases[] = {
        {Qt::Key_B, Qt::ControlModifier, Runs, ToPage},
        {Qt::Key_I, Qt::ControlModifier, Swallowed, ToPage},
        {Qt::Key_S, Qt::ControlModifier, Swallowed, ToPage},
        {Qt::Key_R, Qt::ControlModifier, Runs, Runs},
        {Qt::Key_E, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_G, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_H, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_L, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_M, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_N, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_O, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_T, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_F3, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_F4, Qt::ControlModifier, Swallowed, Swallowed},
        {Qt::Key_End, Qt::ControlModifier, ToPage, ToPage},
        {Qt::Key_U, Qt::ControlModifier, ToPage, ToPage},
        {Qt::Key_D, Qt::AltModifier, Swallowed, Swallowed},
        {Qt::Key_R, Qt::AltModifier, Swallowed, Swallowed},
        {Qt::Key_T, Qt::AltModifier, Swallowed, Swallowed},
        {Qt::Key_Search, Qt::NoModifier, Swallowed, Swallowed},
        {Qt::Key_Favorites, Qt::NoModifier, Swallowed, Swallowed},
    };
    QAction* organize = window_->Bars()->action(QStringLiteral("mnuFavoritesOrganize"));
    ASSERT_NE(organize, nullptr);
    QSignalSpy organizeSpy(organize, &QAction::triggered);
    TBrowserTab* tab = OpenTitled("http://x.example/edit", "Edit");
    platform::ScriptedBrowser* engine = EngineOf(tab);
    KeyRecorder recorder(engine->widget());
    for (const bool editable : {false, true}) {
        platform::FocusState focus;
        focus.known = true;
        focus.tag = editable ? QStringLiteral("DIV") : QStringLiteral("P");
        focus.editable = editable;
        engine->setFocusState(focus);
        for (const Case& c : cases) {
            SCOPED_TRACE(
                QKeySequence(QKeyCombination(c.mods, Qt::Key(c.key))).toString().toStdString() +
                (editable ? " editable" : " plain"));
            const Outcome expected = editable ? c.editable : c.plain;
            recorder.keys.clear();
            organizeSpy.clear();
            const int refreshes = engine->refreshCount();
            // Ctrl+B opens the favorites organiser; it is closed again as soon as it shows.
            if (c.key == Qt::Key_B && expected == Runs) {
                testsupport::WhenModal<TOrganizeFavoritesDialog>(
                    [](TOrganizeFavoritesDialog* dialog) { dialog->reject(); });
            }
            QWidget* focused = QApplication::focusWidget();
            Type(c.key, c.mods);
            QTest::qWait(20);
            if (c.key == Qt::Key_B && expected == Runs) {
                // The window and the page take the keyboard again once the organiser closed.
                WAIT_FOR(!QApplication::activeModalWidget());
                QApplication::setActiveWindow(window_.get());
                ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
                if (focused) focused->setFocus();
            }
            EXPECT_EQ(!recorder.keys.isEmpty(), expected == ToPage);
            if (c.key == Qt::Key_B) {
                EXPECT_EQ(organizeSpy.count(), expected == Runs ? 1 : 0);
            }
            if (c.key == Qt::Key_R && c.mods == Qt::ControlModifier) {
                EXPECT_EQ(engine->refreshCount(), refreshes + 1);
            }
            EXPECT_EQ(Tabs()->Count(), 2);
        }
    }
}

// Ctrl+Tab and Ctrl+Shift+Tab go round the tabs; Ctrl+K keeps the active tab (and the home
// tab); Ctrl+Up and Ctrl+Down change the text size and stop at both ends.
TEST_F(ClosedTabsKeysTest, TabKeysCloseAllButThisAndTextSize) {
    TBrowserTab* home = Home();
    TBrowserTab* b = OpenTitled("http://x.example/b", "B");
    TBrowserTab* c = OpenTitled("http://x.example/c", "C");
    struct Step {
        Qt::KeyboardModifiers mods;
        int key;
        TBrowserTab* then;
    } steps[] = {
        {Qt::ControlModifier, Qt::Key_Tab, home},
        {Qt::ControlModifier, Qt::Key_Tab, b},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, home},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab, c},
    };
    for (const Step& s : steps) {
        Type(s.key, s.mods);
        WAIT_FOR((Tabs()->ActiveTab()) == (s.then));
    }

    // Text size.
    FocusPage(c);
    EngineOf(c)->setTextSize(2);
    // Past either end the next value is still passed on; the page keeps its size.
    const struct {
        int key;
        int times;
        int size;
        int asked;
    } sizes[] = {{Qt::Key_Up, 1, 3, 3},
                 {Qt::Key_Up, 3, 4, 5},
                 {Qt::Key_Down, 1, 3, 3},
                 {Qt::Key_Down, 5, 0, -1}};
    for (const auto& s : sizes) {
        for (int i = 0; i < s.times; ++i) Type(s.key, Qt::ControlModifier);
        WAIT_FOR((c->PageCommands().TextSize()) == (s.size));
        EXPECT_EQ(EngineOf(c)->lastTextSizeAsked(), s.asked);
    }

    Tabs()->ActivateTab(b);
    FocusPage(b);
    Type(Qt::Key_K, Qt::ControlModifier);
    WAIT_FOR((Tabs()->Count()) == (2));
    EXPECT_EQ(Tabs()->AllTabs(), (QList<TBrowserTab*>{home, b}));
    EXPECT_EQ(Closed()->Entries().size(), 1);
}

// Alt keys open their menu-bar menus as a click would, not with Ctrl held; Alt+Home goes home.
TEST_F(ClosedTabsKeysTest, AltKeysOpenTheirMenus) {
    const struct {
        int key;
        const char* menu;
    } cases[] = {{Qt::Key_F, "pmFile"},
                 {Qt::Key_E, "pmEdit"},
                 {Qt::Key_V, "pmView"},
                 {Qt::Key_A, "pmFavorites"},
                 {Qt::Key_H, "pmHelp"},
                 {Qt::Key_S, "pmTabs"},
                 {Qt::Key_M, "pmKeeperGroupsPopup"}};
    OpenTitled("http://x.example/m", "M");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        QString opened;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                opened = menu->objectName();
                menu->close();
            }
        });
        // The window takes its keys while it is active. On a desktop the window manager gives
        // the activation back when a menu closes; the offscreen window system the tests run on
        // may leave it with the closed menu, so the test hands it back, as a click would.
        window_->activateWindow();
        WAIT_FOR(QApplication::activeWindow() == window_.get() &&
                 !QApplication::activePopupWidget());
        closer.start(10);
        Type(c.key, Qt::AltModifier);
        WAIT_FOR(!opened.isEmpty());
        EXPECT_EQ(opened, c.menu);
        closer.stop();
        WAIT_FOR(!QApplication::activePopupWidget());
        // With Ctrl held nothing opens.
        Type(c.key, Qt::AltModifier | Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The keys reach their commands whatever the menus show: Ctrl+D adds any page but the home
// tab's, even when the Favorites menu last opened on the home tab and greyed its item; Ctrl+Shift+S
// and the keyboard's Save key save the page although this edition hides File > Save As.
TEST_F(ClosedTabsKeysTest, KeysReachCommandsTheMenusHideOrLastShowedDisabled) {
    const auto visible = [](const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
        return static_cast<QWidget*>(nullptr);
    };
    QAction* saveAs = window_->Bars()->action(QStringLiteral("pmFileSaveAs"));
    ASSERT_NE(saveAs, nullptr);
    EXPECT_FALSE(saveAs->isVisible());

    // The Favorites menu, opened and closed on the home tab: Ctrl+D adds nothing there.
    FocusPage(Home());
    QMenu* favorites = window_->Bars()->menu(QStringLiteral("pmFavorites"));
    ASSERT_NE(favorites, nullptr);
    favorites->popup(window_->mapToGlobal(QPoint(30, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(favorites));
    CloseMenu(favorites);
    Type(Qt::Key_D, Qt::ControlModifier);
    QTest::qWait(30);
    EXPECT_EQ(window_->findChild<AddFavoriteDialog*>(), nullptr);

    OpenTitled("http://x.example/page", "Page");
    Type(Qt::Key_D, Qt::ControlModifier);
    WAIT_FOR(window_->findChild<AddFavoriteDialog*>() &&
             window_->findChild<AddFavoriteDialog*>()->isVisible());
    window_->findChild<AddFavoriteDialog*>()->close();
    WAIT_FOR(!window_->findChild<AddFavoriteDialog*>());
    // Back in the window, as after any dialog.
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));

    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
    } saves[] = {{Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier}, {Qt::Key_Save, {}}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.key);
        FocusPage(Tabs()->ActiveTab());
        Type(save.key, save.modifiers);
        WAIT_FOR(visible("dlgSaveAs"));
        visible("dlgSaveAs")->close();
        WAIT_FOR(!visible("dlgSaveAs"));
        window_->activateWindow();
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
}

// The keyboard's Back and Forward keys and the mouse's Back and Forward buttons move the active
// tab through its history once per press, also with the focus in the tab strip.
TEST_F(ClosedTabsKeysTest, BackAndForwardKeysAndMouseButtons) {
    TBrowserTab* tab = OpenTitled("http://x.example/1", "1");
    platform::ScriptedBrowser* engine = EngineOf(tab);
    ASSERT_TRUE(engine->scriptNavigate("http://x.example/2"));
    ASSERT_TRUE(engine->scriptNavigate("http://x.example/3"));
    QWidget* page = engine->widget();
    QTest::mouseClick(page, Qt::BackButton);
    WAIT_FOR((tab->CurrentURL()) == ("http://x.example/2"));
    QTest::mouseClick(page, Qt::BackButton);
    WAIT_FOR((tab->CurrentURL()) == ("http://x.example/1"));
    QTest::mouseClick(page, Qt::ForwardButton);
    WAIT_FOR((tab->CurrentURL()) == ("http://x.example/2"));
    window_->pcPage()->setFocus();
    Type(Qt::Key_Forward);
    WAIT_FOR((tab->CurrentURL()) == ("http://x.example/3"));
    Type(Qt::Key_Back);
    WAIT_FOR((tab->CurrentURL()) == ("http://x.example/2"));
    QTest::qWait(30);
    EXPECT_EQ(tab->CurrentURL(), "http://x.example/2");
}

}  // namespace

TEST_F(ClosedTabsKeysTest, ThePageGetsTheFocusBackWhenTheWindowIsActivatedAgain) {
    TBrowserTab* tab = OpenTitled(QStringLiteral("http://dms.example/a"), QStringLiteral("A"));
    QWidget* page = EngineOf(tab)->widget();
    // The focus goes elsewhere in the window, then to another window.
    window_->pcPage()->setFocus();
    WAIT_FOR(!page->hasFocus());
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Back to the main window: its page has the keyboard, not the strip.
    window_->activateWindow();
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    WAIT_FOR(page->hasFocus());
}
