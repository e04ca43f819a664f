// Other programs drive a running Brisklet from outside: over a session bus of the test's own
// (the automation object) and over the hand-over socket, as real separate processes on a
// virtual X display, with a small DMS served on 127.0.0.1.

#include "e2e/program_instance.h"
#include "platform/ipc/handover.h"
#include "support/fixture_server.h"
#include "support/test_env.h"
#include "support/virtual_display.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using programtest::EndProcess;
using programtest::Instance;
using programtest::MakeProgramFolder;
using programtest::PrivateBus;
using programtest::ShortTempDir;
using programtest::WaitForProcess;
using testsupport::VirtualDisplay;

// The names as the README documents them for other programs.
constexpr char kService[] = "Corvane.CorvaneApp";
constexpr char kPath[] = "/CorvaneApp";
constexpr char kInterface[] = "Corvane.ICorvaneApp";
// The standard properties interface takes the name of the object's own interface as its first
// argument, so reads go to this one with kInterface inside the call, while Open goes to kInterface
// directly.
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

// A cold start of the engine on a virtual display takes a while on a busy machine.
constexpr int kStartMs = 90000;
// Limit for what an instance does once it is up, such as loading a page or creating its socket.
// Waits that include a program start use kStartMs.
constexpr int kLoadMs = 30000;

