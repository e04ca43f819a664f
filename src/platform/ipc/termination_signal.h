#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// Turns SIGTERM (what the desktop session and service managers send when they end a program)
// into a Qt signal delivered on the user-interface thread, so the program can close the way it
// does when the session ends instead of being cut off without writing its settings.
//
// Only one object may listen at a time; while it exists SIGTERM no longer ends the process by
// itself. When it goes, the default action is put back.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

    // False when the signal could not be caught (it then ends the process as before).
    bool isListening() const { return notifier_ != nullptr; }

signals:
    // SIGTERM arrived (arrivals close together may be reported as one).
    void received();

private:
    void drain();
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace platform
