#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

// The automation object: other programs of the user's session drive a running Brisklet over
// the session D-Bus.
//
//   service    Corvane.CorvaneApp   (the first instance owns it; later ones queue for it and
//                                    the next in line takes it over when the owner ends)
//   object     /CorvaneApp
//   interface  Corvane.ICorvaneApp
//     property ActiveTitle  s  read   the active tab's title ("" without a window or tab)
//     property ActiveUrl    s  read   the active tab's address ("" without a window or tab)
//     property Hwnd         i  read   the main window's X11 window id, 0 when there is none
//     method   Open(s Location, b New) opens Location as a hand-over does: in a new tab when
//                                    New is true, else in the active tab; "" only raises the
//                                    window; a ".kgp" file opens as a view, a ".url" file
//                                    opens its address
//
// Calls are served on the user-interface thread, so the window is read and changed without
// locks. A failure while the title or address is read answers with the D-Bus error
// org.freedesktop.DBus.Error.Failed. Open refuses a Location longer in UTF-8 than the
// hand-over socket takes (kHandOverMaxText bytes) with org.freedesktop.DBus.Error.
// LimitsExceeded and opens nothing; otherwise Open and Hwnd never fail.

inline constexpr char kAutomationService[] = "Corvane.CorvaneApp";
inline constexpr char kAutomationPath[] = "/CorvaneApp";
inline constexpr char kAutomationInterface[] = "Corvane.ICorvaneApp";

// What the automation object asks of the main window. The service holds no main window of its
// own: without a target it answers as if the window did not exist yet.
class AutomationTarget {
public:
    virtual ~AutomationTarget() = default;
    // May throw; the caller then gets an error reply.
    virtual QString activeTitle() const = 0;
    virtual QString activeUrl() const = 0;
    // The main window's native id, 0 when it has none (see NativeWindowId).
    virtual qint64 windowId() const = 0;
    virtual void openHandedOver(const QString& text, bool newTab) = 0;
};

// A target made of four functions, so the entry sequence can wire the main window in place.
// A missing function answers "" / 0 / nothing.
class FunctionAutomationTarget : public AutomationTarget {
public:
    std::function<QString()> title;
    std::function<QString()> url;
    std::function<qint64()> window;
    std::function<void(const QString&, bool)> open;

    QString activeTitle() const override { return title ? title() : QString(); }
    QString activeUrl() const override { return url ? url() : QString(); }
    qint64 windowId() const override { return window ? window() : 0; }
    void openHandedOver(const QString& text, bool newTab) override {
        if (open) open(text, newTab);
    }
};

// The X11 id of the top-level window of `widget`; 0 for none, for a window that has no native
// window yet, and on every windowing system other than X11 (Wayland has no global ids).
qint64 NativeWindowId(const QWidget* widget);

class AutomationExport;

// Offers the automation object on a bus for as long as it lives.
class AutomationService : public QObject {
    Q_OBJECT
public:
    // `serviceName` is the name asked for on the bus; another name serves only to keep test
    // runs on a shared bus apart.
    explicit AutomationService(QObject* parent = nullptr,
                               const QString& serviceName = QLatin1String(kAutomationService));
    ~AutomationService() override;

    QString serviceName() const { return serviceName_; }

    // The window the calls are answered from; nullptr while there is none. The target must
    // outlive its setting: set nullptr before destroying it.
    void setTarget(AutomationTarget* target);
    AutomationTarget* target() const { return target_; }

    // Puts the object on `bus` and asks for the service name, queueing behind an instance
    // that owns it. Without a connected bus it says so in one line on standard error and the
    // program runs without the service. False when the object could not be offered.
    bool start(const QDBusConnection& bus = QDBusConnection::sessionBus());
    // Withdraws the object and gives up the name (or the place in the queue).
    void stop();

    bool isStarted() const { return started_; }
    // Whether this instance owns the service name now (rather than waiting in the queue).
    bool ownsName() const { return ownsName_; }

signals:
    // This instance became the owner of the service name.
    void nameAcquired();
    // This instance lost the name (it was taken away or the bus went).
    void nameLost();

private:
    void onNameAcquired(const QString& name);
    void onNameLost(const QString& name);

    QString serviceName_;
    AutomationTarget* target_ = nullptr;
    AutomationExport* export_ = nullptr;
    QDBusConnection bus_;
    bool started_ = false;
    bool ownsName_ = false;
};

// --- Activation by the bus ---
//
// The session bus starts Brisklet for a client that calls the service while no instance runs,
// through "$XDG_DATA_HOME/dbus-1/services/Corvane.CorvaneApp.service". The file is written at
// every start; the switches "REGSERVER" and "UNREGSERVER" (after "/" or "-", in any letter
// case) only write or only remove it and end the run. "AUTOMATION" and "EMBEDDING" mark a start
// by the bus, which is an ordinary start.

enum class AutomationStartMode { Ordinary, ByBus, Register, Unregister };

AutomationStartMode AutomationStartModeOf(const QStringList& arguments);

QString AutomationServiceFilePath();
// The file's content for a program at `programPath`.
QByteArray AutomationServiceFileContent(const QString& programPath);

// Writes or removes the service file as the switches in `arguments` say. Gives the exit code
// when the run ends here (after "REGSERVER" or "UNREGSERVER"), nullopt to go on. A failed
// write is reported on standard error with "REGSERVER" (exit code 1) and ignored otherwise.
std::optional<int> ApplyAutomationRegistration(const QStringList& arguments,
                                               const QString& programPath);

}  // namespace platform