// The one-line examples of a section of the README (the lines that start with one of
// `commands`), in their order.
QStringList ReadmeExamples(const QString& heading, const QStringList& commands) {
    // The README is read from the source tree when the test runs, so editing its examples changes
    // what is tested. A missing file or section gives an empty list, which the callers reject by
    // checking the number of examples.
    QFile readme(QStringLiteral(BRISKLET_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    // The heading has to fill a whole line at level two. The newline in front keeps a deeper
    // heading such as "### ..." from matching.
    const qsizetype start = text.indexOf("\n## " + heading + "\n");
    if (start < 0) return {};
    // Searching from start + 1 steps past the section's own heading. For the last section there is
    // no next heading, and mid() with length -1 takes the rest of the text.
    const qsizetype end = text.indexOf("\n## ", start + 1);
    QStringList examples;
    for (const QString& line : text.mid(start, end < 0 ? -1 : end - start).split('\n')) {
        // Trimming lets indented examples match. The prefixes passed in end with a space, so only
        // the command itself matches, not a longer word that begins the same way.
        const QString command = line.trimmed();
        for (const QString& name : commands) {
            if (command.startsWith(name)) examples << command;
        }
    }
    return examples;
}

// The fixture: an X display, a bus, the DMS server and a program folder; instances are started
// by the tests.
class AutomationE2eTest : public ::testing::Test {
protected:
    // A skip or a failed assertion ends SetUp early and the test body does not run, but the
    // members may then be only partly set up. TearDown and the destructors must cope with that.
    void SetUp() override {
        for (const char* tool : {"Xvfb", "dbus-daemon", "xdotool"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                GTEST_SKIP() << tool << " is needed (scripts/deps.sh installs it)";
        }
        // Each page has a title of its own, so the active tab's title tells which page has really
        // loaded, not only which address was asked for.
        server_.serve("/", Page("DMS Home"));
        for (const char* name : {"one", "two", "three", "four", "five", "target"})
            server_.serve(QStringLiteral("/") + name, Page(QStringLiteral("Page %1").arg(name)));
        for (const char* name : {"view-a", "view-b", "socket-view-a", "socket-view-b",
                                 "readme-view-a", "readme-view-b"})
            server_.serve(QStringLiteral("/") + name, Page(name));

        // The display and the bus must run before anything else here uses them: Environment()
        // hands their addresses to every process, and the test's own connection needs the bus
        // address.
        ASSERT_TRUE(display_.start());
        ASSERT_TRUE(bus_.start());
        program_ = ShortTempDir();
        ASSERT_TRUE(program_);
        ASSERT_TRUE(MakeProgramFolder(program_->path(), host()));
        files_ = ShortTempDir();
        ASSERT_TRUE(files_);

        // The name is set just before connecting, so TearDown can tell from an empty name that
        // there is no connection to close.
        busName_ = QStringLiteral("automation-e2e");
        bus_connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_.address(), busName_));
        ASSERT_TRUE(bus_connection_->isConnected());
    }
    void TearDown() override {
        // The instances go first, while the display, the bus and the page server still exist;
        // those are members and outlive TearDown.
        instances_.clear();
        bus_connection_.reset();
        // Qt keeps a named connection open in its own table after the last handle is gone. Every
        // test uses the same name, so without this call the next one would get the old connection,
        // to a bus that has ended, instead of a new one.
        if (!busName_.isEmpty()) QDBusConnection::disconnectFromBus(busName_);
    }

    // The title goes into the markup unescaped, so callers must pass text without HTML special
    // characters.
    static QString Page(const QString& title) {
        return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server_.port()); }
    QString dmsUrl() const { return server_.url("/"); }
    // Usable only between a completed SetUp and TearDown, because the pointer is empty outside
    // that span.
    QDBusConnection& bus() { return *bus_connection_; }

    // The environment a process of this test runs in: the virtual display and the private bus.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        // Without this a child process could still find the Wayland session of the desktop on
        // which the tests are run.
        env.remove("WAYLAND_DISPLAY");
        return env;
    }

    // The fixture owns the instance; the returned pointer is valid until instances_ is cleared,
    // and starting further instances does not move it. A failed start gives nullptr. Success means
    // only that the process was started, so tests still call WaitForHomePage before relying on it.
    // Passing the same sharedRuntimeDir twice makes two instances share one socket.
    Instance* StartInstance(const QString& sharedRuntimeDir = QString()) {
        auto instance = std::make_unique<Instance>();
        if (!instance->start(program_->path() + "/brisklet", Environment(), sharedRuntimeDir))
            return nullptr;
        instances_.push_back(std::move(instance));
        return instances_.back().get();
    }

    // The process that owns the service name now, 0 for none.
    qint64 OwnerPid() {
        // The bus answers with an error while nobody owns the name. The resulting 0 equals no
        // instance's process id, so a polling caller simply keeps waiting.
        const auto reply = bus().interface()->servicePid(QLatin1String(kService));
        return reply.isValid() ? qint64(reply.value()) : 0;
    }

    // The bus counts the current owner as well as those waiting: two running instances give 2, and
    // after one ends the list has 1 entry. A failed call gives an empty list.
    QStringList QueuedOwners() {
        const QDBusMessage reply = bus().call(
            QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", "ListQueuedOwners")
            << QString::fromLatin1(kService));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first().toStringList()
                   : QStringList();
    }

    // This blocks without running the test's events, so the fixture server cannot answer a page
    // request until the call has returned. A reply to Open therefore says nothing about the page,
    // and tests wait for the load separately. Errors and timeouts come back as an error message,
    // not as an exception.
    QDBusMessage Call(const QString& interface, const QString& member, const QVariantList& args) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(kService), QLatin1String(kPath), interface, member);
        // The C++ type inside each variant decides the D-Bus type sent: a QString goes out as a
        // string, a bool as a boolean and an int as an integer. The bad-call cases depend on this.
        message.setArguments(args);
        return bus().call(message, QDBus::Block, 20000);
    }

    // A property's value; an invalid variant when the call failed.
    QVariant Property(const char* name) {
        const QDBusMessage reply =
            Call(kProperties, "Get", {QString::fromLatin1(kInterface), QString::fromLatin1(name)});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QVariant();
        // Get wraps its result in a D-Bus variant, which has to be unpacked once more. An invalid
        // result reads as an empty string or 0, so a poll made before the service answers just
        // fails its comparison.
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    QString ActiveUrl() { return Property("ActiveUrl").toString(); }
    QString ActiveTitle() { return Property("ActiveTitle").toString(); }

    // Waits until the instance owns the name and its home tab shows the DMS page.
    void WaitForHomePage(Instance* instance) {
        // Comparing process ids shows that this very instance answers the property calls below,
        // not another one on the same bus. The assertions here return only from this helper, so
        // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return OwnerPid() == instance->pid(); }, kStartMs))
            << "the instance never took the name " << kService << "\n"
            << instance->output();
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return ActiveUrl() == dmsUrl() && ActiveTitle() == "DMS Home"; }, kStartMs))
            << "active tab: " << ActiveUrl().toStdString() << " / " << ActiveTitle().toStdString()
            << "\n"
            << instance->output();
    }

    // Address and title are read by two separate calls, so they may briefly belong to different
    // pages during a load. Polling until both match settles that.
    bool WaitForActive(const QString& url, const QString& title) {
        return testsupport::WaitUntil([&] { return ActiveUrl() == url && ActiveTitle() == title; },
                                      kLoadMs);
    }

    // The server's record of requests grows over the whole test, so a path that was fetched
    // earlier passes at once. Use a path the test has not asked for before.
    bool WaitForRequest(const QString& path) {
        return testsupport::WaitUntil([&] { return server_.requests().contains(path); }, kLoadMs);
    }

    // Runs a tool with the test's display and bus; its exit code, and what it printed.
    std::pair<int, QString> Run(const QString& program, const QStringList& args,
                                const QProcessEnvironment& env) {
        // The code is -1 when the tool could not start, ran too long or crashed, so 0 always means
        // a regular end.
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, args);
        if (!process.waitForStarted(10000)) return {-1, QString()};
        // Events keep running meanwhile: the fixture server must answer the instance.
        if (!WaitForProcess(process, 30000)) {
            // The process is ended before its output is read, so what it printed up to then still
            // reaches the failure message.
            EndProcess(process);
            return {-1, QString::fromUtf8(process.readAllStandardOutput())};
        }
        const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
        // Error output is added on a line of its own. A test that compares the whole text, for
        // example with "0", therefore also fails when the tool succeeds but prints a warning.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                err.isEmpty() ? out : out + "\n" + err};
    }

    // A view file with the two entries of `names` (file name, then entries name=address).
    QString WriteView(const QString& fileName, const QStringList& entries) {
        // The entries First=a and Second=b give three lines: the group header, then the two
        // entries, each ended by CR LF. An empty return value means that the file could not be
        // written.
        const QString path = files_->filePath(fileName);
        QByteArray text = "[KeeperGroup]\r\n";
        for (const QString& entry : entries) text += entry.toUtf8() + "\r\n";
        return testsupport::WriteFile(path, text) ? path : QString();
    }

    // Members are destroyed in reverse order, so the instances, declared last, would go before the
    // server, bus and display they use. Keep this order when adding members.
    VirtualDisplay display_;
    PrivateBus bus_;
    testsupport::FixtureServer server_;
    std::unique_ptr<QTemporaryDir> program_;
    std::unique_ptr<QTemporaryDir> files_;
    QString busName_;
    std::unique_ptr<QDBusConnection> bus_connection_;
    std::vector<std::unique_ptr<Instance>> instances_;
};

