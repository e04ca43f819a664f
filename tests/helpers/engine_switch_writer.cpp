// Stores one of the engine's display switches the way another running instance of the program
// does, in the registry store in `folder`:
//
//   engine_switch_writer <folder> <value name> <text>
//
// Exit code 0 when it was stored, 1 when the write failed, 2 on bad arguments.

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "platform/engine/engine_settings.h"
#include "platform/registry/registry_store.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: engine_switch_writer <folder> <value name> <text>\n");
        return 2;
    }
    platform::RegistryStore store(args[1]);
    return store.setString(platform::Hive::CurrentUser, platform::EngineMainKey(), args[2], args[3])
               ? 0
               : 1;
}
