// Importing a bookmark file, read and written into an empty favorites folder: 1,000 links of one
// title (each needs a name of its own), and 100,000 links in 100 folders, each title used by ten
// links of a folder; and the reading of the latter alone.
//
//   bookmark_import_bench [--benchmark_repetitions=N]   (5 when not given)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include "bench_support.h"
#include "favorites/bookmark_html.h"

namespace {

QByteArray SameTitleFile(int links) {
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < links; ++i)
        html += "<DT><A HREF=\"http://dms.example/page/" + QByteArray::number(i) +
                "\" ADD_DATE=\"1600000000\">Dealer desk</A>\n";
    return html + "</DL><p>\n";
}

QByteArray FoldersFile(int links) {
    constexpr int kPerFolder = 1000;
    QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n";
    for (int i = 0; i < links; ++i) {
        if (i % kPerFolder == 0) {
            if (i > 0) html += "</DL><p>\n";
            html += "<DT><H3>Folder " + QByteArray::number(i / kPerFolder) + "</H3>\n<DL><p>\n";
        }
        html += "<DT><A HREF=\"https://site" + QByteArray::number(i % 97) + ".example/item/" +
                QByteArray::number(i) + "\">Item " + QByteArray::number(i % (kPerFolder / 10)) +
                "</A>\n";
    }
    return html + "</DL><p>\n</DL><p>\n";
}

void Import(benchmark::State& state, const QByteArray& html, int links) {
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        const favorites::TImportResult result =
            favorites::ImportBookmarkTree(favorites::ParseBookmarkHtml(html), folder->path());
        state.PauseTiming();
        if (result.links != links) state.SkipWithError("not every link was imported");
        folder.reset();
        state.ResumeTiming();
    }
}

void BM_ImportLinksOfOneTitle(benchmark::State& state) {
    const int links = int(state.range(0));
    Import(state, SameTitleFile(links), links);
}
BENCHMARK(BM_ImportLinksOfOneTitle)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly();

void BM_ImportLinksInFolders(benchmark::State& state) {
    const int links = int(state.range(0));
    Import(state, FoldersFile(links), links);
}
BENCHMARK(BM_ImportLinksInFolders)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly();

// The reading part of the above alone.
void BM_ReadLinksInFolders(benchmark::State& state) {
    const QByteArray html = FoldersFile(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(favorites::ParseBookmarkHtml(html));
}
BENCHMARK(BM_ReadLinksInFolders)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchsupport::RunBenchmarks(argc, argv);
}