TEST_F(AutomationE2eTest, PropertiesAndOpenFollowTheActiveTab) {
    Instance* brisklet = StartInstance();
    ASSERT_NE(brisklet, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForHomePage(brisklet));

    // The window id is that of a real X window of the process.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Property("Hwnd").toInt() != 0; }, kLoadMs));
    const QVariant hwnd = Property("Hwnd");
    EXPECT_EQ(hwnd.typeId(), QMetaType::Int);
    // X window ids are unsigned 32-bit numbers while the property is a signed int, so a high id
    // arrives negative. The cast restores it: -2147483647 becomes 2147483649, the form xdotool
    // accepts.
    const auto [pidCode, pidText] =
        Run(QStandardPaths::findExecutable("xdotool"),
            {"getwindowpid", QString::number(quint32(hwnd.toInt()))}, Environment());
    EXPECT_EQ(pidCode, 0) << pidText.toStdString();
    EXPECT_EQ(pidText.toLongLong(), brisklet->pid());

    struct Case {
        QString location;
        bool newTab;
        QString url;  // expected active address afterwards
        QString title;
    };
    // The extension is in upper case and the lines end with CR LF here; the socket test uses a
    // lower-case extension and plain LF, so both forms are covered.
    const QString shortcut = files_->filePath("Target.URL");
    ASSERT_TRUE(testsupport::WriteFile(
        shortcut, "[InternetShortcut]\r\nURL=" + server_.url("/target").toUtf8() + "\r\n"));
    const Case cases[] = {
        {server_.url("/one"), true, server_.url("/one"), "Page one"},
        {server_.url("/two"), false, server_.url("/two"), "Page two"},
        // An empty location only brings the window to the front.
        {"", true, server_.url("/two"), "Page two"},
        // An internet shortcut opens its address.
        {shortcut, false, server_.url("/target"), "Page target"},
    };
    // The cases share one instance and build on each other. "/one" opens in a new tab, "/two"
    // replaces it there, and the empty location must leave "/two" active even though its new-tab
    // flag is true.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        const QDBusMessage reply = Call(kInterface, "Open", {c.location, c.newTab});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_TRUE(reply.arguments().isEmpty());
        EXPECT_TRUE(WaitForActive(c.url, c.title))
            << ActiveUrl().toStdString() << " / " << ActiveTitle().toStdString();
    }

    // GetAll gives the three properties together.
    const QDBusMessage all = Call(kProperties, "GetAll", {QString::fromLatin1(kInterface)});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    // The map arrives still packed as a D-Bus argument, and qdbus_cast unpacks it into a
    // QVariantMap.
    const QVariantMap values = qdbus_cast<QVariantMap>(all.arguments().first());
    EXPECT_EQ(values.value("ActiveTitle").toString(), "Page target");
    EXPECT_EQ(values.value("ActiveUrl").toString(), server_.url("/target"));
    EXPECT_EQ(values.value("Hwnd").toInt(), hwnd.toInt());
}

