// Acts as one running instance of the program towards the settings store in `folder`: reads
// every setting as the window does when it opens, prints "ready", and waits. On the line
// "exit" from its standard input it closes as the window does: every setting it holds is
// written back as one change, with its own change (`name` set to `text`) among them. Prints
// "done" when that was stored.
//
//   settings_instance <folder> <name> <text>
//
// Exit code 0 when the change was stored, 1 when not, 2 on bad arguments.

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "core/options.h"
#include "platform/registry/registry_store.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: settings_instance <folder> <name> <text>\n");
        return 2;
    }
    platform::RegistryStore store(args[1]);
    TCVOptions options(&store);

    // The copy a window keeps from its start.
    std::vector<std::pair<QString, QString>> held;
    for (int i = 0; i < BoolOptionCount(); ++i) {
        const QString name = QLatin1String(BoolOptionInfo(TCVBoolOption(i)).name);
        held.emplace_back(name, options.GetBool(TCVBoolOption(i)) ? "1" : "0");
    }
    for (int i = 0; i < IntOptionCount(); ++i) {
        const QString name = QLatin1String(IntOptionInfo(TCVIntOption(i)).name);
        held.emplace_back(name, QString::number(options.GetInt(TCVIntOption(i))));
    }
    for (int i = 0; i < StrOptionCount(); ++i) {
        const QString name = QLatin1String(StrOptionInfo(TCVStrOption(i)).name);
        held.emplace_back(name, options.GetStr(TCVStrOption(i)));
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line) && line != "exit") {
    }
    bool stored = false;
    {
        TCVOptions::TChangeBatch exit(options);
        for (const auto& [name, text] : held)
            options.WriteStrValue(name, name == args[2] ? args[3] : text);
        stored = exit.Commit();
    }
    std::printf(stored ? "done\n" : "failed\n");
    std::fflush(stdout);
    return stored ? 0 : 1;
}
