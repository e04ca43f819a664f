/*
 * Answers D-Bus calls on one object path by asking the current AutomationTarget, and decides when
 * this process holds the service name. A call enters through handleMessage, which sorts it into a
 * property read or Open; both fetch the target afresh from the service, so a missing window yields
 * empty answers instead of errors. start() puts the object on the bus before it asks for the name,
 * and stop() undoes both. The last part is separate from the running service: it reads the
 * command-line switches and writes or removes the file through which the bus can launch the
 * program.
 */
#include "platform/ipc/automation.h"

#include "platform/ipc/handover.h"
#include "platform/system/atomic_file.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <exception>
#include <utility>

namespace platform {

namespace {

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

// The interface as callers see it (the bus adds the standard ones).
constexpr char kIntrospection[] =
    "  <interface name=\"Corvane.ICorvaneApp\">\n"
    "    <property name=\"ActiveTitle\" type=\"s\" access=\"read\"/>\n"
    "    <property name=\"ActiveUrl\" type=\"s\" access=\"read\"/>\n"
    "    <method name=\"Open\">\n"
    "      <arg name=\"Location\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"New\" type=\"b\" direction=\"in\"/>\n"
    "    </method>\n"
    "    <property name=\"Hwnd\" type=\"i\" access=\"read\"/>\n"
    "  </interface>\n";

// Whether `text` is no longer in UTF-8 than the hand-over socket takes. The length in UTF-16
// units is never more than the UTF-8 one, so a long text is refused without converting it.
bool FitsHandOver(const QString& text) {
    if (text.size() > qsizetype(kHandOverMaxText)) return false;
    // A text that passes the first test can still be too long: "é" is one UTF-16 unit but two
    // bytes in UTF-8, so the exact size has to be measured on the converted bytes.
    return text.toUtf8().size() <= qsizetype(kHandOverMaxText);
}

}  // namespace

// The object at the path. Messages are taken apart here rather than through an adaptor: a
// failure while the title or address is read must become an error reply, and property getters
// of an adaptor cannot answer with one. The object lives on the user-interface thread, so the
// bus delivers every call there.
class AutomationExport : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit AutomationExport(AutomationService* service) : service_(service) {}

    // Gives just the interface fragment, since the bus library wraps it in the surrounding node
    // element. Another path gets an empty string.
    QString introspect(const QString& path) const override {
        return path == QLatin1String(kAutomationPath) ? QLatin1String(kIntrospection) : QString();
    }

    // Returning true means a reply has been sent here; false hands the message back to the bus
    // library. A branch that returns true must therefore have sent exactly one reply, or the
    // caller waits until its timeout or gets two answers.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.path() != QLatin1String(kAutomationPath))
            return false;
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == QLatin1String(kPropertiesInterface))
            return HandleProperties(message, connection);
        // D-Bus lets a caller leave out the interface, so a bare "Open" is accepted as ours.
        // Another member without an interface falls through to the final return.
        if ((interface.isEmpty() || interface == QLatin1String(kAutomationInterface)) &&
            member == QLatin1String("Open"))
            return HandleOpen(message, connection);
        if (interface == QLatin1String(kAutomationInterface)) {
            connection.send(message.createErrorReply(
                QDBusError::UnknownMethod,
                QStringLiteral("No method %1 in %2").arg(member, interface)));
            return true;
        }
        return false;  // introspection and the peer interface are the bus library's
    }