TEST_F(AutomationE2eTest, BadCallsGetErrorRepliesAndChangeNothing) {
    Instance* brisklet = StartInstance();
    ASSERT_NE(brisklet, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForHomePage(brisklet));

    struct Case {
        const char* what;
        QString interface;
        QString member;
        QVariantList args;
        QString error;
    };
    // Each case breaks one thing and keeps the rest well formed, so the error name points at that
    // one mistake. The value for Set, for instance, is wrapped in a QDBusVariant as the call
    // requires, so it is refused for being a write and not for its type.
    const Case cases[] = {
        {"Open without its flag",
         kInterface,
         "Open",
         {server_.url("/one")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Open with a number for the location",
         kInterface,
         "Open",
         {42, true},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Open with the arguments swapped",
         kInterface,
         "Open",
         {true, server_.url("/one")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"Open with a text for the flag",
         kInterface,
         "Open",
         {server_.url("/one"), QStringLiteral("true")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a member the interface lacks",
         kInterface,
         "Close",
         {},
         "org.freedesktop.DBus.Error.UnknownMethod"},
        {"a property the interface lacks",
         kProperties,
         "Get",
         {QString::fromLatin1(kInterface), QStringLiteral("Title")},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"writing a property",
         kProperties,
         "Set",
         {QString::fromLatin1(kInterface), QStringLiteral("ActiveUrl"),
          QVariant::fromValue(QDBusVariant(server_.url("/one")))},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDBusMessage reply = Call(c.interface, c.member, c.args);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), c.error) << reply.errorMessage().toStdString();
    }
    // The instance still serves, and none of the calls opened anything.
    EXPECT_EQ(ActiveUrl(), dmsUrl());
    // All the cases that carry an address use "/one", so this single check covers them.
    EXPECT_FALSE(server_.requests().contains("/one"));
    EXPECT_EQ(brisklet->process().state(), QProcess::Running);
}

TEST_F(AutomationE2eTest, OpenWithAViewFileOpensItsTabs) {
    Instance* brisklet = StartInstance();
    ASSERT_NE(brisklet, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForHomePage(brisklet));

    // The extension is matched without regard to case; the file was written on Windows.
    const QString view = WriteView(
        "Monday.KGP", {"Alpha=" + server_.url("/view-a"), "blank2=*" + server_.url("/view-b")});
    // An empty path must stop the test here, because Open accepts an empty location and the call
    // below would succeed without opening a view.
    ASSERT_FALSE(view.isEmpty());
    // The new-tab flag is false, yet each entry of the view is still expected to get its own tab.
    const QDBusMessage reply = Call(kInterface, "Open", {view, false});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();

    // Both entries are fetched, each in a tab of its own; new tabs come to the front at the
    // start of a run, so the last entry's tab ends up active. The view file itself is never
    // shown as a page.
    EXPECT_TRUE(WaitForRequest("/view-a")) << server_.requests().join(' ').toStdString();
    EXPECT_TRUE(WaitForRequest("/view-b")) << server_.requests().join(' ').toStdString();
    EXPECT_TRUE(WaitForActive(server_.url("/view-b"), "view-b"))
        << ActiveUrl().toStdString() << " / " << ActiveTitle().toStdString();
}

TEST_F(AutomationE2eTest, TheLocalSocketHandsOverAddressesShortcutsAndViews) {
    Instance* brisklet = StartInstance();
    ASSERT_NE(brisklet, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForHomePage(brisklet));
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return QFileInfo::exists(brisklet->socketPath()); }, kLoadMs));

    const QString sender = testsupport::programDir() + "/handover_send";
    // Run returns two results: the helper's exit code tells whether the exchange worked, and the
    // text it printed is the instance's answer.
    const auto send = [&](int code, const QString& text) {
        return Run(sender, {QString::number(code), text, "10000", brisklet->socketPath()},
                   Environment());
    };

    // Code 1: a new tab, which becomes the active one.
    auto [code, answer] = send(1, server_.url("/three"));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answer, "0");
    EXPECT_TRUE(WaitForActive(server_.url("/three"), "Page three")) << ActiveUrl().toStdString();

    // Code 2 with an internet shortcut: its address in the active tab.
    const QString shortcut = files_->filePath("Four.url");
    ASSERT_TRUE(testsupport::WriteFile(
        shortcut, "[InternetShortcut]\nURL=" + server_.url("/four").toUtf8() + "\n"));
    std::tie(code, answer) = send(2, shortcut);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answer, "0");
    EXPECT_TRUE(WaitForActive(server_.url("/four"), "Page four")) << ActiveUrl().toStdString();

    // Another code is answered and otherwise ignored.
    std::tie(code, answer) = send(3, server_.url("/five"));
    // The exit code is 0 for an ignored code too; only the answer, 1 instead of 0, tells it apart
    // from an accepted one.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answer, "1");

    // A view file opens its entries.
    const QString view = WriteView("Socket.kgp", {"First=" + server_.url("/socket-view-a"),
                                                  "Second=" + server_.url("/socket-view-b")});
    std::tie(code, answer) = send(1, view);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(answer, "0");
    EXPECT_TRUE(WaitForRequest("/socket-view-a")) << server_.requests().join(' ').toStdString();
    EXPECT_TRUE(WaitForRequest("/socket-view-b")) << server_.requests().join(' ').toStdString();
    // Waiting for this last page also gives the address sent with the ignored code time to show up
    // in the requests before the check below.
    EXPECT_TRUE(WaitForActive(server_.url("/socket-view-b"), "socket-view-b"))
        << ActiveUrl().toStdString();

    // The ignored code opened nothing.
    EXPECT_FALSE(server_.requests().contains("/five"));
}

