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

// The same read while another store on the same folder keeps writing, so that the reader keeps
// noticing changes and reloading.
void BM_StringValueWhileAnotherStoreWrites(benchmark::State& state) {
    auto& f = fixture();
    platform::RegistryStore writer(f.store.folder());
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        writer.setString(platform::Hive::CurrentUser, kKey, QStringLiteral("SettingNumber1"),
                         QString::number(++n));
        state.ResumeTiming();
        auto value = f.store.stringValue(platform::Hive::CurrentUser, kKey,
                                         QStringLiteral("SettingNumber1"));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_StringValueWhileAnotherStoreWrites)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
