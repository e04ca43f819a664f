// A tab in the background on the real engine: what its view gives back while hidden, and what its
// page keeps for when it is shown again.

#include "browser/keeper_browser.h"
#include "e2e/window_fixture.h"
#include "platform/engine/hidden_view_image.h"
#include "platform/engine/webengine_browser.h"
#include "tabs/browser_tab.h"
#include "tabs/page_control.h"
#include "tabs/tab_manager.h"
#include "ui/main_window.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The DMS desk: a green page with a field at the top left and a link that opens another tab.
constexpr char kDesk[] = R"(<html><head><title>Desk</title><style>
      body { margin: 0; background: #00a000; }
      #stock { position: absolute; left: 10px; top: 10px; width: 300px; height: 30px; }
      #other { position: absolute; left: 10px; top: 60px; width: 300px; height: 30px;
               display: block; background: white; }
    </style></head><body><input id="stock"><a id="other" href="/other" target="_blank">Other</a>
    </body></html>)";

// A DMS page with state of every kind: a running timer, a field, a long list scrolled down, a
// layout sized by the viewport's height and a listener counting resizes.
constexpr char kWorkingDesk[] = R"(<html><head><title>Working</title><style>
      body { margin: 0; background: #00a000; }
      #stock { position: fixed; left: 10px; top: 10px; width: 300px; height: 30px; }
      #other { position: fixed; left: 10px; top: 60px; width: 300px; height: 30px;
               display: block; background: white; }
      #panel { height: 50vh; }
      li { height: 40px; }
    </style></head><body><input id="stock"><a id="other" href="/other" target="_blank">Other</a>
    <div id="panel"></div><ul id="list"></ul><script>
      var ticks = 0, resizes = 0;
      setInterval(function () { ++ticks; }, 100);
      addEventListener('resize', function () { ++resizes; });
      var list = document.getElementById('list');
      for (var i = 0; i < 500; ++i) {
        var item = document.createElement('li');
        item.textContent = 'Vehicle ' + i;
        list.appendChild(item);
      }
    </script></body></html>)";

const QColor kDeskGreen(0x00, 0xa0, 0x00);
// Inside the view, clear of the field and the link.
const QPoint kOpenSpot(400, 300);

class HiddenTabE2eTest : public e2etest::WindowE2eTest {
protected:
    void SetUp() override {
        WindowE2eTest::SetUp();
        if (HasFatalFailure()) return;
        server_.serve("/", kDesk);
        server_.serve("/other", "<html><head><title>Other</title></head><body>other</body></html>");
    }

    static QWebEnginePage* PageOf(TBrowserTab* tab) {
        auto* engine = qobject_cast<platform::WebEngineBrowser*>(tab->Browser()->Engine());
        return engine ? engine->page() : nullptr;
    }
    // The widget the engine draws the tab's page in (it takes the page's keyboard input too).
    static QWidget* DrawingWidget(TBrowserTab* tab) {
        QWidget* view = tab->Browser()->Engine()->widget();
        return view->focusProxy() ? view->focusProxy() : view;
    }
    static QColor ShownAt(QWidget* widget, const QPoint& point) {
        return widget->grab().toImage().pixelColor(point);
    }
    // What `script` gives in the tab's page (empty on a timeout).
    static QString Evaluate(TBrowserTab* tab, const QString& script) {
        auto answer = std::make_shared<std::optional<QString>>();
        PageOf(tab)->runJavaScript(script,
                                   [answer](const QVariant& value) { *answer = value.toString(); });
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, 10000)) return QString();
        return answer->value_or(QString());
    }
    // Clicks at `point` in the tab's page until the page reports the focus on `tag`.
    static bool ClickUntilFocused(TBrowserTab* tab, const QPoint& point, const QString& tag) {
        platform::BrowserEngine* engine = tab->Browser()->Engine();
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTest::mouseClick(DrawingWidget(tab), Qt::LeftButton, {}, point);
            QSignalSpy focus(engine, &platform::BrowserEngine::FocusStateChanged);
            if (engine->focusState().tag != tag) focus.wait(1000);
            if (engine->focusState().tag == tag) return true;
        }
        return false;
    }
};