TEST_F(AutomationE2eTest, TheReadmeExamplesWorkAsDocumented) {
    if (QStandardPaths::findExecutable("gdbus").isEmpty() ||
        QStandardPaths::findExecutable("dbus-send").isEmpty())
        GTEST_SKIP() << "gdbus (libglib2.0-bin) and dbus-send (dbus) are needed";
    Instance* brisklet = StartInstance();
    ASSERT_NE(brisklet, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForHomePage(brisklet));

    // The example lines of the README's D-Bus section, as a user would paste them.
    const QStringList examples =
        ReadmeExamples("Driving Brisklet from another program (D-Bus)", {"gdbus ", "dbus-send "});
    // This catches a renamed or missing section. The flags at the end of the test check that each
    // kind of example was really there.
    ASSERT_GE(examples.size(), 4);

    // The shell the examples run in: the test's bus as the session bus, and a home whose
    // Views folder holds the view the dbus-send example names.
    const QString client = files_->filePath("client");
    // This path has to agree with the one in the README's dbus-send example; if one changes, the
    // other must follow.
    const QString views = client + "/.local/share/Marrowby/brisk/Views/";
    ASSERT_TRUE(testsupport::WriteFile(
        views + "Monday.kgp", "[KeeperGroup]\nReadme A=" + server_.url("/readme-view-a").toUtf8() +
                                  "\nReadme B=" + server_.url("/readme-view-b").toUtf8() + "\n"));
    QProcessEnvironment env = Environment();
    // Only the shell that runs the examples gets this home. The instance is already running with
    // the environment it was started with.
    env.insert("HOME", client);

    const QString exampleAddress = "http://example.com/";
    const QString address = server_.url("/one");
    bool sawOpen = false, sawTitle = false, sawGetAll = false, sawView = false,
         sawIntrospect = false;
    // The order of the examples in the README matters. The gdbus Open has to come before the two
    // property reads, which expect "Page one", and the dbus-send view before the introspection,
    // which expects the view's last page. The loop takes a copy of each line because the address
    // in it is replaced.
    for (QString command : examples) {
        SCOPED_TRACE(command.toStdString());
        command.replace(exampleAddress, address);
        // Going through the shell makes quotes and variables in the example work as they do in a
        // terminal.
        const auto [code, out] = Run("/bin/sh", {"-c", command}, env);
        ASSERT_EQ(code, 0) << out.toStdString();
        if (command.contains(".Open ") && command.startsWith("gdbus ")) {
            sawOpen = true;
            EXPECT_EQ(out, "()");
            ASSERT_TRUE(WaitForActive(address, "Page one")) << ActiveUrl().toStdString();
        } else if (command.contains("Properties.Get ") && command.endsWith(" ActiveTitle")) {
            sawTitle = true;
            // gdbus prints a reply as a tuple: the angle brackets mark the variant that Get
            // returns, and the comma belongs to a tuple with one element.
            EXPECT_EQ(out, "(<'Page one'>,)");
        } else if (command.contains("Properties.GetAll ")) {
            sawGetAll = true;
            EXPECT_TRUE(out.contains("'ActiveTitle': <'Page one'>")) << out.toStdString();
            EXPECT_TRUE(out.contains("'ActiveUrl': <'" + address + "'>")) << out.toStdString();
            // The id may be negative, being a signed int, but must not be 0: the pattern accepts
            // 4194311 and -5 and rejects 0.
            EXPECT_TRUE(out.contains(QRegularExpression("'Hwnd': <-?[1-9][0-9]*>")))
                << out.toStdString();
        } else if (command.startsWith("dbus-send ") && command.contains(".Open ")) {
            sawView = true;
            EXPECT_TRUE(out.startsWith("method return")) << out.toStdString();
            EXPECT_TRUE(WaitForRequest("/readme-view-a"))
                << server_.requests().join(' ').toStdString();
            EXPECT_TRUE(WaitForRequest("/readme-view-b"))
                << server_.requests().join(' ').toStdString();
            EXPECT_TRUE(testsupport::WaitUntil(
                [&] { return ActiveUrl() == server_.url("/readme-view-b"); }, kLoadMs))
                << ActiveUrl().toStdString();
        } else if (command.startsWith("gdbus introspect ")) {
            sawIntrospect = true;
            // These are regular expressions. The \s+ parts allow for the spacing and line breaks
            // gdbus puts between arguments, and the address is escaped so that its dots match only
            // dots.
            const QString expected[] = {
                "interface Corvane.ICorvaneApp",
                R"(Open\(in\s+s Location,\s+in\s+b New\);)",
                // The view's last tab is active by now.
                R"(readonly s ActiveTitle = '[^']*';)",
                R"(readonly s ActiveUrl = ')" +
                    QRegularExpression::escape(server_.url("/readme-view-b")) + "';",
                R"(readonly i Hwnd = -?[1-9][0-9]*;)",
            };
            for (const QString& pattern : expected)
                EXPECT_TRUE(out.contains(QRegularExpression(pattern)))
                    << pattern.toStdString() << "\n"
                    << out.toStdString();
        }
    }
    // An example that fits none of the branches is still run and has to exit with 0, but it sets
    // no flag.
    EXPECT_TRUE(sawOpen && sawTitle && sawGetAll && sawView && sawIntrospect)
        << "the README lacks one of its examples";
}

