#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

// "--help" and "--version": prints what they ask for on standard output and gives the exit
// code; nothing (and prints nothing) for any other command line. Needs no display and reads
// no settings.
std::optional<int> PrintInformation(int argc, char** argv);

// Process set-up that must happen before the application object exists.
void PrepareProcess();

// The run of the program, once the application object exists: settings store and language
// loader, the command line, the hand-over server, the main window and its event loop, then
// everything taken down in reverse order. `arguments` leaves out the program's own name.
// Returns the process's exit code.
int RunBrisklet(const QStringList& arguments);

// Shows the user the failures the settings store reports (a setting or a list that could not be
// saved, a list that could not be read) in a warning box owned by `window`, for as long as it
// lives. Each box waits until the event that caused it has been handled, so none opens inside an
// engine callback; a text reported again while it waits is shown once. The run installs one
// for the main window and shows what is still waiting once the window has gone.
class FailureReports : public QObject {
    Q_OBJECT
public:
    explicit FailureReports(QWidget* window = nullptr);
    ~FailureReports() override;
    FailureReports(const FailureReports&) = delete;
    FailureReports& operator=(const FailureReports&) = delete;

    void setWindow(QWidget* window) { window_ = window; }
    // Off once the session is ending: failures then go to standard error only.
    void setShowBoxes(bool on) { showBoxes_ = on; }
    // Shows every waiting text now, one box after another.
    void ShowPending();
    QStringList pending() const { return pending_; }

private:
    void Report(const QString& message);

    QPointer<QWidget> window_;
    QStringList pending_;
    bool scheduled_ = false;
    bool showBoxes_ = true;
};
