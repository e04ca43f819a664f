// Writes `count` distinct string values into HKEY_CURRENT_USER "Software\Stress" of the registry
// store in `folder`, one write each, and prints the number of every value once it is stored.
// The registry stress tests run several of these at once, or kill one part way.
//
//   registry_writer <folder> <prefix> <count>
//
// Value "<prefix><n>" holds "data-<prefix><n>" (n from 0). Exit code 0 when every write
// succeeded, 1 when one failed, 2 on bad arguments.

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "platform/registry/registry_store.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool countOk = false;
    const int count = args.size() == 4 ? args[3].toInt(&countOk) : 0;
    if (!countOk || count < 0) {
        std::fprintf(stderr, "usage: registry_writer <folder> <prefix> <count>\n");
        return 2;
    }
    platform::RegistryStore store(args[1]);
    const QString& prefix = args[2];
    for (int n = 0; n < count; ++n) {
        const QString name = prefix + QString::number(n);
        if (!store.setString(platform::Hive::CurrentUser, QStringLiteral("Software\\Stress"), name,
                             QStringLiteral("data-") + name)) {
            std::fprintf(stderr, "registry_writer: writing %s failed\n", qPrintable(name));
            return 1;
        }
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
    return 0;
}
