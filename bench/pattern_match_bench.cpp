/*
 * Times core::PatternMatch on ordinary addresses and on texts built to make star matching costly.
 * The first two benchmarks try one pattern on the same five addresses in every iteration and
 * report addresses per second. The last two match a run of one letter at two lengths and report
 * bytes per second, so a matcher whose time grows linearly shows about the same rate at both.
 */
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QList>

#include "core/pattern_match.h"

namespace {

const QList<QByteArray>& TypicalUrls() {
    static const QList<QByteArray> urls = {
        "http://ad.doubleclick.net/adj/site.example/home;sz=728x90;ord=123456789?",
        "https://www.example.com/news/2024/06/11/some-article-title.html?utm_source=feed",
        "http://dms.example.local/app/vehicles/list.aspx?dealer=42&page=3",
        "https://static.cdn.example.net/images/logo.png",
        "http://stats.g.doubleclick.net/dc.js",
    };
    return urls;
}

// A block rule of the usual shape against a handful of ordinary addresses.
void BM_OrdinaryPattern(benchmark::State& state) {
    // Matches the first and last address and fails on the other three, so both outcomes are timed.
    const QByteArray pattern = "*.doubleclick.net/*";
    const QList<QByteArray>& urls = TypicalUrls();
    for (auto _ : state) {
        for (const QByteArray& url : urls)
            benchmark::DoNotOptimize(core::PatternMatch(url, pattern));
    }
    state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(BM_OrdinaryPattern);

void BM_OrdinaryPatternWithQuestionMarks(benchmark::State& state) {
    // With ? standing for one character, only the news article address matches.
    const QByteArray pattern = "http*://*.ex?mple.c?m/*.html*";
    const QList<QByteArray>& urls = TypicalUrls();
    for (auto _ : state) {
        for (const QByteArray& url : urls)
            benchmark::DoNotOptimize(core::PatternMatch(url, pattern));
    }
    state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(BM_OrdinaryPatternWithQuestionMarks);

// The rule that makes a naive recursive matcher take exponential time.
void BM_HostilePattern(benchmark::State& state) {
    // The text holds no b, so the match must fail. With 1,000 letters there are about 1.4 * 10^15
    // ways to place the six a's, which a matcher that tries them all would go through.
    const QByteArray text(state.range(0), 'a');
    const QByteArray pattern = "*a*a*a*a*a*a*b";
    for (auto _ : state) benchmark::DoNotOptimize(core::PatternMatch(text, pattern));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_HostilePattern)->Arg(1000)->Arg(10000);

// Worst case for backtracking to the last star: a long literal tail that almost matches.
void BM_LongLiteralAfterStar(benchmark::State& state) {
    const QByteArray text(state.range(0), 'a');
    // From each start 30 letters agree before the b fails: at 1,000 letters about 970 starts of 31
    // comparisons, some 30,000 in all.
    const QByteArray pattern = "*" + QByteArray(30, 'a') + "b";
    for (auto _ : state) benchmark::DoNotOptimize(core::PatternMatch(text, pattern));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_LongLiteralAfterStar)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
