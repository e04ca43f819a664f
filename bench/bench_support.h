#pragma once

// What the benchmark programs share: a home of their own, and five runs of each benchmark unless
// the command line says otherwise.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstring>
#include <vector>

namespace benchsupport {

// Points HOME and the XDG folders at folders below `root`, made when missing.
inline void UseHomeBelow(const QDir& root) {
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString path = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        qputenv(name, path.toUtf8());
    }
}

// Runs the benchmarks the command line names, five repetitions each unless it gives a number.
inline int RunBenchmarks(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=5";
    bool given = false;
    for (char* arg : args) given = given || std::strncmp(arg, "--benchmark_repetitions", 23) == 0;
    if (!given) args.push_back(repetitions);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchsupport
