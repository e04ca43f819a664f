// The main window's keys as a person types them: the whole program on an X display of its own
// under a window manager, keys typed with xdotool while the page has the keyboard focus. What
// happened is read from outside: the active tab through the automation object on a private
// session bus, and the pages the fixture server was asked for.

#include "e2e/program_instance.h"
#include "support/fixture_server.h"
#include "support/test_env.h"
#include "support/virtual_display.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

using programtest::EndProcess;
using programtest::Instance;
using programtest::PrivateBus;
using programtest::ShortTempDir;
using testsupport::VirtualDisplay;

constexpr int kStartMs = 90000;
constexpr int kLoadMs = 30000;

QString Page(const QString& title, const QString& body = QString()) {
    return "<html><head><title>" + title + "</title></head><body>" +
           (body.isEmpty() ? title : body) + "</body></html>";
}

class KeysProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox", "dbus-daemon", "xdotool"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is needed (scripts/deps.sh installs it)";
        }
        // The DMS logs the user on, so closed pages may be opened again.
        server_.serve("/", Page("DMS Home", R"(DMS Home<script>
            window.addEventListener('load', function () { window.external.userloggedon(); });
            </script>)"));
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

        ASSERT_TRUE(display_.start());
        QProcessEnvironment wmEnv = QProcessEnvironment::systemEnvironment();
        wmEnv.insert("DISPLAY", display_.display());
        windowManager_.setProcessEnvironment(wmEnv);
        windowManager_.start("openbox", {"--sm-disable"});
        ASSERT_TRUE(windowManager_.waitForStarted(10000));
        ASSERT_TRUE(bus_.start());
        program_ = ShortTempDir();
        ASSERT_TRUE(program_);
        ASSERT_TRUE(programtest::MakeProgramFolder(program_->path(), host()));
        busName_ = QStringLiteral("keys-process");
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), busName_));
        ASSERT_TRUE(connection_->isConnected());
    }
    void TearDown() override {
        instance_.reset();
        connection_.reset();
        if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
        EndProcess(windowManager_);
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.port()); }
    QString Url(const char* path) const { return server_.url(QString::fromLatin1(path)); }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        env.remove("WAYLAND_DISPLAY");
        return env;
    }

    // Starts the program and brings its window to the front once the DMS page is loaded.
    void StartProgram() {
        instance_ = std::make_unique<Instance>();
        ASSERT_TRUE(instance_->start(program_->path() + "/brisklet", Environment()));
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                const auto pid = connection_->interface()->servicePid("Corvane.CorvaneApp");
                return pid.isValid() && qint64(pid.value()) == instance_->pid();
            },
            kStartMs))
            << instance_->output();
        ASSERT_TRUE(WaitForActive(Url("/"), "DMS Home")) << instance_->output();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Property("Hwnd").toInt() != 0; }, kLoadMs));
        window_ = QString::number(quint32(Property("Hwnd").toInt()));
        ASSERT_EQ(Xdotool({"windowactivate", "--sync", window_}).first, 0);
    }

    QDBusMessage Call(const QString& interface, const QString& member, const QVariantList& args) {
        QDBusMessage message =
            QDBusMessage::createMethodCall("Corvane.CorvaneApp", "/CorvaneApp", interface, member);
        message.setArguments(args);
        return connection_->call(message, QDBus::Block, 20000);
    }
    QVariant Property(const char* name) {
        const QDBusMessage reply =
            Call("org.freedesktop.DBus.Properties", "Get",
                 {QStringLiteral("Corvane.ICorvaneApp"), QString::fromLatin1(name)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QVariant();
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QString ActiveUrl() { return Property("ActiveUrl").toString(); }
    QString ActiveTitle() { return Property("ActiveTitle").toString(); }
    bool WaitForActive(const QString& url, const QString& title = QString()) {
        return testsupport::WaitUntil(
            [&] { return ActiveUrl() == url && (title.isNull() || ActiveTitle() == title); },
            kLoadMs);
    }
    std::string Active() { return (ActiveUrl() + " / " + ActiveTitle()).toStdString(); }

    // Opens a page in a new tab, as another program asks the running one to.
    void OpenInNewTab(const char* path, const char* title) {
        const QDBusMessage reply = Call("Corvane.ICorvaneApp", "Open", {Url(path), true});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_TRUE(WaitForActive(Url(path), title)) << Active();
    }

    // Runs xdotool on the test's display; its exit code and what it printed.
    std::pair<int, QString> Xdotool(const QStringList& args) {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(QStandardPaths::findExecutable("xdotool"), args);
        if (!process.waitForStarted(10000)) return {-1, QString()};
        // The fixture server keeps answering meanwhile.
        if (!programtest::WaitForProcess(process, 30000)) {
            EndProcess(process);
            return {-1, QString()};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }

    // Clicks into the page at a share of the window's width and height (the bars take the top
    // and the status bar the bottom, so 0.6 of the height is always the page).
    void ClickPage(double x, double y) {
        const auto [code, geometry] = Xdotool({"getwindowgeometry", "--shell", window_});
        ASSERT_EQ(code, 0);
        const auto value = [&geometry](const char* name) {
            const QRegularExpression re(QString::fromLatin1(name) + "=(\\d+)");
            return re.match(geometry).captured(1).toInt();
        };
        const int width = value("WIDTH");
        const int height = value("HEIGHT");
        ASSERT_GT(width, 100);
        ASSERT_GT(height, 100);
        ASSERT_EQ(Xdotool({"mousemove", "--window", window_, QString::number(int(width * x)),
                           QString::number(int(height * y)), "click", "1"})
                      .first,
                  0);
    }

    // Types keys (xdotool names such as "ctrl+w") into whatever has the keyboard focus.
    void Type(const QStringList& keys) {
        ASSERT_EQ(Xdotool(QStringList{"key", "--delay", "60"} + keys).first, 0);
    }

    VirtualDisplay display_;
    QProcess windowManager_;
    PrivateBus bus_;
    testsupport::FixtureServer server_;
    std::unique_ptr<QTemporaryDir> program_;
    QString busName_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<Instance> instance_;
    QString window_;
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

    // Elsewhere the window takes it: the page never sees the key, though it sees the next one.
    ASSERT_NO_FATAL_FAILURE(OpenInNewTab("/keys", "Keys"));
    ASSERT_NO_FATAL_FAILURE(ClickPage(0.5, 0.6));
    ASSERT_NO_FATAL_FAILURE(Type({"ctrl+b", "z"}));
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