TEST_F(AutomationE2eTest, TheReadmeSocketExampleHandsOverAnAddress) {
    if (QStandardPaths::findExecutable("python3").isEmpty())
        GTEST_SKIP() << "the README's socket example needs python3";
    Instance* brisklet = StartInstance();
    ASSERT_NE(brisklet, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForHomePage(brisklet));
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return QFileInfo::exists(brisklet->socketPath()); }, kLoadMs));

    const QStringList examples =
        ReadmeExamples("Handing an address to a running Brisklet", {"python3 "});
    ASSERT_EQ(examples.size(), 1);
    QString command = examples.first();
    // This makes sure that the example sends code 1 and that the replacement below finds its
    // address. Otherwise the command would run with the outside address.
    ASSERT_TRUE(command.endsWith(" 1 https://example.com/")) << command.toStdString();
    command.replace("https://example.com/", server_.url("/two"));

    QProcessEnvironment env = Environment();
    // The command itself is not given a socket path, so the runtime folder in its environment has
    // to be the one this instance uses.
    env.insert("XDG_RUNTIME_DIR", brisklet->runtimeDir());
    const auto [code, out] = Run("/bin/sh", {"-c", command}, env);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out, "0");
    EXPECT_TRUE(WaitForActive(server_.url("/two"), "Page two")) << ActiveUrl().toStdString();
}

