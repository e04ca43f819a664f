// Reading one setting by enumerator from a store that holds 200 values: the path every part of
// the program takes for its settings, since nothing is cached above the registry store.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/options.h"
#include "platform/registry/registry_store.h"

namespace {

struct Fixture {
    QTemporaryDir dir;
    platform::RegistryStore store{dir.path() + "/registry"};
    TCVOptions options{&store};

    Fixture() {
        // 200 values in the settings key: every table option plus filler values.
        int written = 0;
        for (int i = 0; i < BoolOptionCount(); ++i, ++written)
            options.SetBool(static_cast<TCVBoolOption>(i), i % 2 == 0);
        for (int i = 0; i < IntOptionCount(); ++i, ++written)
            options.SetInt(static_cast<TCVIntOption>(i), 100 + i);
        for (int i = 0; i < StrOptionCount(); ++i, ++written)
            options.SetStr(static_cast<TCVStrOption>(i), QStringLiteral("text %1").arg(i));
        for (; written < 200; ++written)
            options.WriteStrValue(QStringLiteral("Filler%1").arg(written), "x");
    }
};

Fixture& SharedFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_GetIntByEnumerator(benchmark::State& state) {
    TCVOptions& options = SharedFixture().options;
    for (auto _ : state) benchmark::DoNotOptimize(options.GetInt(TCVIntOption::LimitTitleLength));
}
BENCHMARK(BM_GetIntByEnumerator);

void BM_GetBoolByEnumerator(benchmark::State& state) {
    TCVOptions& options = SharedFixture().options;
    for (auto _ : state) benchmark::DoNotOptimize(options.GetBool(TCVBoolOption::ViewToolbar));
}
BENCHMARK(BM_GetBoolByEnumerator);

void BM_GetStrByEnumerator(benchmark::State& state) {
    TCVOptions& options = SharedFixture().options;
    for (auto _ : state) benchmark::DoNotOptimize(options.GetStr(TCVStrOption::TabColorScheme));
}
BENCHMARK(BM_GetStrByEnumerator);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
