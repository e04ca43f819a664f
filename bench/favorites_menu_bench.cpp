// Opening a Favorites folder of 2,000 favorites: the menu rebuilt after a change, the folder
// filled from its files as it opens, and laid out to be shown. Runs on the stand-in engine and
// the offscreen platform, in a home of its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <memory>

#include "app/window_features.h"
#include "bench_support.h"
#include "core/folders.h"
#include "core/options.h"
#include "core/string_loader.h"
#include "favorites/favorites_menu.h"
#include "platform/engine/scripted_browser.h"
#include "platform/registry/registry_store.h"
#include "platform/shell/shell_folders.h"
#include "ui/main_window.h"

namespace {

// Both the number of files written and the number of entries the opened folder must show, so a
// file that could not be written is noticed in the timed loop's check.
constexpr int kFavorites = 2000;

// Members are destroyed in reverse order, so the two temporary folders are removed last, after
// everything that was set up on them.
struct Fixture {
    QTemporaryDir home;
    QTemporaryDir programFolder;
    std::unique_ptr<platform::ScopedEngineCreator> engines;
    std::unique_ptr<TCVOptions> options;
    TStringLoader loader;
    std::unique_ptr<TfrmMain> window;

    Fixture() {
        // The environment has to point into the temporary home before the options are made and the
        // favorites folder is looked up, or the files would land in the user's own home.
        benchsupport::UseHomeBelow(QDir(home.path()));
        platform::RegistryStore::resetInstance();
        options = std::make_unique<TCVOptions>();
        SetAppOptions(options.get());
        SetStringLoader(&loader);
        platform::SetProgramFolderForTesting(programFolder.path());
        engines = std::make_unique<platform::ScopedEngineCreator>(
            [](QObject* parent) { return new platform::ScriptedBrowser(parent); });
        const QString big = GetFavoritesFolder() + QStringLiteral("Big/");
        QDir().mkpath(big);
        for (int i = 0; i < kFavorites; ++i) {
            // The number is padded to four digits (7 becomes 0007), so the names 0000 to 1999 sort
            // alphabetically in number order.
            QFile file(big +
                       QStringLiteral("Favorite number %1.url").arg(i, 4, 10, QLatin1Char('0')));
            if (file.open(QIODevice::WriteOnly))
                file.write("[InternetShortcut]\r\nURL=http://dms.example/page/" +
                           QByteArray::number(i) + "\r\n");
        }
        InstallAppFeatures();
        window = std::make_unique<TfrmMain>();
    }
    // The window goes while the options and the string loader are still set; both globals are
    // cleared before the objects they point to are destroyed.
    ~Fixture() {
        window.reset();
        SetStringLoader(nullptr);
        SetAppOptions(nullptr);
    }
};

void BM_OpenFolderOf2000Favorites(benchmark::State& state) {
    Fixture f;
    TFavoritesMenu* favorites = AppFeatures(*f.window).Favorites();
    for (auto _ : state) {
        favorites->MarkFavoritesStale();
        favorites->RebuildMenu();
        // The search asks for no name and takes the first item of this type; the fixture makes one
        // folder, Big. It is repeated after each rebuild instead of keeping a pointer from the
        // round before.
        TFavoriteMenuItem* big = favorites->Menu()->findChild<TFavoriteMenuItem*>();
        favorites->LoadMe(big);
        // Laid out as for showing.
        benchmark::DoNotOptimize(big->sizeHint());
        state.PauseTiming();
        if (big->actions().size() != kFavorites) state.SkipWithError("the folder was not filled");
        // No event loop runs between rounds, so objects given to deleteLater() would pile up; they
        // are deleted here, outside the measured time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFolderOf2000Favorites)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
