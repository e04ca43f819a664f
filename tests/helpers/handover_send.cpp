// Hands a text to a running Brisklet, as another program would.
//
//   handover_send <code> <text> [timeout-ms] [socket-path]
//
// Prints the answer (a number) and exits 0, or prints "none" and exits 2 when no instance
// answered. Exits 1 on bad arguments.

#include "platform/ipc/handover.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 1;
    bool ok = false;
    const quint32 code = args.at(1).toUInt(&ok);
    if (!ok) return 1;
    const int timeoutMs = args.size() > 3 ? args.at(3).toInt() : 5000;
    const QString path = args.size() > 4 ? args.at(4) : platform::HandOverSocketPath();
    const auto reply = platform::SendHandOver(code, args.at(2), timeoutMs, path);
    QTextStream out(stdout);
    if (!reply) {
        out << "none\n";
        return 2;
    }
    out << *reply << "\n";
    return 0;
}