private:
    enum class Property { Title, Url, Window, None };

    static Property PropertyOf(const QString& name) {
        if (name == QLatin1String("ActiveTitle")) return Property::Title;
        if (name == QLatin1String("ActiveUrl")) return Property::Url;
        if (name == QLatin1String("Hwnd")) return Property::Window;
        return Property::None;
    }

    // The value of one property, or the reason it could not be read.
    QVariant Read(Property property, QString* error) const {
        AutomationTarget* target = service_->target();
        if (property == Property::Window) {
            if (!target) return 0;
            try {
                // The variant must hold a 32-bit int because the property is declared with type
                // "i"; a qint64 would go out as type "x".
                return int(qint32(target->windowId()));
            } catch (...) {
                return 0;  // the window id never fails
            }
        }
        if (!target) return QString();
        try {
            return property == Property::Title ? target->activeTitle() : target->activeUrl();
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
        } catch (...) {
            *error = QStringLiteral("The active tab could not be read");
        }
        // An exception may carry an empty what(); the error reply should still name a reason.
        if (error->isEmpty()) *error = QStringLiteral("The active tab could not be read");
        return QVariant();
    }

    // Serves the standard Properties calls, whose first argument names the interface meant. An
    // empty name there is taken as ours.
    bool HandleProperties(const QDBusMessage& message, const QDBusConnection& connection) {
        const QList<QVariant> args = message.arguments();
        const QString member = message.member();
        const QString interface = args.isEmpty() ? QString() : args.at(0).toString();
        const bool ours = interface.isEmpty() || interface == QLatin1String(kAutomationInterface);
        if (!ours) return false;  // another interface's properties: not ours to answer

        // The signature test comes before the arguments are used: "ss" guarantees that args.at(1)
        // exists. A Get with other arguments runs on to the final return and is left to the bus
        // library.
        if (member == QLatin1String("Get") && message.signature() == QLatin1String("ss")) {
            const Property property = PropertyOf(args.at(1).toString());
            if (property == Property::None) {
                connection.send(message.createErrorReply(
                    QDBusError::InvalidArgs,
                    QStringLiteral("No property %1 in %2")
                        .arg(args.at(1).toString(), QLatin1String(kAutomationInterface))));
                return true;
            }
            QString error;
            const QVariant value = Read(property, &error);
            // Get is declared to return a variant ("v"), so the value is wrapped in QDBusVariant;
            // sent bare, a title would arrive as a plain string.
            connection.send(value.isValid()
                                ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                                : message.createErrorReply(QDBusError::Failed, error));
            return true;
        }
        // All or nothing: if the title reads well but the address throws, the caller gets one
        // error reply and no partial map.
        if (member == QLatin1String("GetAll") && message.signature() == QLatin1String("s")) {
            QVariantMap all;
            const std::pair<const char*, Property> names[] = {{"ActiveTitle", Property::Title},
                                                              {"ActiveUrl", Property::Url},
                                                              {"Hwnd", Property::Window}};
            for (const auto& [name, property] : names) {
                QString error;
                const QVariant value = Read(property, &error);
                if (!value.isValid()) {
                    connection.send(message.createErrorReply(QDBusError::Failed, error));
                    return true;
                }
                all.insert(QLatin1String(name), value);
            }
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        // Refused whatever the property or the arguments, before any of them is looked at.
        if (member == QLatin1String("Set")) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                QStringLiteral("The properties of %1 are read-only")
                    .arg(QLatin1String(kAutomationInterface))));
            return true;
        }
        return false;
    }

    // Checks the argument types, then the length, and then passes the location to the target.
    // Without a target, or when the target throws, the caller still gets the normal empty reply.
    bool HandleOpen(const QDBusMessage& message, const QDBusConnection& connection) {
        if (message.signature() != QLatin1String("sb")) {
            connection.send(message.createErrorReply(
                QDBusError::InvalidArgs,
                QStringLiteral("Open takes a location (s) and a new-tab flag (b)")));
            return true;
        }
        const QList<QVariant> args = message.arguments();
        const QString location = args.at(0).toString();
        if (!FitsHandOver(location)) {
            // As long as the hand-over socket takes, and no longer: a longer text is no
            // address or path anybody could mean, and reading it as one stalls the window.
            connection.send(message.createErrorReply(
                QDBusError::LimitsExceeded,
                QStringLiteral("The location is longer than %1 bytes").arg(kHandOverMaxText)));
            return true;
        }
        if (AutomationTarget* target = service_->target()) {
            try {
                target->openHandedOver(location, args.at(1).toBool());
            } catch (...) {
                // Open reports no failures.
            }
        }
        // The caller's call returns once the location has been opened.
        connection.send(message.createReply());
        return true;
    }

    // Not owned. The service deletes this object in stop(), which its destructor also calls, so
    // the pointer stays valid for as long as the object exists.
    AutomationService* service_;
};

