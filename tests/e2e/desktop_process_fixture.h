#pragma once

// What the tests that drive the whole program on a desktop share: an X display of the test's
// own with a window manager, a private session bus, the program started from a program folder
// whose "brisk.ini" names the fixture server, xdotool for keys and clicks, and the automation
// object to read the active tab from outside.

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

namespace programtest {

constexpr int kStartMs = 90000;
constexpr int kLoadMs = 30000;

inline QString Page(const QString& title, const QString& body = QString()) {
    return "<html><head><title>" + title + "</title></head><body>" +
           (body.isEmpty() ? title : body) + "</body></html>";
}

class DesktopProcessTest : public ::testing::Test {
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
        busName_ = QStringLiteral("desktop-process");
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

    testsupport::VirtualDisplay display_;
    QProcess windowManager_;
    PrivateBus bus_;
    testsupport::FixtureServer server_;
    std::unique_ptr<QTemporaryDir> program_;
    QString busName_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<Instance> instance_;
    QString window_;
};

}  // namespace programtest