TEST_F(AutomationE2eTest, ASecondInstanceQueuesForTheNameAndTakesItOverWhenTheFirstEnds) {
    Instance* first = StartInstance();
    ASSERT_NE(first, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForHomePage(first));
    const int firstWindow = Property("Hwnd").toInt();

    // WaitForHomePage cannot be used for the second instance yet: the first owns the name and
    // answers every property call. The length of the queue shows that the second has arrived.
    Instance* second = StartInstance();
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QueuedOwners().size() == 2; }, kStartMs))
        << second->output();
    // The first still serves every call.
    EXPECT_EQ(OwnerPid(), first->pid());
    EXPECT_EQ(Property("Hwnd").toInt(), firstWindow);

    // The session ends the first instance; it closes its window and ends by itself.
    first->process().terminate();
    ASSERT_TRUE(WaitForProcess(first->process(), 60000)) << first->output();
    // A process that SIGTERM simply kills is reported by Qt as a crash, so a normal exit shows
    // that the instance handled the signal and shut itself down.
    EXPECT_EQ(first->process().exitStatus(), QProcess::NormalExit) << first->output();
    EXPECT_EQ(first->process().exitCode(), 0);

    // The name passes to the second instance, whose own window now answers.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return OwnerPid() == second->pid(); }, kLoadMs));
    EXPECT_EQ(QueuedOwners().size(), 1);
    // The longer start limit applies because the second instance may have joined the queue before
    // its own home page was loaded.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ActiveUrl() == dmsUrl(); }, kStartMs))
        << second->output();
    const int secondWindow = Property("Hwnd").toInt();
    EXPECT_NE(secondWindow, 0);
    EXPECT_NE(secondWindow, firstWindow);

    const QDBusMessage reply = Call(kInterface, "Open", {server_.url("/five"), true});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(WaitForActive(server_.url("/five"), "Page five")) << ActiveUrl().toStdString();
}

