// Writes a file through the program's atomic writer under a file-size limit, as on a nearly full
// disk. Arguments: path, number of bytes, size limit in bytes. Exit code 0 when the writer
// reported success, 1 when it reported failure.
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <sys/resource.h>
#include <csignal>

#include "platform/system/atomic_file.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    const rlim_t limit = QByteArray(argv[3]).toULongLong();
    const rlimit fsize{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) return 3;
    const QByteArray bytes(QByteArray(argv[2]).toInt(), 'n');
    return platform::WriteFileAtomically(QString::fromLocal8Bit(argv[1]), bytes) ? 0 : 1;
}