namespace {

void ReportLine(const QString& line) {
    // The text is passed as an argument and not as the format, because bus error messages and
    // paths may contain percent signs.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

qint64 NativeWindowId(const QWidget* widget) {
    if (!widget || QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
    const QWidget* top = widget->window();
    // Asking a widget for its id would create a native window; only report one that exists.
    const QWindow* handle = top->windowHandle();
    // The handle can exist before its native window does, and winId() would then create one, so
    // the created flag is tested first.
    if (!handle || !top->testAttribute(Qt::WA_WState_Created)) return 0;
    return qint64(handle->winId());
}

// QDBusConnection has no default constructor, so bus_ begins under a placeholder connection name
// until start() assigns the real bus.
AutomationService::AutomationService(QObject* parent, const QString& serviceName)
    : QObject(parent),
      serviceName_(serviceName),
      bus_(QStringLiteral("brisklet-automation-none")) {}

AutomationService::~AutomationService() {
    stop();
}

void AutomationService::setTarget(AutomationTarget* target) {
    target_ = target;
}

bool AutomationService::start(const QDBusConnection& bus) {
    // Makes a second start() a clean restart: the old object, name and signal connections go
    // before new ones are made.
    stop();
    if (!bus.isConnected()) {
        ReportLine(QStringLiteral(
            "Brisklet: no D-Bus session bus; other programs cannot drive this instance"));
        return false;
    }
    bus_ = bus;

    auto* object = new AutomationExport(this);
    // The object goes up before the name is requested, since a client waiting for the name may
    // call the moment it is granted. Registering does not transfer ownership: on failure the
    // object is deleted here, on success stop() deletes it.
    if (!bus_.registerVirtualObject(QLatin1String(kAutomationPath), object)) {
        ReportLine(QStringLiteral("Brisklet: the automation object could not be offered: %1")
                       .arg(bus_.lastError().message()));
        delete object;
        return false;
    }
    export_ = object;
    started_ = true;

    // The bus tells us when the name comes to us, now or when the instances before us end.
    QDBusConnectionInterface* busInterface = bus_.interface();
    // Connected before the request, so that a change of owner right after it is not missed.
    connect(busInterface, &QDBusConnectionInterface::serviceRegistered, this,
            &AutomationService::onNameAcquired);
    connect(busInterface, &QDBusConnectionInterface::serviceUnregistered, this,
            &AutomationService::onNameLost);
    const auto reply =
        busInterface->registerService(serviceName_, QDBusConnectionInterface::QueueService,
                                      QDBusConnectionInterface::DontAllowReplacement);
    // A failed request still leaves start() returning true: the object is registered and can be
    // reached by the connection's unique name. A queued request needs nothing here, because
    // serviceRegistered reports the later takeover.
    if (!reply.isValid()) {
        ReportLine(QStringLiteral("Brisklet: the name %1 could not be requested: %2")
                       .arg(serviceName_, reply.error().message()));
    } else if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        // The bus may also announce this grant by signal; onNameAcquired ignores whichever comes
        // second, so nameAcquired is emitted once.
        onNameAcquired(serviceName_);
    }
    return true;
}

void AutomationService::stop() {
    if (!started_) return;
    // Cleared first, and nameLost is emitted last, so a handler of that signal already sees the
    // service stopped and the name given up.
    started_ = false;
    if (QDBusConnectionInterface* busInterface = bus_.interface()) {
        // Disconnected before the name is released; otherwise the bus's own notice could reach
        // onNameLost as well as the emit below.
        busInterface->disconnect(this);
        if (bus_.isConnected()) busInterface->unregisterService(serviceName_);
    }
    // The bus must forget the object before it is deleted, or a later call would be delivered to a
    // dangling pointer.
    bus_.unregisterObject(QLatin1String(kAutomationPath));
    delete export_;
    export_ = nullptr;
    if (ownsName_) {
        ownsName_ = false;
        emit nameLost();
    }
}

void AutomationService::onNameAcquired(const QString& name) {
    // The signal covers other names of this connection too, such as its unique name (":1.42"), so
    // the name is compared as well as the current state.
    if (name != serviceName_ || ownsName_) return;
    ownsName_ = true;
    emit nameAcquired();
}

// Leaves the object registered and started_ set; the name can come back later through
// onNameAcquired.
void AutomationService::onNameLost(const QString& name) {
    if (name != serviceName_ || !ownsName_) return;
    ownsName_ = false;
    emit nameLost();
}

// --- Activation by the bus ---

namespace {

// The whole rest after the one lead character must match: "-Automation" and "/automation" match
// AUTOMATION, while "--automation" and "/tmp/automation" do not.
bool HasSwitch(const QStringList& arguments, const QString& name) {
    for (const QString& argument : arguments) {
        if (argument.size() < 2) continue;
        const QChar lead = argument.front();
        if ((lead == u'/' || lead == u'-') &&
            argument.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A path as one word of the bus's Exec line, which is split like a shell command line.
QString QuoteForExec(const QString& path) {
    QString quoted = path;
    // A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds
    // an escaped quote and opens it again: /opt/it's becomes '/opt/it'\''s'.
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

}  // namespace

// The order settles mixed switches: a start by the bus wins over both registration switches, and
// REGSERVER wins over UNREGSERVER.
AutomationStartMode AutomationStartModeOf(const QStringList& arguments) {
    if (HasSwitch(arguments, QStringLiteral("AUTOMATION")) ||
        HasSwitch(arguments, QStringLiteral("EMBEDDING")))
        return AutomationStartMode::ByBus;
    if (HasSwitch(arguments, QStringLiteral("REGSERVER"))) return AutomationStartMode::Register;
    if (HasSwitch(arguments, QStringLiteral("UNREGSERVER"))) return AutomationStartMode::Unregister;
    return AutomationStartMode::Ordinary;
}

QString AutomationServiceFilePath() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(dataHome).filePath(
        QStringLiteral("dbus-1/services/%1.service").arg(QLatin1String(kAutomationService)));
}

QByteArray AutomationServiceFileContent(const QString& programPath) {
    // Both values go into one arg() call, which replaces in a single pass, so a program path that
    // itself contains "%1" stays as it is. The -Automation switch is what makes
    // AutomationStartModeOf report ByBus in the launched process.
    return QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 -Automation\n")
        .arg(QLatin1String(kAutomationService), QuoteForExec(programPath))
        .toUtf8();
}

std::optional<int> ApplyAutomationRegistration(const QStringList& arguments,
                                               const QString& programPath) {
    const AutomationStartMode mode = AutomationStartModeOf(arguments);
    const QString path = AutomationServiceFilePath();
    if (mode == AutomationStartMode::Unregister) {
        // The result is not looked at: with no file there, the run still ends with exit code 0.
        QFile::remove(path);
        return 0;
    }

    QString error;
    // Reached in every mode but Unregister, so an ordinary start also rewrites the file and its
    // Exec line follows the program when it has moved. mkpath succeeds when the folder already
    // exists.
    bool written = QDir().mkpath(QFileInfo(path).absolutePath());
    if (!written)
        error = QStringLiteral("cannot create the folder");
    else
        written = WriteFileAtomically(path, AutomationServiceFileContent(programPath), &error);

    if (mode != AutomationStartMode::Register) return std::nullopt;
    if (!written) {
        ReportLine(QStringLiteral("Brisklet: %1 could not be written: %2").arg(path, error));
        return 1;
    }
    return 0;
}

}  // namespace platform

#include "automation.moc"
