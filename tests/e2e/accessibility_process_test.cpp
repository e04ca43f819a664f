// The main window as a screen reader reads it: the whole program on an X display of its own
// under a window manager, with the accessibility bus of a private session bus. The tree is
// read from outside through libatspi (the library Orca uses), walking down from the
// application; menus are opened with real clicks on their buttons.

#include "e2e/program_instance.h"
#include "support/fixture_server.h"
#include "support/test_env.h"
#include "support/virtual_display.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

using programtest::EndProcess;
using programtest::Instance;
using programtest::PrivateBus;
using programtest::ShortTempDir;
using testsupport::VirtualDisplay;

// Upper limits for polling, not fixed delays: the first covers program start up to the loaded home
// page, the second the wait for a window id, the third each wait for a state of the tree.
constexpr int kStartMs = 90000;
constexpr int kLoadMs = 30000;
constexpr int kTreeMs = 20000;

// The reader of the tree runs with the system's Python, which has the libatspi bindings.
QString SystemPython() {
    // Only /usr/bin is searched, so a python3 from a virtual environment earlier on the PATH is
    // not picked up. The result is empty when there is none.
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
}

QString BusLauncher() {
    return QStandardPaths::findExecutable(
        QStringLiteral("at-spi-bus-launcher"),
        {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")});
}

// One object of the tree, as the reader printed it.
struct Node {
    // The accessors read from this object on each call. A missing key gives an empty string, an
    // empty list or a false state, so an incomplete node fails an expectation instead of stopping
    // the walk.
    QJsonObject json;

    QString role() const { return json.value("role").toString(); }
    QString name() const { return json.value("name").toString(); }
    QString labelledBy() const { return json.value("labelledBy").toString(); }
    bool has(const char* state) const {
        return json.value("states").toArray().contains(QString::fromLatin1(state));
    }
    bool showing() const { return has("showing"); }
    QList<Node> children() const {
        QList<Node> list;
        for (const QJsonValue& child : json.value("children").toArray())
            list.append(Node{child.toObject()});
        return list;
    }
    QRect extents() const {
        // Anything but four numbers gives a null rectangle, which Click refuses. Click uses these
        // values as screen coordinates.
        const QJsonArray e = json.value("extents").toArray();
        return e.size() == 4 ? QRect(e[0].toInt(), e[1].toInt(), e[2].toInt(), e[3].toInt())
                             : QRect();
    }
    // This object and everything below it, depth first.
    void walk(const std::function<void(const Node&, const QStringList&)>& visit,
              QStringList path = {}) const {
        // `path` is passed by value, so siblings do not see each other's entries. The node itself
        // comes last and its parent is at size() - 2, which ExpectNamed relies on.
        path.append(role() + " '" + name() + "'");
        visit(*this, path);
        for (const Node& child : children()) child.walk(visit, path);
    }
    // Tests the node itself before its children and returns a copy of the first match, so the
    // result stays valid after the tree it came from is gone.
    std::optional<Node> find(const std::function<bool(const Node&)>& match) const {
        if (match(*this)) return *this;
        for (const Node& child : children()) {
            if (auto found = child.find(match)) return found;
        }
        return std::nullopt;
    }
    std::string text() const { return (role() + " '" + name() + "'").toStdString(); }
};

// Gives each test its own display, window manager, session bus, accessibility bus, page server and
// program folder. SetUp leaves the program itself unstarted; a test calls StartProgram for that.
class AccessibilityProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "dbus-daemon", "xdotool"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is needed (scripts/deps.sh installs it)";
        }
        if (BusLauncher().isEmpty()) GTEST_SKIP() << "at-spi2-core is needed (scripts/deps.sh)";
        QProcess check;
        // Loads the binding without touching a bus. An interpreter that fails here, or is not done
        // within 30 seconds, skips the test instead of failing it later with an empty tree.
        check.start(SystemPython(), {"-c", "import gi; gi.require_version('Atspi', '2.0')"});
        if (SystemPython().isEmpty() || !check.waitForFinished(30000) || check.exitCode() != 0)
            GTEST_SKIP() << "python3-gi and gir1.2-atspi-2.0 are needed (scripts/deps.sh)";

        server_.serve("/",
                      "<html><head><title>DMS Home</title></head><body>DMS Home</body></html>");
        // The order matters: the window manager needs the display's name, and Environment(), used
        // for the launcher below, needs both the display and the bus to be running.
        ASSERT_TRUE(display_.start());
        QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
        wmEnv.insert("DISPLAY", display_.display());
        windowManager_.setProcessEnvironment(wmEnv);
        windowManager_.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(windowManager_.waitForStarted(10000));
        ASSERT_TRUE(bus_.start());
        // The accessibility bus of the private session, as a desktop session starts it.
        launcher_.setProcessEnvironment(Environment());
        launcher_.start(BusLauncher(), {"--launch-immediately"});
        ASSERT_TRUE(launcher_.waitForStarted(10000));
        program_ = ShortTempDir();
        ASSERT_TRUE(program_);
        // The address is put together here because the server's port is taken from the running
        // server.
        ASSERT_TRUE(programtest::MakeProgramFolder(
            program_->path(), QStringLiteral("127.0.0.1:%1").arg(server_.port())));
        busName_ = QStringLiteral("accessibility-process");
        // Connects by address to the private bus, so the test does not talk to the session bus of
        // the desktop it is run from.
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), busName_));
        ASSERT_TRUE(connection_->isConnected());
    }
    void TearDown() override {
        // googletest calls TearDown after a skipped or failed SetUp too, so the pointers may still
        // be null and the bus name empty. The program goes first, while the window manager and
        // both buses are still there.
        instance_.reset();
        // Qt closes a named connection only once no QDBusConnection object refers to it, so this
        // copy has to go before the disconnect.
        connection_.reset();
        if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
        EndProcess(launcher_);
        EndProcess(windowManager_);
    }

    // The launcher, the program, xdotool and the tree reader all get this environment, which is
    // how they meet on one display and one bus. Call it only after display_ and bus_ have started.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_.display());
        // Clicks and window commands come from xdotool, which reaches X windows only, so Qt is
        // held to its X11 platform.
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // Makes Qt publish its accessibility tree without waiting for the desktop to announce a
        // screen reader.
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        // Values inherited from the developer's desktop would otherwise make the result depend on
        // where the test is run.
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_ACCESSIBILITY");
        return env;
    }

    // Reads one property through the standard D-Bus Get call. An error or an empty reply gives an
    // invalid QVariant, which reads as "" or 0, so the waits in StartProgram simply ask again
    // while the program is still coming up.
    QVariant Property(const char* name) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            "Corvane.CorvaneApp", "/CorvaneApp", "org.freedesktop.DBus.Properties", "Get");
        message.setArguments({QStringLiteral("Corvane.ICorvaneApp"), QString::fromLatin1(name)});
        const QDBusMessage reply = connection_->call(message, QDBus::Block, 20000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QVariant();
        // Get wraps its answer in a D-Bus variant, so the value has to be unwrapped before it can
        // be converted.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // An ASSERT in a helper leaves only the helper. Tests therefore call this, Click and
    // ExpectNamed inside ASSERT_NO_FATAL_FAILURE, which ends the test as well.
    void StartProgram() {
        instance_ = std::make_unique<Instance>();
        ASSERT_TRUE(instance_->start(program_->path() + "/brisklet", Environment()));
        // The expected title shows two things at once: the program answers on the bus, and the
        // served home page has loaded. On failure the program's own output is added to the
        // message.
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return Property("ActiveTitle").toString() == QStringLiteral("DMS Home"); },
            kStartMs))
            << instance_->output();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Property("Hwnd").toInt() != 0; }, kLoadMs));
        // The property is read as a signed int, while xdotool expects an unsigned id: -1 would be
        // passed as 4294967295.
        window_ = QString::number(quint32(Property("Hwnd").toInt()));
        // Activation is a request to the window manager, and --sync waits until it has taken
        // effect, so later key presses reach this window.
        ASSERT_EQ(Xdotool({"windowactivate", "--sync", window_}), 0);
    }

    // Returns xdotool's exit code, or -1 when it does not start or is not done within 30 seconds,
    // for example because a --sync wait never ends. Callers compare with 0, so each of these
    // counts as a failure.
    int Xdotool(const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(QStandardPaths::findExecutable("xdotool"), args);
        if (!process.waitForStarted(10000)) return -1;
        if (!programtest::WaitForProcess(process, 30000)) {
            EndProcess(process);
            return -1;
        }
        return process.exitCode();
    }

    // The program's tree as the screen reader's library reads it now; none when the program is
    // not (yet) on the accessibility bus.
    std::optional<Node> Tree() {
        // Each call starts a new reader process, so the result is a snapshot: rectangles and
        // states in it do not follow later changes on the screen.
        QProcess reader;
        reader.setProcessEnvironment(Environment());
        reader.start(SystemPython(),
                     {QStringLiteral(BRISKLET_SOURCE_DIR "/tests/support/atspi_tree.py"),
                      QString::number(instance_->pid())});
        if (!reader.waitForStarted(10000)) return std::nullopt;
        // The fixture server keeps answering meanwhile.
        if (!programtest::WaitForProcess(reader, 60000)) {
            EndProcess(reader);
            return std::nullopt;
        }
        if (reader.exitCode() != 0) return std::nullopt;
        const QJsonDocument document = QJsonDocument::fromJson(reader.readAllStandardOutput());
        // Output that is empty or not a JSON object counts as "no tree yet", just like a failed
        // run, and TreeWhen tries again.
        if (!document.isObject()) return std::nullopt;
        return Node{document.object()};
    }

    // Reads the tree until `ready` holds for it.
    std::optional<Node> TreeWhen(const std::function<bool(const Node&)>& ready) {
        std::optional<Node> tree;
        testsupport::WaitUntil(
            [&] {
                tree = Tree();
                return tree && ready(*tree);
            },
            kTreeMs);
        // The last reading is tested once more, because the polling may have ended at its time
        // limit with no tree or with one that is not ready. A caller that gets a tree can rely on
        // `ready` holding for it.
        return tree && ready(*tree) ? tree : std::nullopt;
    }

    // The open menu named `name` among the application's children.
    static std::optional<Node> OpenMenu(const Node& application, const QString& name) {
        // Looks at direct children only, so a menu buried deeper in the tree does not count as
        // open. The name alone is not enough: the menu must also be showing.
        for (const Node& child : application.children()) {
            if (child.role() == QLatin1String("popup menu") && child.name() == name &&
                child.showing())
                return child;
        }
        return std::nullopt;
    }

    static std::optional<Node> MenuBar(const Node& application) {
        return application.find(
            [](const Node& n) { return n.role() == QLatin1String("menu bar") && n.showing(); });
    }

    void Click(const QRect& rect) {
        // Without this check a node with no extents would be clicked at the screen's corner. For a
        // rectangle at (10, 20) of 100 x 20 the click lands on (59, 29).
        ASSERT_FALSE(rect.isEmpty());
        const QPoint c = rect.center();
        ASSERT_EQ(
            Xdotool({"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "1"}),
            0);
    }

    // Every menu item, button and status panel anywhere in the tree has a name and a role, and
    // no name is a text that was never translated.
    static void ExpectNamed(const Node& tree) {
        int checked = 0;
        tree.walk([&](const Node& node, const QStringList& path) {
            const QString role = node.role();
            // Everything directly below a status bar is checked whatever its role, so a panel with
            // the role "unknown" or "filler" is caught here as well.
            const bool statusPanel =
                path.size() >= 2 && path[path.size() - 2].startsWith(QLatin1String("status bar"));
            // `contains` also takes in longer roles that include the words, such as "check menu
            // item".
            const bool control = role.contains(QLatin1String("menu item")) ||
                                 role == QLatin1String("push button") ||
                                 role == QLatin1String("toggle button") || statusPanel;
            if (!control) return;
            ++checked;
            const std::string where = path.join(" / ").toStdString();
            EXPECT_FALSE(role.isEmpty() || role == QLatin1String("unknown") ||
                         role == QLatin1String("filler"))
                << where;
            EXPECT_FALSE(node.name().trimmed().isEmpty()) << where;
            EXPECT_FALSE(node.name().startsWith(QLatin1String("__")) ||
                         node.name().startsWith(QLatin1String("~~")))
                << where;
        });
        // Guards against passing on a nearly empty tree: at least 11 controls must have been
        // looked at.
        EXPECT_GT(checked, 10);
    }

    // Members are destroyed in reverse order, so the display, declared first, outlives the
    // processes that draw on it.
    VirtualDisplay display_;
    QProcess windowManager_;
    PrivateBus bus_;
    QProcess launcher_;
    testsupport::FixtureServer server_;
    std::unique_ptr<QTemporaryDir> program_;
    QString busName_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<Instance> instance_;
    QString window_;
};

TEST_F(AccessibilityProcessTest, EachMenuOfTheMenuBarIsInTheTreeWhileOpenWithNamedItems) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::optional<Node> start =
        TreeWhen([](const Node& t) { return MenuBar(t).has_value(); });
    ASSERT_TRUE(start) << "the menu bar never appeared in the tree";
    ASSERT_NO_FATAL_FAILURE(ExpectNamed(*start));

    // Captions and positions are collected once, before any menu is opened, and used for all the
    // clicks below. This holds as long as the window is neither moved nor resized.
    QStringList captions;
    QList<QRect> places;
    for (const Node& button : MenuBar(*start)->children()) {
        if (!button.showing()) continue;
        EXPECT_EQ(button.role().toStdString(), "push button");
        captions.append(button.name());
        places.append(button.extents());
    }
    ASSERT_EQ(captions.join(",").toStdString(), "File,Edit,View,Favorites,Views,Tabs,Help");

    for (qsizetype i = 0; i < captions.size(); ++i) {
        const QString caption = captions[i];
        SCOPED_TRACE(caption.toStdString());
        ASSERT_NO_FATAL_FAILURE(Click(places[i]));
        const std::optional<Node> open =
            TreeWhen([&](const Node& t) { return OpenMenu(t, caption).has_value(); });
        ASSERT_TRUE(open) << "the open menu is not among the application's children";
        ASSERT_NO_FATAL_FAILURE(ExpectNamed(*open));
        // Dereferencing is fine here because TreeWhen returned this tree only after finding the
        // same menu in it.
        const Node menu = *OpenMenu(*open, caption);
        int shown = 0;
        for (const Node& item : menu.children()) {
            // Items that can be ticked must have the plain "menu item" role too; their tick is
            // read from the "checked" state further down.
            EXPECT_TRUE(item.role() == QLatin1String("menu item") ||
                        item.role() == QLatin1String("separator"))
                << item.text();
            if (item.role() == QLatin1String("menu item") && item.has("visible")) ++shown;
        }
        EXPECT_GT(shown, 0) << "no item of the menu is shown";
        // Closed again, the menu leaves the tree.
        ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
        // The wait also keeps the next round's click from arriving while this menu is still open.
        EXPECT_TRUE(TreeWhen([&](const Node& t) { return !OpenMenu(t, caption).has_value(); }))
            << "the closed menu stays in the tree";
    }

    // The View menu's switches say whether they are ticked: the status bar's is.
    const QRect view = places[captions.indexOf(QStringLiteral("View"))];
    ASSERT_NO_FATAL_FAILURE(Click(view));
    const std::optional<Node> open =
        TreeWhen([&](const Node& t) { return OpenMenu(t, QStringLiteral("View")).has_value(); });
    ASSERT_TRUE(open);
    QStringList ticked;
    for (const Node& item : OpenMenu(*open, QStringLiteral("View"))->children()) {
        if (item.has("checked")) ticked << item.name();
    }
    EXPECT_TRUE(ticked.contains(QStringLiteral("Status Bar"))) << ticked.join(",").toStdString();
    // The counter-check: Stop is no switch, so a tree that reported every item as checked would
    // fail here.
    EXPECT_FALSE(ticked.contains(QStringLiteral("Stop"))) << ticked.join(",").toStdString();
    ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
}

TEST_F(AccessibilityProcessTest, TheChevronMenuAndItsSubmenusAreReachableFromTheApplication) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // A narrow window cuts the menu bar: its band shows the chevron.
    ASSERT_EQ(Xdotool({"windowsize", "--sync", window_, "220", "500"}), 0);
    const auto chevronOf = [](const Node& tree) -> std::optional<Node> {
        // The chevron is the button beside the menu bar, in the same band.
        std::optional<Node> found;
        tree.walk([&](const Node& node, const QStringList&) {
            // walk() cannot be stopped early, so later visits return at once and the first match
            // is kept.
            if (found) return;
            bool hasMenuBar = false;
            std::optional<Node> button;
            for (const Node& child : node.children()) {
                if (child.role() == QLatin1String("menu bar")) hasMenuBar = true;
                if (child.role() == QLatin1String("push button") && child.showing()) button = child;
            }
            // Decided after all the children were seen, so it does not matter whether the button
            // comes before or after the menu bar.
            if (hasMenuBar && button) found = button;
        });
        return found;
    };
    // Layout and tree may lag behind the resized window, so the chevron is waited for.
    const std::optional<Node> narrow =
        TreeWhen([&](const Node& t) { return chevronOf(t).has_value(); });
    ASSERT_TRUE(narrow) << "no chevron beside the menu bar";
    const Node chevron = *chevronOf(*narrow);
    EXPECT_EQ(chevron.name().toStdString(), "More");
    ASSERT_NO_FATAL_FAILURE(Click(chevron.extents()));

    const std::optional<Node> open =
        TreeWhen([&](const Node& t) { return OpenMenu(t, chevron.name()).has_value(); });
    ASSERT_TRUE(open) << "the chevron's menu is not among the application's children";
    ASSERT_NO_FATAL_FAILURE(ExpectNamed(*open));
    // Each lent menu is an item whose submenu holds that menu's named items (the Tools menu
    // has no button of its own in the bar and is reached here).
    QStringList submenus;
    for (const Node& item : OpenMenu(*open, chevron.name())->children()) {
        const QList<Node> below = item.children();
        // Plain items and separators have no menu below them and are passed over.
        if (below.isEmpty() || below.first().role() != QLatin1String("popup menu")) continue;
        // Only visible items are collected by name, but a hidden item's submenu must still not be
        // empty.
        if (item.has("visible")) submenus.append(item.name());
        EXPECT_FALSE(below.first().children().isEmpty()) << item.text();
    }
    EXPECT_TRUE(submenus.contains(QStringLiteral("Tools"))) << submenus.join(",").toStdString();
    // Help is the last caption in the bar, so a window 220 pixels wide cuts it off.
    EXPECT_TRUE(submenus.contains(QStringLiteral("Help"))) << submenus.join(",").toStdString();
    ASSERT_EQ(Xdotool({"key", "Escape"}), 0);
}

