// Raw registry store reads: one string value from a key of 200 values, the way every setting
// is read. Target: median at most 2 microseconds (including the options layer above it).

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/registry/registry_store.h"

namespace {

const QString kKey = QStringLiteral("Software\\Marrowby\\brisk\\CurrentVersion");

struct Fixture {
    QTemporaryDir dir;
    platform::RegistryStore store{dir.path() + QStringLiteral("/registry")};
    Fixture() {
        for (int n = 0; n < 200; ++n) {
            store.setString(platform::Hive::CurrentUser, kKey,
                            QStringLiteral("SettingNumber%1").arg(n), QString::number(n * 7));
        }
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_StringValueFromKeyOf200(benchmark::State& state) {
    auto& store = fixture().store;
    const QString name = QStringLiteral("settingnumber137");  // matched without regard to case
    for (auto _ : state) {
        auto value = store.stringValue(platform::Hive::CurrentUser, kKey, name);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_StringValueFromKeyOf200)->Repetitions(10)->ReportAggregatesOnly(true);

// The first read of a store: the hive file of 200 values read and parsed (start-up, and what a
// read costs right after another instance wrote).
void BM_FirstReadLoadsTheHive(benchmark::State& state) {
    const QString folder = fixture().store.folder();
    for (auto _ : state) {
        platform::RegistryStore fresh(folder);
        auto value =
            fresh.stringValue(platform::Hive::CurrentUser, kKey, QStringLiteral("SettingNumber1"));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FirstReadLoadsTheHive)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