TEST_F(AutomationE2eTest, TheSocketPassesToASurvivingInstanceHoweverTheServingOneEnds) {
    const QString sender = testsupport::programDir() + "/handover_send";
    // SIGTERM lets the first instance clean up after itself. SIGKILL cannot be caught, so nothing
    // is tidied and the survivor has to cope with a socket file left behind.
    const std::pair<int, const char*> endings[] = {{SIGTERM, "SIGTERM"}, {SIGKILL, "SIGKILL"}};
    for (const auto& [how, name] : endings) {
        SCOPED_TRACE(name);
        // Two instances of one user's session: one runtime folder, so one socket.
        const auto runtime = ShortTempDir();
        ASSERT_TRUE(runtime);
        QFile::setPermissions(runtime->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = runtime->path() + "/" + QLatin1String(platform::kHandOverName);
        const auto send = [&](const QString& path) {
            return Run(sender, {"1", server_.url(path), "10000", socket}, Environment());
        };

        Instance* first = StartInstance(runtime->path());
        ASSERT_NE(first, nullptr);
        ASSERT_NO_FATAL_FAILURE(WaitForHomePage(first));
        // The first instance must have its socket in place before the second starts, or it would
        // be open which of the two serves it.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo::exists(socket); }, kLoadMs));
        Instance* second = StartInstance(runtime->path());
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return QueuedOwners().size() == 2; }, kStartMs))
            << second->output();

        // The first serves the socket while it runs.
        EXPECT_EQ(send("/one"), std::make_pair(0, QString("0")));
        EXPECT_TRUE(WaitForActive(server_.url("/one"), "Page one")) << ActiveUrl().toStdString();
        EXPECT_EQ(OwnerPid(), first->pid());

        ::kill(pid_t(first->pid()), how);
        // Only the end of the process is checked, not how it ended, since a killed process never
        // reports a normal exit.
        ASSERT_TRUE(WaitForProcess(first->process(), 60000)) << first->output();

        // The second takes the bus name and the socket, and opens what is handed over.
        ASSERT_TRUE(testsupport::WaitUntil([&] { return OwnerPid() == second->pid(); }, kLoadMs));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return ActiveUrl() == dmsUrl(); }, kStartMs))
            << second->output();
        // The bus name and the socket need not change hands at the same moment, so the send is
        // repeated until it is answered with 0. A failed attempt yields some other text and is
        // tried again.
        EXPECT_TRUE(testsupport::WaitUntil([&] { return send("/two").second == "0"; }, kLoadMs))
            << second->output();
        EXPECT_TRUE(WaitForActive(server_.url("/two"), "Page two")) << ActiveUrl().toStdString();
        EXPECT_EQ(OwnerPid(), second->pid());
        EXPECT_TRUE(QFileInfo::exists(socket));

        // Both instances must be gone before the next round: a survivor would still hold the bus
        // name and make the queue longer than the 2 expected there. It also has to happen before
        // this round's runtime folder is removed at the end of the loop body.
        instances_.clear();
    }
}

}  // namespace