TEST_F(AccessibilityProcessTest, BarsAndStatusPanelsAreNamedInReadingOrder) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::optional<Node> tree = TreeWhen([](const Node& t) {
        return t
            .find([](const Node& n) {
                return n.role() == QLatin1String("tool bar") && n.showing() &&
                       !n.children().isEmpty();
            })
            .has_value();
    });
    ASSERT_TRUE(tree);
    ASSERT_NO_FATAL_FAILURE(ExpectNamed(*tree));

    // The tool bar's buttons come in the order they stand, from the left.
    const Node toolBar = *tree->find([](const Node& n) {
        return n.role() == QLatin1String("tool bar") && n.name() == QLatin1String("Toolbar");
    });
    QStringList order;
    // Starting at -1 lets a first button at x = 0 pass. The comparison is strict, so two buttons
    // at the same x fail.
    int lastX = -1;
    for (const Node& button : toolBar.children()) {
        if (!button.showing()) continue;
        order.append(button.name());
        EXPECT_GT(button.extents().x(), lastX) << order.join(",").toStdString();
        lastX = button.extents().x();
    }
    EXPECT_EQ(order.first().toStdString(), "Back");

    // The Close All drop-down reads its items in the user's language before it ever opened.
    const std::optional<Node> closeAll = tree->find([](const Node& n) {
        return n.role() == QLatin1String("push button") && n.name() == QLatin1String("Close All");
    });
    ASSERT_TRUE(closeAll);
    ASSERT_FALSE(closeAll->children().isEmpty());
    QStringList items;
    // The button's first child is the menu, and the items are one level below it.
    for (const Node& item : closeAll->children().first().children()) items.append(item.name());
    EXPECT_EQ(items.join(",").toStdString(),
              "Close All,Close All -- Keep Current,Close All -- Show List...");

    // The logo that shows the DMS tab is a named button.
    EXPECT_TRUE(tree->find([](const Node& n) {
        return n.role() == QLatin1String("push button") &&
               n.name() == QLatin1String("DMS Home Tab") && n.showing();
    }));

    // The status bar's panels carry what they are for.
    const Node status =
        *tree->find([](const Node& n) { return n.role() == QLatin1String("status bar"); });
    QStringList panels;
    for (const Node& panel : status.children()) {
        if (panel.role() == QLatin1String("label")) panels.append(panel.name());
    }
    // The joined text checks names and order together; the six entries follow the order of
    // TStatusPanelId.
    EXPECT_EQ(panels.join(",").toStdString(),
              "Status,Pop-up blocked,Secure connection,Privacy,Progress,Security zone");
}

}  // namespace
