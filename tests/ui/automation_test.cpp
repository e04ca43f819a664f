/*
 * Tests the D-Bus automation service by calling it from outside, as another program would. The
 * fixture tests put an AutomationService on a private bus connection, point it at a FakeWindow,
 * run gdbus or dbus-send as a child process, and compare the printed reply with what the fake
 * holds or recorded. Service and window live in the test process, so its event loop has to run
 * while a client waits for an answer. The remaining tests need no session bus: they cover fixed
 * names, a failed connection, native window ids, command-line switches and the service file used
 * for starting by the bus.
 */
#include "platform/ipc/automation.h"

#include "platform/ipc/handover.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using platform::AutomationService;
using platform::AutomationStartMode;
using platform::kAutomationInterface;
using platform::kAutomationPath;

// The name the tests serve under: one of this test program's own, so test programs sharing a
// bus (or a running Brisklet) do not take it from each other.
QString ServiceName() {
    // The process id makes the name differ between test programs that run at the same time. Within
    // one program the name stays the same, which the queueing test relies on when two services ask
    // for it.
    return QStringLiteral("%1.Test%2")
        .arg(QLatin1String(platform::kAutomationService))
        .arg(QCoreApplication::applicationPid());
}

// A main window as the automation object sees it.
class FakeWindow : public platform::AutomationTarget {
public:
    QString title;
    QString url;
    qint64 id = 0;
    // Makes the title and URL reads throw. windowId and openHandedOver ignore it, so a test can
    // show that one failing read leaves the other members working.
    bool failReads = false;
    // Each open request in order of arrival, as the text and the new-tab flag.
    std::vector<std::pair<QString, bool>> opened;
    // Every call must come on the thread that owns the window.
    mutable bool offThread = false;

    QString activeTitle() const override {
        CheckThread();
        // The service has to catch this and turn it into an error reply; the message text is
        // looked for in the client's output.
        if (failReads) throw std::runtime_error("the tab went away");
        return title;
    }
    QString activeUrl() const override {
        CheckThread();
        if (failReads) throw std::runtime_error("the tab went away");
        return url;
    }
    qint64 windowId() const override {
        CheckThread();
        return id;
    }
    void openHandedOver(const QString& text, bool newTab) override {
        CheckThread();
        opened.emplace_back(text, newTab);
    }

private:
    void CheckThread() const {
        // The flag is only ever set, so one call from a wrong thread is still visible when the
        // test checks it at the end. It is mutable because the const getters record into it too.
        if (QThread::currentThread() != qApp->thread()) offThread = true;
    }
};

// The defaults describe a client that never started: not finished, exit code -1 and no output.
// Check finished before trusting exitCode, since a client that timed out has no real exit code.
struct ClientResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a D-Bus client program as a separate process. This process keeps serving while it waits.
ClientResult RunClient(const QString& program, const QStringList& arguments) {
    ClientResult result;
    QProcess process;
    // The spy is connected before the process starts, so the finished signal has a receiver from
    // the beginning.
    QSignalSpy done(&process, &QProcess::finished);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return result;
    // QSignalSpy::wait runs the event loop, and that is what lets the service in this same process
    // answer the client. QProcess::waitForFinished would block the thread instead, and the client
    // would wait for a reply that could not come.
    result.finished = done.wait(20000);
    result.exitCode = process.exitCode();
    // Trimming drops the newline the tools print last, so replies can be compared as whole
    // strings.
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return result;
}

// Builds a gdbus command line for the object under test. The method must be given with its
// interface in front, and its arguments follow as separate words.
QStringList CallArgs(const QString& method, const QStringList& args) {
    return QStringList{"call",          "--session",     "--dest",   ServiceName(),
                       "--object-path", kAutomationPath, "--method", method} +
           args;
}

// Reads one property through the standard Properties interface. gdbus prints the reply as a tuple
// holding a variant, so a title of Second comes back as (<'Second'>,) and that whole text is what
// the tests compare.
ClientResult GetProperty(const QString& name) {
    return RunClient("gdbus",
                     CallArgs("org.freedesktop.DBus.Properties.Get", {kAutomationInterface, name}));
}

class AutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests below can take the
        // bus and both tools for granted. TearDown still runs and then finds nothing to release.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no D-Bus session bus (run the tests under dbus-run-session)";
        if (QStandardPaths::findExecutable("gdbus").isEmpty() ||
            QStandardPaths::findExecutable("dbus-send").isEmpty())
            GTEST_SKIP() << "gdbus and dbus-send are needed to call from another process";
    }

    void TearDown() override {
        // Services go first, while their connections are still open, so that they can give up the
        // bus name. Only then are the connections closed.
        services_.clear();
        for (const QString& name : connectionNames_) QDBusConnection::disconnectFromBus(name);
    }

    // A connection of its own for each service, as each instance of the program has.
    QDBusConnection NewConnection() {
        // Static, so the number goes on rising across tests. Qt keeps connections by name for the
        // whole process, and a repeated name could lead to a connection that is already in use.
        static int counter = 0;
        const QString name = QStringLiteral("automation-test-%1").arg(++counter);
        connectionNames_ << name;
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }

    // The fixture owns the service; the returned pointer is good until services_ is cleared. The
    // target is set before start, so the first call already finds the window. A failed start is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    AutomationService* StartService(platform::AutomationTarget* target) {
        auto service = std::make_unique<AutomationService>(nullptr, ServiceName());
        service->setTarget(target);
        EXPECT_TRUE(service->start(NewConnection()));
        services_.push_back(std::move(service));
        return services_.back().get();
    }

    QString NameOwner() const {
        // Asks the bus over the shared session connection, independent of the services' own ones.
        // A name without an owner gives an error reply, which becomes an empty string here.
        const auto reply = QDBusConnection::sessionBus().interface()->serviceOwner(ServiceName());
        return reply.isValid() ? reply.value() : QString();
    }

    std::vector<std::unique_ptr<AutomationService>> services_;
    QStringList connectionNames_;
};

// Pins the names that outside callers write into their own code; changing one breaks those
// callers. The service is built with defaults and never started, so no bus is needed.
TEST(AutomationNames, TheProgramsServiceName) {
    EXPECT_EQ(AutomationService().serviceName(), QStringLiteral("Corvane.CorvaneApp"));
    EXPECT_STREQ(platform::kAutomationPath, "/CorvaneApp");
    EXPECT_STREQ(platform::kAutomationInterface, "Corvane.ICorvaneApp");
}

TEST_F(AutomationTest, PropertiesAnswerFromTheWindow) {
    FakeWindow window;
    window.title = QStringLiteral("Quarterly Report — Draft");
    window.url = QStringLiteral("http://dms.example/doc?id=7&v=2");
    // The replies show it in decimal: 0x4a00007 is 77594631, so the Hwnd read below must print
    // (<77594631>,).
    window.id = 0x4a00007;
    AutomationService* service = StartService(&window);
    ASSERT_TRUE(service->ownsName());

    const ClientResult title = GetProperty("ActiveTitle");
    ASSERT_TRUE(title.finished);
    EXPECT_EQ(title.exitCode, 0) << title.err.toStdString();
    // The dash is outside ASCII, so this also checks that the text survives the trip through UTF-8
    // and back.
    EXPECT_EQ(title.out, QStringLiteral("(<'Quarterly Report — Draft'>,)"));

    const ClientResult url = GetProperty("ActiveUrl");
    EXPECT_EQ(url.out, QStringLiteral("(<'http://dms.example/doc?id=7&v=2'>,)"));

    const ClientResult hwnd = GetProperty("Hwnd");
    EXPECT_EQ(hwnd.out, QStringLiteral("(<%1>,)").arg(0x4a00007));

    // The same values follow the window as it changes.
    window.title = QStringLiteral("Second");
    // The fake sends no change notice, so this passes only if the service asks the window again on
    // each read.
    EXPECT_EQ(GetProperty("ActiveTitle").out, QStringLiteral("(<'Second'>,)"));

    // All at once, typed: the string, string and 32-bit integer callers rely on.
    const ClientResult all = RunClient(
        "gdbus", CallArgs("org.freedesktop.DBus.Properties.GetAll", {kAutomationInterface}));
    EXPECT_TRUE(all.out.contains("'ActiveTitle': <'Second'>")) << all.out.toStdString();
    // gdbus writes a type name before integers of other widths, as in int64 5. Bare digits after
    // the bracket therefore show a 32-bit signed value.
    EXPECT_TRUE(all.out.contains(QStringLiteral("'Hwnd': <%1>").arg(0x4a00007)))
        << all.out.toStdString();
    EXPECT_FALSE(window.offThread);
}

