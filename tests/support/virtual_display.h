#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testsupport {

// An X server of the test's own (Xvfb) for programs started as separate processes. Callers
// check that Xvfb is installed first and skip when it is not.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts the server with one screen of `screen` (width x height x depth); true once it
    // accepts clients.
    bool start(const QString& screen = QStringLiteral("1280x1024x24")) {
        xvfb_.setProgram(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
        // -displayfd picks a free display and prints its number once the server is ready.
        xvfb_.setArguments({"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
        xvfb_.start();
        if (!xvfb_.waitForStarted(10000)) return false;
        QByteArray out;
        while (!out.contains('\n') && xvfb_.waitForReadyRead(10000))
            out += xvfb_.readAllStandardOutput();
        display_ = ":" + QString::fromLatin1(out.trimmed());
        return out.contains('\n');
    }

    ~VirtualDisplay() {
        if (xvfb_.state() == QProcess::NotRunning) return;
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(20000)) {
            xvfb_.kill();
            xvfb_.waitForFinished(5000);
        }
    }

    // The DISPLAY value for the server, such as ":3".
    QString display() const { return display_; }

private:
    QProcess xvfb_;
    QString display_;
};

}  // namespace testsupport
