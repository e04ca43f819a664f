// Starting with many favorites: the main window made and shown, up to the moment its Favorites
// menu is built and its folder watched (what the first idle moment after the window shows does),
// with no favorites and with 100,000 of them in 100 folders of 1,000. And the folder watch alone,
// started on the same trees. Runs on the stand-in engine and the offscreen platform, in a home of
// its own.
//
//   favorites_start_bench [--benchmark_repetitions=N]   (5 when not given)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "app/window_features.h"
#include "bench_support.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "favorites/favorites_menu.h"
#include "platform/engine/scripted_browser.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/recursive_watcher.h"
#include "platform/shell/shell_folders.h"
#include "ui/main_window.h"

namespace {

constexpr int kPerFolder = 1000;

// A home of its own with `count` favorites in folders of kPerFolder.
struct Home {
    QTemporaryDir home;
    QTemporaryDir programFolder;
    QString favorites;

    explicit Home(int count) {
        Enter();
        const TCVOptions options;
        favorites = GetFavoritesFolder(&options);
        for (int i = 0; i < count; ++i) {
            const QString folder = favorites + QStringLiteral("Folder %1/").arg(i / kPerFolder);
            if (i % kPerFolder == 0) QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("Favorite %1.url").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write("[InternetShortcut]\r\nURL=http://dms.example/page/" +
                           QByteArray::number(i) + "\r\n");
        }
    }
    // Makes this the home the program finds.
    void Enter() {
        benchsupport::UseHomeBelow(QDir(home.path()));
        platform::RegistryStore::resetInstance();
        platform::SetProgramFolderForTesting(programFolder.path());
    }
};

// One home per size, made once: writing 100,000 files is not what is measured.
Home& HomeWith(int count) {
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[count];
    if (!home) home = std::make_unique<Home>(count);
    return *home;
}

void BM_WindowStartWithFavorites(benchmark::State& state) {
    Home& home = HomeWith(int(state.range(0)));
    home.Enter();
    auto options = std::make_unique<TCVOptions>();
    TStringLoader loader;
    SetAppOptions(options.get());
    SetStringLoader(&loader);
    platform::ScopedEngineCreator engines(
        [](QObject* parent) { return new platform::ScriptedBrowser(parent); });
    for (auto _ : state) {
        InstallAppFeatures();
        auto window = std::make_unique<TfrmMain>();
        window->show();
        QElapsedTimer limit;
        limit.start();
        while (!AppFeatures(*window).Favorites()->UpToDate() && limit.elapsed() < 30 * 60 * 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        state.PauseTiming();
        if (!AppFeatures(*window).Favorites()->UpToDate())
            state.SkipWithError("the menu was never built");
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    SetStringLoader(nullptr);
    SetAppOptions(nullptr);
}
BENCHMARK(BM_WindowStartWithFavorites)
    ->Arg(0)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly();

void BM_WatchFavoritesFolder(benchmark::State& state) {
    Home& home = HomeWith(int(state.range(0)));
    for (auto _ : state) {
        platform::RecursiveWatcher watcher;
        if (!watcher.Start(home.favorites)) state.SkipWithError("the folder was not watched");
        state.PauseTiming();
        watcher.Stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WatchFavoritesFolder)
    ->Arg(0)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return benchsupport::RunBenchmarks(argc, argv);
}