TEST_F(HiddenTabE2eTest, AHiddenTabGivesBackItsPictureAndShowsItsPageAsLeftWhenShownAgain) {
    window_ = std::make_unique<TfrmMain>();
    window_->resize(1000, 760);
    window_->show();
    TTabManager* tabs = window_->Tabs();
    QTRY_VERIFY_WITH_TIMEOUT(tabs->HomeTab() &&
                                 tabs->HomeTab()->LoadState() == TLoadState::Complete &&
                                 tabs->HomeTab()->CurrentURL().startsWith(page("/")),
                             30000);
    QPointer<TBrowserTab> desk = tabs->HomeTab();
    QTRY_COMPARE_WITH_TIMEOUT(ShownAt(DrawingWidget(desk), kOpenSpot), kDeskGreen, 20000);

    // The user fills in the field.
    ASSERT_TRUE(ClickUntilFocused(desk, QPoint(150, 25), QStringLiteral("INPUT")));
    QTest::keyClicks(DrawingWidget(desk), QStringLiteral("Stock 42"));
    QTRY_COMPARE_WITH_TIMEOUT(Evaluate(desk, "document.getElementById('stock').value"),
                              QStringLiteral("Stock 42"), 10000);
    const QString caret = Evaluate(desk, "document.getElementById('stock').selectionStart");

    // The link opens another tab in front; the desk goes to the background.
    QTest::mouseClick(DrawingWidget(desk), Qt::LeftButton, {}, QPoint(150, 75));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->Count(), 2, 20000);
    TBrowserTab* other = tabs->TabAt(1);
    ASSERT_NE(other, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(other->TabVisible() && tabs->ActiveTab() == other, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(other->LoadState() == TLoadState::Complete, 20000);
    ASSERT_FALSE(DrawingWidget(desk)->isVisible());
    // Hidden, the desk's view keeps no picture of its page (once the engine has drawn the
    // page's hidden frame, which is no picture of it either).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return ShownAt(DrawingWidget(desk), kOpenSpot) != kDeskGreen; }, 10000));

    // The user clicks the desk's tab: the page is drawn again, the field as it was left.
    TCVPageControl* strip = desk->Strip();
    ASSERT_NE(strip, nullptr);
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      strip->TabRect(strip->TabIndexOfPage(desk->PageIndex())).center());
    QTRY_COMPARE_WITH_TIMEOUT(tabs->ActiveTab(), desk.data(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ShownAt(DrawingWidget(desk), kOpenSpot), kDeskGreen, 20000);
    EXPECT_EQ(Evaluate(desk, "document.getElementById('stock').value"), QStringLiteral("Stock 42"));
    EXPECT_EQ(Evaluate(desk, "document.getElementById('stock').selectionStart"), caret);
    EXPECT_EQ(desk->CurrentURL(), page("/"));
}

// Hidden, a tab gives back its engine's drawing surface (its page sees a viewport one pixel high)
// unless the switch is off; shown again, the page has its full viewport, its layout, its scroll
// position, its form and the keyboard, its timer ran on, and it heard one resize each way.
TEST_F(HiddenTabE2eTest, AHiddenTabsPageKeepsItsStateWhileItsSurfaceIsGivenBack) {
    server_.serve("/", kWorkingDesk);
    for (const bool shrink : {true, false}) {
        SCOPED_TRACE(shrink ? "shrinking hidden views" : "switched off");
        platform::SetShrinkHiddenViews(shrink);
        window_ = std::make_unique<TfrmMain>();
        window_->resize(1000, 760);
        window_->show();
        TTabManager* tabs = window_->Tabs();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return tabs->HomeTab() && tabs->HomeTab()->LoadState() == TLoadState::Complete &&
                       tabs->HomeTab()->CurrentURL().startsWith(page("/"));
            },
            30000))
            << "tabs->HomeTab() && tabs->HomeTab()->LoadState() == TLoadState::Complete && "
               "tabs->HomeTab()->CurrentURL().startsWith(page(\"/\"))";
        QPointer<TBrowserTab> desk = tabs->HomeTab();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ShownAt(DrawingWidget(desk), kOpenSpot) == kDeskGreen; }, 20000))
            << "ShownAt(DrawingWidget(desk), kOpenSpot)";
        const QString height = Evaluate(desk, "innerHeight");
        ASSERT_GT(height.toInt(), 100);
        ASSERT_TRUE(ClickUntilFocused(desk, QPoint(150, 25), QStringLiteral("INPUT")));
        QTest::keyClicks(DrawingWidget(desk), QStringLiteral("Stock 42"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Evaluate(desk, "document.getElementById('stock').value") ==
                       QStringLiteral("Stock 42");
            },
            10000))
            << "Evaluate(desk, \"document.getElementById('stock').value\")";
        Evaluate(desk, "scrollTo(0, 3000)");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return Evaluate(desk, "scrollY") == QStringLiteral("3000"); }, 10000))
            << "Evaluate(desk, \"scrollY\")";
        const int resizesBefore = Evaluate(desk, "resizes").toInt();

        // Another tab comes to the front.
        QTest::mouseClick(DrawingWidget(desk), Qt::LeftButton, {}, QPoint(150, 75));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->Count() == 2; }, 20000)) << "tabs->Count()";
        TBrowserTab* other = tabs->TabAt(1);
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return other->TabVisible() && tabs->ActiveTab() == other; }, 20000))
            << "other->TabVisible() && tabs->ActiveTab() == other";
        ASSERT_FALSE(DrawingWidget(desk)->isVisible());
        if (shrink) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return Evaluate(desk, "innerHeight") == QStringLiteral("1"); }, 20000))
                << "Evaluate(desk, \"innerHeight\")";
        } else {
            EXPECT_EQ(Evaluate(desk, "innerHeight"), height);
        }
        const int ticksHidden = Evaluate(desk, "ticks").toInt();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Evaluate(desk, "ticks").toInt() > ticksHidden; }, 10000))
            << "Evaluate(desk, \"ticks\").toInt() > ticksHidden";

        // Back to the desk by its tab.
        TCVPageControl* strip = desk->Strip();
        ASSERT_NE(strip, nullptr);
        QTest::mouseClick(strip, Qt::LeftButton, {},
                          strip->TabRect(strip->TabIndexOfPage(desk->PageIndex())).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->ActiveTab() == desk.data(); }, 10000))
            << "tabs->ActiveTab()";
        ASSERT_TRUE(QTest::qWaitFor([&] { return Evaluate(desk, "innerHeight") == height; }, 10000))
            << "Evaluate(desk, \"innerHeight\")";
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ShownAt(DrawingWidget(desk), kOpenSpot) == kDeskGreen; }, 20000))
            << "ShownAt(DrawingWidget(desk), kOpenSpot)";
        EXPECT_EQ(Evaluate(desk, "scrollY"), QStringLiteral("3000"));
        // Half the viewport, to the pixel.
        EXPECT_EQ(Evaluate(desk,
                           "Math.abs(document.getElementById('panel').offsetHeight - "
                           "innerHeight / 2) <= 0.5"),
                  QStringLiteral("true"));
        // The page heard its viewport come back (the one it lost may come to it with it).
        const int resizes = Evaluate(desk, "resizes").toInt() - resizesBefore;
        if (shrink)
            EXPECT_TRUE(resizes == 1 || resizes == 2) << resizes;
        else
            EXPECT_EQ(resizes, 0);
        EXPECT_GT(Evaluate(desk, "ticks").toInt(), ticksHidden);
        // The field takes typing again where it was left.
        ASSERT_TRUE(ClickUntilFocused(desk, QPoint(300, 25), QStringLiteral("INPUT")));
        QTest::keyClicks(DrawingWidget(desk), QStringLiteral("7"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Evaluate(desk, "document.getElementById('stock').value") ==
                       QStringLiteral("Stock 427");
            },
            10000))
            << "Evaluate(desk, \"document.getElementById('stock').value\")";
        window_.reset();
    }
    platform::SetShrinkHiddenViews(true);
}

}  // namespace