TEST_F(AutomationTest, OpenReachesTheWindowWithTheNewTabFlag) {
    FakeWindow window;
    StartService(&window);

    struct Case {
        QString location;
        bool newTab;
    };
    const std::vector<Case> cases = {
        {"http://example.com/", true},
        {"http://example.com/other", false},
        {"", false},  // only raises the window
        {"/tmp/my views/Monday.KGP", true},
    };
    // Each client has ended before the next starts, so the recorded order matches the table and
    // can be compared by index below.
    for (const Case& c : cases) {
        const ClientResult call =
            RunClient("gdbus", CallArgs(QStringLiteral("%1.Open").arg(kAutomationInterface),
                                        {c.location, c.newTab ? "true" : "false"}));
        ASSERT_TRUE(call.finished);
        EXPECT_EQ(call.exitCode, 0) << call.err.toStdString();
        // An empty tuple: Open succeeds without returning a value.
        EXPECT_EQ(call.out, "()");
    }
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(window.opened.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(window.opened[i].first, cases[i].location) << i;
        EXPECT_EQ(window.opened[i].second, cases[i].newTab) << i;
    }

    // The other standard tool, as the description shows it.
    const ClientResult send = RunClient(
        "dbus-send", {"--session", "--print-reply", QStringLiteral("--dest=%1").arg(ServiceName()),
                      kAutomationPath, QStringLiteral("%1.Open").arg(kAutomationInterface),
                      "string:https://example.org/a b", "boolean:false"});
    EXPECT_EQ(send.exitCode, 0) << send.err.toStdString();
    ASSERT_EQ(window.opened.size(), cases.size() + 1);
    EXPECT_EQ(window.opened.back(), std::make_pair(QString("https://example.org/a b"), false));
    EXPECT_FALSE(window.offThread);
}

