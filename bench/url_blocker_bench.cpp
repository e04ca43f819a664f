#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <random>
#include <vector>

#include "blocking/list_match.h"
#include "blocking/url_block_index.h"
#include "blocking/url_blocker.h"
#include "core/options.h"
#include "core/pattern_match.h"

namespace {

// Block lists of the shapes people keep: ad and tracker hosts, host wildcards, path rules,
// keyword rules and a few exceptions, lower-cased and sorted as the blocker keeps them.
QStringList RealisticList(int size) {
    std::mt19937 rng(7);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    static const char* const tlds[] = {"com", "net", "org", "de", "io", "co.uk"};
    static const char* const words[] = {"ads",   "adserver", "banner", "track",   "pixel",
                                        "stats", "promo",    "click",  "sponsor", "metrics"};
    QStringList list;
    for (int i = 0; i < size; ++i) {
        const QString host = QStringLiteral("%1%2.example%3.%4")
                                 .arg(words[pick(10)])
                                 .arg(i)
                                 .arg(pick(500))
                                 .arg(tlds[pick(6)]);
        switch (pick(20)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
            case 6:
                list << host;  // the whole host
                break;
            case 7:
            case 8:
            case 9:
                list << QStringLiteral("*.%1/*").arg(host.section('.', 1));  // every subdomain
                break;
            case 10:
            case 11:
                list << host + QStringLiteral("/%1/").arg(words[pick(10)]);  // a path
                break;
            case 12:
            case 13:
                list << QStringLiteral("*/%1%2/*").arg(words[pick(10)]).arg(i);  // a path anywhere
                break;
            case 14:
                list << QStringLiteral("http://%1/*.gif$").arg(host);
                break;
            case 15:
                list << QStringLiteral("*%1%2*").arg(words[pick(10)]).arg(i);  // a keyword
                break;
            case 16:
                list << QStringLiteral("%1/img?.gif").arg(host);
                break;
            case 17:
                list << QStringLiteral("$%1/ok/").arg(host);  // an exception
                break;
            default:
                list << QStringLiteral("https://%1/").arg(host);
                break;
        }
    }
    SortBlockList(list);
    return list;
}

// Requests as a page makes them: mostly ordinary, some to listed hosts.
const std::vector<QByteArray>& Requests() {
    static const std::vector<QByteArray> requests = [] {
        std::vector<QByteArray> r = {
            "https://www.example.com/news/2024/06/11/some-article-title.html?utm_source=feed",
            "http://dms.example.local/app/vehicles/list.aspx?dealer=42&page=3",
            "https://static.cdn.example.net/images/logo.png",
            "https://fonts.example.org/css2?family=roboto:wght@400;700&display=swap",
            "http://dms.example.local/app/scripts/grid.js?v=20240611",
            "https://api.example.io/v2/items/123456/details?fields=name,price",
            "http://ads17.example301.com/banner/728x90.gif",
            "https://sub.example12.net/track/pixel.gif?id=99",
            "http://dms.example.local/app/images/cars/4711/front.jpg",
            "https://www.example.com/assets/app.9f8e7d.css",
            "https://click5.example77.de/promo/landing?x=1",
            "http://intranet.local/portal/home.aspx",
        };
        return r;
    }();
    return requests;
}

const QStringList& ListOf(int size) {
    static std::map<int, QStringList> lists;
    auto it = lists.find(size);
    if (it == lists.end()) it = lists.emplace(size, RealisticList(size)).first;
    return it->second;
}

// The matcher as written: every entry parsed and tried for every request.
void BM_PlainScan(benchmark::State& state) {
    const QStringList& list = ListOf(int(state.range(0)));
    const auto& requests = Requests();
    size_t i = 0;
    for (auto _ : state) {
        const QByteArray& address = requests[i++ % requests.size()];
        benchmark::DoNotOptimize(blocking::FirstMatchingEntry(list, address));
    }
}

// The best a scan can do: entries parsed once, every entry still tried for every request.
void BM_PreparedScan(benchmark::State& state) {
    const QStringList& list = ListOf(int(state.range(0)));
    struct Prepared {
        QByteArray http, other;
    };
    std::vector<Prepared> prepared;
    for (const QString& line : list) {
        const blocking::TListEntry e = blocking::ParseListEntry(line);
        if (e.usable) prepared.push_back({e.PatternFor("http://"), e.PatternFor("")});
    }
    const auto& requests = Requests();
    size_t i = 0;
    for (auto _ : state) {
        const QByteArray& address = requests[i++ % requests.size()];
        const bool http = blocking::StartsWithHttp(address);
        int found = -1;
        for (size_t k = 0; k < prepared.size() && found < 0; ++k)
            if (core::PatternMatch(address, http ? prepared[k].http : prepared[k].other))
                found = int(k);
        benchmark::DoNotOptimize(found);
    }
}

void BM_Index(benchmark::State& state) {
    const blocking::TUrlBlockIndex index(ListOf(int(state.range(0))));
    const auto& requests = Requests();
    size_t i = 0;
    for (auto _ : state) {
        const QByteArray& address = requests[i++ % requests.size()];
        benchmark::DoNotOptimize(index.FirstMatch(address));
    }
    state.counters["always_tried"] = index.AlwaysTriedCount();
    state.counters["piece_filed"] = index.PieceFiledCount();
}

// The whole question the engine asks: switch, list copy, lower-casing, match and count.
void BM_BlockUrlRequest(benchmark::State& state) {
    SetUrlBlockList(ListOf(int(state.range(0))));
    SetUrlBlockingOn(true);
    QList<QString> requests;
    for (const QByteArray& r : Requests()) requests << QString::fromUtf8(r);
    qsizetype i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(BlockUrlRequest(requests[i++ % requests.size()]));
    SetUrlBlockList({});
    SetUrlBlockingOn(false);
}

// Building the index when the list is set (start-up and the dialog's OK).
void BM_BuildIndex(benchmark::State& state) {
    const QStringList& list = ListOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(blocking::TUrlBlockIndex(list).size());
}

// The whole replacement as the dialog's OK makes it: copy, sort and index.
void BM_SetUrlBlockList(benchmark::State& state) {
    const QStringList& list = ListOf(int(state.range(0)));
    for (auto _ : state) SetUrlBlockList(list);
    SetUrlBlockList({});
}

// What start-up pays on its own thread for the stored list: the hand-over to the worker.
// Waiting for the list to be ready is not counted (so the iterations are fixed).
void BM_SetUrlBlockListInBackground(benchmark::State& state) {
    const QStringList& list = ListOf(int(state.range(0)));
    for (auto _ : state) {
        SetUrlBlockListInBackground(list);
        state.PauseTiming();
        benchmark::DoNotOptimize(UrlBlockList().size());
        state.ResumeTiming();
    }
    SetUrlBlockList({});
}

// A request made at once after the hand-over: it waits for the list to be ready.
void BM_FirstRequestAfterBackgroundStart(benchmark::State& state) {
    const QStringList& list = ListOf(int(state.range(0)));
    SetUrlBlockingOn(true);
    for (auto _ : state) {
        SetUrlBlockListInBackground(list);
        benchmark::DoNotOptimize(BlockUrlRequest(QStringLiteral("http://dms.example.local/")));
    }
    SetUrlBlockList({});
    SetUrlBlockingOn(false);
}

// Reading the stored block file at start-up, on the program's own thread.
void BM_ReadBlockFile(benchmark::State& state) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("block.dat"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no temporary file");
            return;
        }
        for (const QString& line : ListOf(int(state.range(0)))) file.write(line.toUtf8() + "\r\n");
    }
    for (auto _ : state) benchmark::DoNotOptimize(TCVOptions::ReadListFile(path).size());
}

BENCHMARK(BM_PlainScan)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_PreparedScan)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Index)->Arg(1000)->Arg(2000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_BlockUrlRequest)->Arg(2000)->Arg(100000);
BENCHMARK(BM_BuildIndex)->Arg(2000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBlockFile)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetUrlBlockList)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetUrlBlockListInBackground)
    ->Arg(100000)
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstRequestAfterBackgroundStart)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
