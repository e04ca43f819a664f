/*
 * Opens popup windows around a scripted engine and checks what they do with placement, titles,
 * closing and further new windows. A test plays the page by calling the engine's script methods,
 * then reads the outcome from the form, from the registry store or from the fake tab host, which
 * records the tabs and external addresses asked of it. The popups are children of the opener
 * widget or of another popup, so deleting a parent deletes them too. Closing a window frees it
 * only later, through the event loop, so checks on a closed form's engine have to come before the
 * wait for its deletion.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QtEndian>

#include <memory>

#include "browser/keeper_browser.h"
#include "core/string_loader.h"
#include "platform/engine/scripted_browser.h"
#include "platform/registry/registry_store.h"
#include "support/fake_tab_host.h"
#include "support/test_env.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/popup_form.h"

using platform::Hive;
using platform::RegValue;
using platform::ScriptedBrowser;

namespace {

// The key SetPlacement writes under and TPopupForm::SavedPlacement reads from; the two must agree
// or the saved rectangle is not found.
const QString kMainKey = QStringLiteral("Software\\Microsoft\\Internet Explorer\\Main");

// The cast works because the fixture's creator makes ScriptedBrowser engines; another engine type
// would give null. The form itself must not be null.
ScriptedBrowser* EngineOf(TPopupForm* form) {
    return qobject_cast<ScriptedBrowser*>(form->Engine());
}

// The popup window that holds an engine, if any.
TPopupForm* FormOf(QObject* engine) {
    // The walk starts at the object itself and climbs the parents. A null engine skips the loop,
    // so a refused window gives a null form.
    for (QObject* o = engine; o; o = o->parent()) {
        if (auto* form = qobject_cast<TPopupForm*>(o)) return form;
    }
    return nullptr;
}

// A window-placement record of `size` bytes whose normal rectangle (when it fits) is `rect`.
QByteArray Placement(int size, int left, int top, int right, int bottom) {
    QByteArray bytes(size, '\0');
    // The record starts with its own length as a little-endian 32-bit number.
    if (size >= 4) qToLittleEndian<qint32>(size, bytes.data());
    const qint32 rect[4] = {left, top, right, bottom};
    for (int i = 0; i < 4; ++i) {
        // The four edges sit at offsets 28, 32, 36 and 40, so the last one ends at 28 + 16 = 44,
        // the smallest size that holds the whole rectangle. An edge that would run past the end is
        // left out.
        if (28 + 4 * (i + 1) <= size) qToLittleEndian<qint32>(rect[i], bytes.data() + 28 + 4 * i);
    }
    return bytes;
}

// Gives each test its own registry store, string loader, opener widget and tab host, and puts the
// process-wide loader and call policy back afterwards.
class PopupFormTest : public ::testing::Test {
protected:
    // From here on, engines are ScriptedBrowser objects, which is what EngineOf relies on.
    PopupFormTest() : creator_([](QObject* parent) { return new ScriptedBrowser(parent); }) {
        previousLoader_ = StringLoader();
        SetStringLoader(&loader_);
        platform::BrowserEngine::setExternalCallPolicy([](const QUrl&) { return true; });
        opener_ = std::make_unique<QWidget>();
        // The page control is a child of the opener, which therefore deletes it; the host only
        // gets the pointer.
        host_ = std::make_unique<testsupport::FakeTabHost>(new TCVPageControl(opener_.get()),
                                                           opener_.get());
    }
    ~PopupFormTest() override {
        // The opener goes first, taking its remaining popups and the page control with it while
        // the host, the registry and the loader still exist. If a test has already reset it, this
        // does nothing.
        opener_.reset();
        host_.reset();
        platform::BrowserEngine::setExternalCallPolicy({});
        // loader_ is about to be destroyed with the fixture, so the global pointer must stop
        // referring to it.
        SetStringLoader(previousLoader_);
    }

    // Constructs a form directly, without a new-window request. A test may hold the result in a
    // unique_ptr although the opener is its parent: deleting a child first removes it from the
    // parent's list, so it is not deleted twice.
    TPopupForm* NewForm() { return new TPopupForm(opener_.get(), host_.get(), &registry_); }
    TPopupForm* OpenForm(const QRect& geometry = QRect()) {
        // The default null rectangle stands for a page that asked for no size or position, which
        // leaves the choice to the saved placement.
        platform::NewWindowRequest request("", platform::NewWindowRequest::Kind::Window, true,
                                           geometry);
        platform::BrowserEngine* engine =
            TPopupForm::OpenForNewWindow(opener_.get(), host_.get(), request, &registry_);
        return FormOf(engine);
    }
    void SetPlacement(const RegValue& value) {
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(registry_.setValue(Hive::CurrentUser, kMainKey, "Window_Placement", value));
    }

    // Must stay above registry_, whose path is taken from it during construction.
    testsupport::ScopedTestHome home_;
    platform::RegistryStore registry_{home_.configHome() + "/brisklet/registry"};
    platform::ScopedEngineCreator creator_;
    TStringLoader loader_;
    TStringLoader* previousLoader_ = nullptr;
    std::unique_ptr<QWidget> opener_;
    std::unique_ptr<testsupport::FakeTabHost> host_;
};

// Both the type and the exact length count: one byte less or more, or the same bytes as a hex
// string, gives no rectangle.
TEST_F(PopupFormTest, SavedPlacementIsTakenOnlyFromA44ByteBinaryValue) {
    struct Case {
        const char* name;
        std::optional<RegValue> value;
        std::optional<QRect> expected;
    };
    const QRect rect(QPoint(100, 120), QSize(400, 300));
    // Right and bottom lie one past the rectangle, so the width is 500 - 100 = 400 and the height
    // 420 - 120 = 300.
    const QByteArray good = Placement(44, 100, 120, 500, 420);
    const Case cases[] = {
        {"absent", std::nullopt, std::nullopt},
        {"44 bytes", RegValue::fromBinary(good), rect},
        {"43 bytes", RegValue::fromBinary(good.left(43)), std::nullopt},
        {"45 bytes", RegValue::fromBinary(good + QByteArray(1, '\0')), std::nullopt},
        {"48 bytes", RegValue::fromBinary(Placement(48, 100, 120, 500, 420)), std::nullopt},
        {"empty", RegValue::fromBinary(QByteArray()), std::nullopt},
        {"string", RegValue::fromString(QString::fromLatin1(good.toHex())), std::nullopt},
        {"dword", RegValue::fromDWord(44), std::nullopt},
        {"no area", RegValue::fromBinary(Placement(44, 500, 120, 100, 420)), std::nullopt},
        {"negative", RegValue::fromBinary(Placement(44, -50, -40, 350, 260)),
         QRect(QPoint(-50, -40), QSize(400, 300))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before stored, so that "absent" really runs without a value.
        registry_.deleteValue(Hive::CurrentUser, kMainKey, "Window_Placement");
        if (c.value) SetPlacement(*c.value);
        EXPECT_EQ(TPopupForm::SavedPlacement(registry_), c.expected);
    }
}

TEST_F(PopupFormTest, WindowOpensOnTheSavedRectangleOrAtTheDesignSize) {
    {
        std::unique_ptr<TPopupForm> form(NewForm());
        EXPECT_EQ(form->size(), QSize(TPopupForm::kDesignWidth, TPopupForm::kDesignHeight));
    }
    SetPlacement(RegValue::fromBinary(Placement(44, 100, 120, 500, 420)));
    {
        TPopupForm* form = OpenForm();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->isWindow());
        EXPECT_EQ(form->pos(), QPoint(100, 120));
        EXPECT_EQ(form->size(), QSize(400, 300));
        delete form;
    }
    // A rectangle on no screen at all would leave the window out of reach.
    const QRect screens = QGuiApplication::primaryScreen()->virtualGeometry();
    // A left edge 5000 past the right end of the whole virtual desktop, so no screen can overlap
    // the rectangle.
    const int far = screens.right() + 5000;
    SetPlacement(RegValue::fromBinary(Placement(44, far, 0, far + 400, 300)));
    std::unique_ptr<TPopupForm> form(NewForm());
    EXPECT_EQ(form->size(), QSize(TPopupForm::kDesignWidth, TPopupForm::kDesignHeight));
    // The size alone would not show that the saved position was dropped as well.
    EXPECT_LT(form->x(), far);
}

TEST_F(PopupFormTest, PageSizeRequestsSetTheClientAreaAndPosition) {
    TPopupForm* form = OpenForm();
    ScriptedBrowser* engine = EngineOf(form);
    ASSERT_NE(engine, nullptr);

    // What the engine goes on with after the window answered its client-size question.
    int seenWidth = 0;
    int seenHeight = 0;
    // Qt runs slots in the order they were connected. This one is connected after the window was
    // built, so it reads the numbers the window has already put in.
    QObject::connect(engine, &platform::BrowserEngine::ClientToHostWindow,
                     [&](int* width, int* height) {
                         seenWidth = *width;
                         seenHeight = *height;
                     });
    engine->scriptGeometryRequest(QRect(30, 40, 300, 200));

    const QSize screen = form->screen()->size();
    // The answer is the requested size plus the screen size plus one: on an 800 by 600 screen, 300
    // by 200 becomes 1101 by 801. The form still keeps the plain 300 by 200 as the requested
    // client size.
    EXPECT_EQ(seenWidth, 300 + screen.width() + 1);
    EXPECT_EQ(seenHeight, 200 + screen.height() + 1);
    EXPECT_EQ(form->RequestedClientWidth(), 300);
    EXPECT_EQ(form->RequestedClientHeight(), 200);
    EXPECT_EQ(form->size(), QSize(300, 200));
    EXPECT_EQ(form->pos(), QPoint(30, 40));

    // The values carried by the width and height events themselves are not used.
    emit engine->WindowSetWidth(999);
    emit engine->WindowSetHeight(7);
    EXPECT_EQ(form->size(), QSize(300, 200));
    // Unlike width and height, the left and top events do carry the values that are used.
    emit engine->WindowSetLeft(12);
    emit engine->WindowSetTop(34);
    EXPECT_EQ(form->pos(), QPoint(12, 34));
}

TEST_F(PopupFormTest, NewWindowRequestGeometryGivesTheWindowItsSize) {
    TPopupForm* form = OpenForm(QRect(0, 0, 320, 240));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->size(), QSize(320, 240));
    TPopupForm* placed = OpenForm(QRect(60, 70, 250, 150));
    EXPECT_EQ(placed->size(), QSize(250, 150));
    EXPECT_EQ(placed->pos(), QPoint(60, 70));
}

// Wherever the page or the saved placement asks for, the window with its frame is on the
// screen: its title bar can be reached.
TEST_F(PopupFormTest, WindowAndItsTitleBarStayOnTheScreen) {
    // The available area leaves out what the desktop reserves, such as a task bar, so it can be
    // smaller than the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect requested;
        QSize expectedSize;  // empty: cut down to the screen
    };
    // The third case begins 50 pixels from the right edge and 20 from the bottom, so most of its
    // 300 by 200 would be cut off unless the window is moved.
    const Case cases[] = {
        {"above and left of the screen", QRect(-500, -300, 300, 200), QSize(300, 200)},
        {"title bar above the screen", QRect(40, area.top() - 5, 300, 200), QSize(300, 200)},
        {"past the bottom right", QRect(area.right() - 50, area.bottom() - 20, 300, 200),
         QSize(300, 200)},
        {"larger than the screen", QRect(10, 10, area.width() + 400, area.height() + 400), QSize()},
    };
    // Waits for the window to show, then compares the frame and not just the client area, because
    // the title bar belongs to the frame.
    const auto onScreen = [&](TPopupForm* form) {
        QTRY_VERIFY(form->isVisible());
        EXPECT_TRUE(area.contains(form->frameGeometry()))
            << "frame " << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
            << form->frameGeometry().width() << "x" << form->frameGeometry().height();
        EXPECT_GE(form->geometry().top(), form->frameGeometry().top());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked for by window.open.
        std::unique_ptr<TPopupForm> form(OpenForm(c.requested));
        ASSERT_NE(form, nullptr);
        onScreen(form.get());
        // A default QSize has sides of -1 and counts as empty, so the oversized case only has to
        // fit the screen.
        if (!c.expectedSize.isEmpty()) {
            EXPECT_EQ(form->size(), c.expectedSize);
        }
        // Asked for later by moveTo/resizeTo.
        std::unique_ptr<TPopupForm> moved(OpenForm(QRect(100, 100, 200, 150)));
        // The window opens at a harmless spot first, so that only the later request can push it
        // out.
        EngineOf(moved.get())->scriptGeometryRequest(c.requested);
        onScreen(moved.get());
        if (!c.expectedSize.isEmpty()) {
            EXPECT_EQ(moved->size(), c.expectedSize);
        }
        // Saved by the engine.
        SetPlacement(
            RegValue::fromBinary(Placement(44, c.requested.left(), c.requested.top(),
                                           c.requested.right() + 1, c.requested.bottom() + 1)));
        // QRect::right() is left + width - 1, while the record holds the edge one past it, hence
        // the + 1 above: -500 with width 300 gives -201, stored as -200.
        std::unique_ptr<TPopupForm> saved(OpenForm());
        onScreen(saved.get());
    }
    // A place on the screen is kept as asked.
    std::unique_ptr<TPopupForm> form(OpenForm(QRect(60, 70, 250, 150)));
    // The oversized placement of the last case is still in the registry here, so this also shows
    // that a requested geometry wins over the saved one.
    EXPECT_EQ(form->pos(), QPoint(60, 70));
}

TEST_F(PopupFormTest, CaptionIsTheTitleAndTheProductName) {
    TPopupForm* form = OpenForm();
    ScriptedBrowser* engine = EngineOf(form);
    EXPECT_EQ(form->windowTitle(), "Brisklet");
    engine->scriptTitleChange("Quote 17");
    EXPECT_EQ(form->windowTitle(), "Quote 17 - Brisklet");
    engine->scriptTitleChange("");
    EXPECT_EQ(form->windowTitle(), "Brisklet");
    // Sets the title for an address in advance; the navigation that follows brings it to the
    // caption.
    engine->setPageTitle("http://dms.test/p", "Parts");
    engine->scriptNavigate("http://dms.test/p");
    EXPECT_EQ(form->windowTitle(), "Parts - Brisklet");
    // The window keeps the title; the browser inside keeps none of its own.
    EXPECT_TRUE(form->Browser()->PageTitle().isEmpty());
}

TEST_F(PopupFormTest, OnlyAScriptOpenedPageClosesItsWindow) {
    // QPointer turns null when its object is deleted, which is how the tests see that a window or
    // engine is gone.
    QPointer<TPopupForm> form = OpenForm();
    QPointer<ScriptedBrowser> engine = EngineOf(form);
    engine->scriptNavigate("http://dms.test/popup");

    EXPECT_FALSE(engine->scriptWindowClose(false));
    // Lets a queued close run, if there is one, before the window is expected to be still there.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());

    EXPECT_TRUE(engine->scriptWindowClose(true));
    // The window is hidden and sent to the blank page at once but deleted later, so the engine can
    // still be asked here.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(engine->navigateCalls().last(), "about:blank");
    EXPECT_EQ(engine->locationUrl(), "about:blank");
    QTRY_VERIFY(!form);
    EXPECT_FALSE(engine);
}

TEST_F(PopupFormTest, ClosingByTheUserUnloadsThePageAndFreesTheWindow) {
    QPointer<TPopupForm> form = OpenForm();
    QPointer<ScriptedBrowser> engine = EngineOf(form);
    engine->scriptNavigate("http://dms.test/popup");
    QPointer<TKeeperBrowser> browser = form->Browser();
    EXPECT_TRUE(form->close());
    // Has to come before the wait below, after which the engine no longer exists.
    EXPECT_EQ(engine->navigateCalls().last(), "about:blank");
    QTRY_VERIFY(!form);
    EXPECT_FALSE(browser);
    EXPECT_FALSE(engine);
}

TEST_F(PopupFormTest, NextNewPopupOpensAnotherWindowOwnedByThisOne) {
    QPointer<TPopupForm> first = OpenForm();
    ScriptedBrowser* engine = EngineOf(first);
    engine->scriptNavigate("http://dms.test/a");
    engine->scriptExternalCall("NextNewPopup");
    // The external call sets a flag that the next new window uses up, as the check after the
    // second popup shows.
    EXPECT_TRUE(first->NextNewPopup());

    platform::BrowserEngine* target =
        engine->scriptNewWindow("http://dms.test/b", platform::NewWindowRequest::Kind::Window);
    ASSERT_NE(target, nullptr);
    QPointer<TPopupForm> second = FormOf(target);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->parentWidget(), first.data());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->isWindow());
    EXPECT_EQ(target->locationUrl(), "http://dms.test/b");
    EXPECT_FALSE(first->NextNewPopup());
    // The popup was made without asking the main window for a tab.
    EXPECT_EQ(host_->newWindowTabs, 0);

    // The third window in the chain comes from the second.
    EngineOf(second)->scriptExternalCall("nextnewpopup");
    platform::BrowserEngine* third = EngineOf(second)->scriptNewWindow("http://dms.test/c");
    ASSERT_NE(third, nullptr);
    QPointer<TPopupForm> thirdForm = FormOf(third);
    EXPECT_EQ(thirdForm->parentWidget(), second.data());

    // Closing the first window frees the chain it owns.
    first->close();
    // Only the first window is closed. The other two go as its child and grandchild, so they need
    // no wait of their own.
    QTRY_VERIFY(!first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(thirdForm);
}

TEST_F(PopupFormTest, OtherNewWindowsGoToATabOrTheExternalBrowser) {
    TPopupForm* form = OpenForm();
    ScriptedBrowser* engine = EngineOf(form);
    engine->scriptNavigate("http://dms.test/a");

    // An ordinary new window: a tab from the main window, focused when its page loads.
    platform::BrowserEngine* blank = engine->scriptNewWindow("");
    ASSERT_EQ(host_->created.size(), 1u);
    ASSERT_TRUE(host_->created.at(0));
    // The engine handed back to the page is the one inside the new tab, so the page's window loads
    // there.
    EXPECT_EQ(blank, host_->created.at(0)->Browser()->Engine());
    EXPECT_TRUE(host_->created.at(0)->FocusOnLoad());
    platform::BrowserEngine* target = engine->scriptNewWindow("http://other.test/x");
    ASSERT_EQ(host_->created.size(), 2u);
    EXPECT_EQ(target, host_->created.at(1)->Browser()->Engine());
    EXPECT_EQ(target->locationUrl(), "http://other.test/x");

    // No tab to be had: the window is refused.
    host_->refuseNewWindowTabs = true;
    EXPECT_EQ(engine->scriptNewWindow("http://other.test/y"), nullptr);
    // Counts requests, not tabs: two were granted and one refused, which makes three.
    EXPECT_EQ(host_->newWindowTabs, 3);

    // After "nextnewexternal" the window goes to the external browser, once.
    engine->scriptExternalCall("nextnewexternal");
    EXPECT_TRUE(form->NextNewExternal());
    EXPECT_EQ(engine->scriptNewWindow("http://other.test/z"), nullptr);
    EXPECT_EQ(host_->externalUrls, QStringList({"http://other.test/z"}));
    EXPECT_FALSE(form->NextNewExternal());
    // Still three, since the external browser took the window without a tab being asked for.
    EXPECT_EQ(host_->newWindowTabs, 3);

    // Without an address, the first address the page sends the window to goes there instead.
    engine->scriptExternalCall("nextnewexternal");
    // With no address yet there is nothing to send out, so the page gets an engine that waits for
    // one. Its first navigation returns false because the address goes to the external browser
    // instead.
    auto* receiver = qobject_cast<ScriptedBrowser*>(engine->scriptNewWindow(""));
    ASSERT_NE(receiver, nullptr);
    EXPECT_FALSE(receiver->scriptNavigate("http://other.test/late"));
    EXPECT_EQ(host_->externalUrls.last(), "http://other.test/late");
}

TEST_F(PopupFormTest, WindowsTheEngineRefusedAreToldToTheMainWindowAsTheyCame) {
    TPopupForm* form = OpenForm();
    ScriptedBrowser* engine = EngineOf(form);
    engine->scriptNavigate("http://other.test/a");
    engine->scriptUnrequestedWindowsRefused(500);
    engine->scriptUnrequestedWindowsRefused(3);
    // The counts arrive one by one and in order, not added up to 503.
    EXPECT_EQ(host_->refusedCounts, QList<int>({500, 3}));
    EXPECT_EQ(host_->newWindowTabs, 0);
}

// A new window from a popup window passes the same popup check as one from a tab, also when it
// has no address of its own to navigate to.
TEST_F(PopupFormTest, AddresslessNewWindowsArePopupCheckedAtOnce) {
    TPopupForm* form = OpenForm();
    ScriptedBrowser* engine = EngineOf(form);
    engine->scriptNavigate("http://dms.test/a");

    // No address: the page writes into it; the window shows at once.
    EXPECT_NE(engine->scriptNewWindow(""), nullptr);
    ASSERT_EQ(host_->created.size(), 1u);
    ASSERT_TRUE(host_->created.at(0));
    EXPECT_TRUE(host_->created.at(0)->TabVisible());
    EXPECT_FALSE(host_->created.at(0)->Discarded());

    // A script address is refused: the request is cancelled and the hidden tab discarded.
    EXPECT_EQ(engine->scriptNewWindow("javascript:window.close()"), nullptr);
    // The tab is created before the address is checked, so the refused request still adds a second
    // entry.
    ASSERT_EQ(host_->created.size(), 2u);
    ASSERT_TRUE(host_->created.at(1));
    EXPECT_FALSE(host_->created.at(1)->TabVisible());
    EXPECT_TRUE(host_->created.at(1)->Discarded());
}

TEST_F(PopupFormTest, WindowIsFreedWithItsOpener) {
    QPointer<TPopupForm> form = OpenForm();
    QPointer<ScriptedBrowser> engine = EngineOf(form);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->parentWidget(), opener_.get());
    opener_.reset();
    // Deleting a parent widget deletes its children on the spot, so unlike after close() no event
    // loop has to run first.
    EXPECT_FALSE(form);
    EXPECT_FALSE(engine);
}

}  // namespace
