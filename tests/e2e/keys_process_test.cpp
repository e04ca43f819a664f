// The main window's keys as a person types them: the whole program on an X display of its own
// under a window manager, keys typed with xdotool while the page has the keyboard focus. What
// happened is read from outside: the active tab through the automation object on a private
// session bus, and the pages the fixture server was asked for.

#include "e2e/desktop_process_fixture.h"

#include <gtest/gtest.h>

namespace {

using programtest::kLoadMs;
using programtest::Page;

class KeysProcessTest : public programtest::DesktopProcessTest {
protected:
    void SetUp() override {
        for (const char* name : {"one", "two"})
            server_.serve(QStringLiteral("/") + name, Page(QStringLiteral("Page %1").arg(name)));
        // Letters that reach the page are listed in its title.
        server_.serve("/keys", Page("Keys", R"(<div style='position:fixed;inset:0'>keys</div>
            <script>
            document.addEventListener('keydown', function (e) {
              if (e.key.length === 1) document.title += ' ' + e.key.toLowerCase();
            });</script>)"));
        // The whole page is one editable text; its markup is shown in the title.
        server_.serve("/editor", Page("Editor", R"(<div id='e' contenteditable='true'
            style='position:fixed;inset:0'>word</div><script>
            var e = document.getElementById('e');
            e.addEventListener('input', function () { document.title = 'Editor ' + e.innerHTML; });
            </script>)"));
        // The page closes its own window when "x" is typed.
        server_.serve("/closer", Page("Closer", R"(<div style='position:fixed;inset:0'>close</div>
            <script>
            document.addEventListener('keydown', function (e) {
              if (e.key === 'x') window.close();
            });</script>)"));
        DesktopProcessTest::SetUp();
    }
};

TEST_F(KeysProcessTest, CtrlTabMovesThroughThreeTabsAndCtrlWThenCtrlQBringsThePageBack) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/one", "Page one"));
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/two", "Page two"));
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));

    // Forward from the last tab wraps to the first; backward from the first to the last.
    const std::pair<QString, QString> steps[] = {
        {"ctrl+Tab", Url("/")}, {"ctrl+Tab", Url("/one")},       {"ctrl+Tab", Url("/two")},
        {"ctrl+Tab", Url("/")}, {"ctrl+shift+Tab", Url("/two")}, {"ctrl+shift+Tab", Url("/one")},
    };
    for (const auto& [key, url] : steps) {
        SCOPED_TRACE(key.toStdString() + " to " + url.toStdString());
        ASSERT_NO_FATAL_FAILURE(Type({key}));
        ASSERT_TRUE(WaitForActive(url)) << Active();
    }

    // The page of the closed tab is fetched again when it comes back.
    ASSERT_EQ(server_.requests().count("/one"), 1);
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+w"}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ActiveUrl() != Url("/one"); }, kLoadMs))
        << Active();
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+q"}));
    ASSERT_TRUE(WaitForActive(Url("/one"), "Page one")) << Active();
    EXPECT_EQ(server_.requests().count("/one"), 2);
    // Three tabs again: once round brings the same page back.
    for (const char* key : {"ctrl+Tab", "ctrl+Tab", "ctrl+Tab"}) Type({key});
    EXPECT_TRUE(WaitForActive(Url("/one"))) << Active();
}

TEST_F(KeysProcessTest, CtrlBMakesEditableTextBoldAndIsKeptFromOtherPages) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // Inside editable text the page has the key: the selected word turns bold.
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/editor", "Editor"));
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));
    ASSERT_NO_FATAL_FAILURE(Type({"End", "s"}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ActiveTitle() == "Editor words"; }, kLoadMs))
        << Active();
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+a", "ctrl+b"}));
    EXPECT_TRUE(
        testsupport::WaitUntil([&] { return ActiveTitle() == "Editor <b>words</b>"; }, kLoadMs))
        << Active();

    // Elsewhere the window takes it and organises the favorites: the page never sees the key,
    // though it sees the next one once the organiser is closed.
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/keys", "Keys"));
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+b"}));
    const auto [found, organiser] =
        Xdotool({"search", "--sync", "--onlyvisible", "--name", "Organize Favorites"});
    ASSERT_EQ(found, 0);
    ASSERT_FALSE(organiser.trimmed().isEmpty());
    ASSERT_NO_FATAL_FAILURE(Type({"Escape"}));
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));
    ASSERT_NO_FATAL_FAILURE(Type({"z"}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ActiveTitle().endsWith(" z"); }, kLoadMs))
        << Active();
    EXPECT_EQ(ActiveTitle().toStdString(), "Keys z");
    EXPECT_EQ(ActiveUrl().toStdString(), Url("/keys").toStdString());
}

TEST_F(KeysProcessTest, APageThatClosesItselfLosesItsTabAndCtrlQBringsItBack) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/one", "Page one"));
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/closer", "Closer"));
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));
    ASSERT_NO_FATAL_FAILURE(Type({"x"}));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ActiveUrl() != Url("/closer"); }, kLoadMs))
        << Active();
    // Its neighbour is shown now, and the closed page is the one Ctrl+Q brings back.
    EXPECT_EQ(ActiveUrl().toStdString(), Url("/one").toStdString());
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+q"}));
    EXPECT_TRUE(WaitForActive(Url("/closer"), "Closer")) << Active();
    EXPECT_EQ(server_.requests().count("/closer"), 2);
}

}  // namespace