TEST_F(AutomationTest, WrongCallsAreRefusedAndChangeNothing) {
    FakeWindow window;
    window.title = "kept";
    StartService(&window);
    struct Case {
        QStringList args;
        QString error;
    };
    // The error is searched for as part of the client's error output, so a row may give just the
    // end of an error name, as the first one does.
    const std::vector<Case> cases = {
        // The properties are read-only.
        {CallArgs("org.freedesktop.DBus.Properties.Set",
                  {kAutomationInterface, "ActiveTitle", "<'changed'>"}),
         "PropertyReadOnly"},
        {CallArgs("org.freedesktop.DBus.Properties.Get", {kAutomationInterface, "Title"}),
         "org.freedesktop.DBus.Error.InvalidArgs"},
        // Open needs both its arguments with their types.
        {CallArgs(QStringLiteral("%1.Open").arg(kAutomationInterface), {"http://a.test/"}),
         "org.freedesktop.DBus.Error.InvalidArgs"},

        {CallArgs(QStringLiteral("%1.Close").arg(kAutomationInterface), {}),
         "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const Case& c : cases) {
        const ClientResult call = RunClient("gdbus", c.args);
        ASSERT_TRUE(call.finished);
        EXPECT_NE(call.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(call.err.contains(c.error)) << call.err.toStdString();
    }
    // A flag of another type (gdbus checks types itself, dbus-send does not).
    const ClientResult typed = RunClient(
        "dbus-send", {"--session", "--print-reply", QStringLiteral("--dest=%1").arg(ServiceName()),
                      kAutomationPath, QStringLiteral("%1.Open").arg(kAutomationInterface),
                      "string:http://a.test/", "int32:1"});
    // The int32 makes the argument types string and integer where Open takes string and boolean.
    // The call has to be refused, not converted to true.
    EXPECT_NE(typed.exitCode, 0);
    EXPECT_TRUE(typed.err.contains("org.freedesktop.DBus.Error.InvalidArgs"))
        << typed.err.toStdString();
    // Checked once after all five refused calls: none of them may have reached the window, even in
    // part.
    EXPECT_TRUE(window.opened.empty());
    EXPECT_EQ(GetProperty("ActiveTitle").out, "(<'kept'>,)");
}

TEST_F(AutomationTest, ALocationLongerThanTheHandOverTakesIsRefusedAndNothingOpens) {
    FakeWindow window;
    StartService(&window);
    const auto open = [](const QString& location) {
        return RunClient(
            "dbus-send",
            {"--session", "--print-reply", QStringLiteral("--dest=%1").arg(ServiceName()),
             kAutomationPath, QStringLiteral("%1.Open").arg(kAutomationInterface),
             "string:" + location, "boolean:true"});
    };
    const qsizetype cap = platform::kHandOverMaxText;
    const QString longest = "http://a.test/" + QString(cap - 14, u'a');
    struct Case {
        const char* what;
        QString location;
        bool opened;
    };
    // The last row has about half as many characters as the limit, but U+00E9 takes two bytes in
    // UTF-8. With a limit of 100 it would be 51 characters and 102 bytes, so a check that counted
    // characters would let it through.
    const std::vector<Case> cases = {
        {"as long as the socket takes", longest, true},
        {"one byte more", longest + u'a', false},
        // Counted in UTF-8, as the socket counts: fewer characters, more bytes.
        {"two-byte characters", QString(cap / 2 + 1, QChar(0xE9)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, so that the sizes below count this row's call alone.
        window.opened.clear();
        const ClientResult call = open(c.location);
        ASSERT_TRUE(call.finished);
        if (c.opened) {
            EXPECT_EQ(call.exitCode, 0) << call.err.toStdString();
            ASSERT_EQ(window.opened.size(), 1u);
            EXPECT_EQ(window.opened[0].first, c.location);
        } else {
            EXPECT_NE(call.exitCode, 0);
            EXPECT_TRUE(call.err.contains("org.freedesktop.DBus.Error.LimitsExceeded"))
                << call.err.toStdString();
            EXPECT_TRUE(window.opened.empty());
        }
    }

    // The attack itself: a location of 60 million characters, too long for a command line, sent
    // over a connection of its own. The answer is the refusal, and the window opens nothing.
    window.opened.clear();
    // The client is in this process too, but on a connection separate from the service's, so the
    // message really travels over the bus. NewConnection also records its name, and TearDown
    // closes it.
    QDBusConnection client = NewConnection();
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName(), kAutomationPath,
                                                       kAutomationInterface, "Open");
    // As ASCII this is about 60 MB on the wire, below the 128 MiB that D-Bus allows for a message,
    // so the refusal has to come from the location limit.
    call << QString(60'000'000, u'a') << true;
    // The call must be asynchronous: a blocking one would hold the thread that has to serve it.
    // Both the call and the wait below allow two minutes for a message of this size.
    QDBusPendingCallWatcher watcher(client.asyncCall(call, 120000));
    // Drops this reference to the message, whose text alone takes 120 MB as UTF-16, so it need not
    // stay alive during the wait.
    call = QDBusMessage();
    QSignalSpy answered(&watcher, &QDBusPendingCallWatcher::finished);
    // The spy sees only signals sent after it was made, so a call that has already finished is
    // checked first; waiting for it would run into the timeout.
    ASSERT_TRUE(watcher.isFinished() || answered.wait(120000));
    ASSERT_TRUE(watcher.isError());
    EXPECT_EQ(watcher.error().type(), QDBusError::LimitsExceeded)
        << watcher.error().name().toStdString();
    EXPECT_TRUE(window.opened.empty());
    // And the next caller is served as ever.
    EXPECT_EQ(open("http://after.test/").exitCode, 0);
    ASSERT_EQ(window.opened.size(), 1u);
    EXPECT_EQ(window.opened[0].first, "http://after.test/");
    EXPECT_FALSE(window.offThread);
}

TEST_F(AutomationTest, WithoutAWindowTextsAreEmptyAndOpenDoesNothing) {
    // The service starts and takes the name without a target; its members must then answer with
    // neutral values, not errors.
    AutomationService* service = StartService(nullptr);
    EXPECT_EQ(GetProperty("ActiveTitle").out, "(<''>,)");
    EXPECT_EQ(GetProperty("ActiveUrl").out, "(<''>,)");
    EXPECT_EQ(GetProperty("Hwnd").out, "(<0>,)");
    const ClientResult open = RunClient(
        "gdbus",
        CallArgs(QStringLiteral("%1.Open").arg(kAutomationInterface), {"http://x.test/", "true"}));
    // Open without a window still counts as a successful call for the client.
    EXPECT_EQ(open.exitCode, 0) << open.err.toStdString();

    // A window that arrives later answers; one that goes leaves the empty answers behind.
    FakeWindow window;
    window.title = "Now here";
    // The target can be changed while the service runs, with no restart and no new name request.
    service->setTarget(&window);
    EXPECT_EQ(GetProperty("ActiveTitle").out, "(<'Now here'>,)");
    service->setTarget(nullptr);
    EXPECT_EQ(GetProperty("ActiveTitle").out, "(<''>,)");
    RunClient("gdbus", CallArgs(QStringLiteral("%1.Open").arg(kAutomationInterface),
                                {"http://y.test/", "false"}));
    // The last Open came after the target was taken away, so the window known before must not have
    // received it.
    EXPECT_TRUE(window.opened.empty());
}

TEST_F(AutomationTest, AFailedReadIsAnErrorReply) {
    FakeWindow window;
    window.failReads = true;
    window.id = 77;
    StartService(&window);
    for (const char* name : {"ActiveTitle", "ActiveUrl"}) {
        const ClientResult read = GetProperty(name);
        ASSERT_TRUE(read.finished);
        EXPECT_NE(read.exitCode, 0) << name;
        EXPECT_TRUE(read.err.contains("org.freedesktop.DBus.Error.Failed"))
            << read.err.toStdString();
        // The text of the exception thrown by the window is carried in the reply, so the caller
        // learns the reason.
        EXPECT_TRUE(read.err.contains("the tab went away")) << read.err.toStdString();
    }
    // The other members do not depend on the tab.
    EXPECT_EQ(GetProperty("Hwnd").out, "(<77>,)");
}

TEST_F(AutomationTest, IntrospectionListsExactlyTheFourMembers) {
    FakeWindow window;
    StartService(&window);
    const ClientResult introspect =
        RunClient("gdbus", {"introspect", "--session", "--xml", "--dest", ServiceName(),
                            "--object-path", kAutomationPath});
    ASSERT_EQ(introspect.exitCode, 0) << introspect.err.toStdString();

    QStringList interfaces;
    QStringList members;
    QStringList openArgs;
    QXmlStreamReader xml(introspect.out);
    // These two flags track where the reader is. Other interfaces may be described in the same
    // document, so members count only inside ours, and arguments only inside Open.
    bool inOurs = false;
    bool inOpen = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto attrs = xml.attributes();
            if (xml.name() == u"interface") {
                interfaces << attrs.value("name").toString();
                inOurs = attrs.value("name") == QLatin1String(kAutomationInterface);
            } else if (inOurs && xml.name() == u"property") {
                members << QStringLiteral("property %1 %2 %3")
                               .arg(attrs.value("name"), attrs.value("type"),
                                    attrs.value("access"));
            } else if (inOurs && (xml.name() == u"method" || xml.name() == u"signal")) {
                // Signals are collected along with methods, so an added signal also makes the
                // exact comparison below fail.
                members << QStringLiteral("%1 %2").arg(xml.name(), attrs.value("name"));
                inOpen = attrs.value("name") == u"Open";
            } else if (inOpen && xml.name() == u"arg") {
                openArgs << QStringLiteral("%1 %2 %3")
                                .arg(attrs.value("name"), attrs.value("type"),
                                     attrs.value("direction"));
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == u"interface") inOurs = false;
            if (xml.name() == u"method") inOpen = false;
        }
    }
    // The loop also ends when the XML is malformed or cut short, so this tells a complete read
    // from a broken one.
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(interfaces.count(kAutomationInterface), 1) << interfaces.join(',').toStdString();
    // Sorted, so the order in which members are described does not matter. The arguments of Open
    // stay unsorted, because callers pass them by position.
    members.sort();
    EXPECT_EQ(members, QStringList({"method Open", "property ActiveTitle s read",
                                    "property ActiveUrl s read", "property Hwnd i read"}));
    // The type codes are s for string and b for boolean; i above is a 32-bit integer.
    EXPECT_EQ(openArgs, QStringList({"Location s in", "New b in"}));
}

TEST_F(AutomationTest, ALaterInstanceQueuesAndTakesOverWhenTheFirstEnds) {
    FakeWindow first;
    first.title = "first";
    FakeWindow second;
    second.title = "second";
    AutomationService* one = StartService(&first);
    ASSERT_TRUE(one->ownsName());
    // Held by the test itself and not in services_, so that clearing services_ ends the first
    // instance alone.
    auto two = std::make_unique<AutomationService>(nullptr, ServiceName());
    two->setTarget(&second);
    QSignalSpy acquired(two.get(), &AutomationService::nameAcquired);
    ASSERT_TRUE(two->start(NewConnection()));
    // start returned true although the name is taken: it reports that the service is running,
    // while ownsName tells whether calls by name arrive here.
    EXPECT_FALSE(two->ownsName());
    EXPECT_EQ(GetProperty("ActiveTitle").out, "(<'first'>,)");

    // The first instance ends: the name passes to the one waiting.
    QSignalSpy lost(one, &AutomationService::nameLost);
    services_.clear();
    // The loss is announced while the service is being shut down. The spy keeps its own record, so
    // it can be read after the sender is gone.
    EXPECT_EQ(lost.count(), 1);
    // The signal may have come already or may still need the event loop, so the count is looked at
    // before waiting.
    ASSERT_TRUE(acquired.count() == 1 || acquired.wait(10000));
    EXPECT_TRUE(two->ownsName());
    EXPECT_EQ(GetProperty("ActiveTitle").out, "(<'second'>,)");

    // And when it ends too, nobody serves the name.
    two.reset();
    // Giving up the name is answered by the bus before the service is gone.
    EXPECT_EQ(NameOwner(), QString());
}

TEST(AutomationNoBus, RunsWithoutTheServiceAndSaysSoOnce) {
    const QString name = QStringLiteral("automation-test-no-bus");
    // The socket path does not exist, so the connection fails on any machine, whether or not a
    // session bus is running.
    const QDBusConnection bus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/brisklet-bus"), name);
    ASSERT_FALSE(bus.isConnected());
    FakeWindow window;
    AutomationService service;
    service.setTarget(&window);
    testing::internal::CaptureStderr();
    const bool started = service.start(bus);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    EXPECT_FALSE(service.isStarted());
    EXPECT_FALSE(service.ownsName());
    // Exactly one line break means exactly one line of message, so a program without a bus is not
    // flooded with warnings.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("D-Bus"), std::string::npos) << err;
    // Removes the named entry from Qt's list of connections, even though it never connected.
    QDBusConnection::disconnectFromBus(name);
}

TEST(AutomationWindowId, NoNativeIdOffX11OrWithoutAWindow) {
    EXPECT_EQ(platform::NativeWindowId(nullptr), 0);
    QWidget widget;
    widget.show();
    // The tests run on the offscreen platform, which has no X11 ids.
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The widget has been shown, so the 0 comes from the platform and not from a missing window.
    EXPECT_EQ(platform::NativeWindowId(&widget), 0);
}

TEST(AutomationSwitches, StartModes) {
    struct Case {
        QStringList args;
        AutomationStartMode mode;
    };
    // Case is ignored and the lead character may be a slash or a single dash. When several
    // switches are given, their order does not decide: register wins over unregister although it
    // comes second, and the bus switch wins over register although it comes first.
    const std::vector<Case> cases = {
        {{}, AutomationStartMode::Ordinary},
        {{"http://example.com/", "--cleano"}, AutomationStartMode::Ordinary},
        {{"/regserver"}, AutomationStartMode::Register},
        {{"-RegServer"}, AutomationStartMode::Register},
        {{"--regserver"}, AutomationStartMode::Ordinary},  // one lead character only
        {{"regserver"}, AutomationStartMode::Ordinary},
        {{"/UNREGSERVER"}, AutomationStartMode::Unregister},
        {{"-unregserver", "/regserver"}, AutomationStartMode::Register},
        {{"-Automation"}, AutomationStartMode::ByBus},
        {{"/embedding", "/regserver"}, AutomationStartMode::ByBus},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::AutomationStartModeOf(c.args), c.mode)
            << c.args.join(' ').toStdString();
}

TEST(AutomationSwitches, ServiceFileWrittenAtEveryStartRemovedByUnregister) {
    // Set up before the path is asked for, since the service file is expected under this home's
    // data folder and not the user's own.
    testsupport::ScopedTestHome home;
    const QString path = platform::AutomationServiceFilePath();
    EXPECT_EQ(path, home.dataHome() + "/dbus-1/services/Corvane.CorvaneApp.service");
    // The space and the apostrophe test the quoting of the Exec line. Inside single quotes an
    // apostrophe is written by closing the quote, adding an escaped one and opening it again, so
    // it's becomes it'\''s.
    const QString program = "/opt/it's here/brisklet";

    // An ordinary start writes it and goes on.
    EXPECT_EQ(platform::ApplyAutomationRegistration({"http://example.com/"}, program),
              std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              "[D-BUS Service]\nName=Corvane.CorvaneApp\n"
              "Exec='/opt/it'\\''s here/brisklet' -Automation\n");
    file.close();

    // The result tells the caller how to go on: no value means carry on starting, a number means
    // end with that exit code.
    EXPECT_EQ(platform::ApplyAutomationRegistration({"-unregserver"}, program), 0);
    EXPECT_FALSE(QFile::exists(path));
    // Removing what is not there is no error.
    EXPECT_EQ(platform::ApplyAutomationRegistration({"/UNREGSERVER"}, program), 0);

    EXPECT_EQ(platform::ApplyAutomationRegistration({"/RegServer"}, program), 0);
    // The file was removed above, so finding it again shows that the register run wrote it.
    EXPECT_TRUE(QFile::exists(path));
}

TEST(AutomationSwitches, AFailedRegistrationEndsOnlyTheRegisterRun) {
    testsupport::ScopedTestHome home;
    // A file where the folder should be: nothing can be written.
    QFile blocker(home.dataHome() + "/dbus-1");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    // An ordinary start carries on even though the service file could not be written; automation
    // must not keep the program from running.
    EXPECT_EQ(platform::ApplyAutomationRegistration({}, "/usr/bin/brisklet"), std::nullopt);
    // Capturing starts only after the ordinary run, so the text checked below comes from the
    // register run alone.
    testing::internal::CaptureStderr();
    // Registering was the whole purpose of this run, so the failure becomes exit code 1 and the
    // message names the file.
    EXPECT_EQ(platform::ApplyAutomationRegistration({"/regserver"}, "/usr/bin/brisklet"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Corvane.CorvaneApp.service"), std::string::npos) << err;
}

}  // namespace
