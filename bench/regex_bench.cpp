#include <benchmark/benchmark.h>

#include "input_files.h"
#include "text/codepage.h"
#include "textaccess/regex_matcher.h"

namespace {

const char* const kLinkPattern = R"(\<a href *= *['"]*(\S+)["'].*\>(.[^\<]*)?\</a>)";
const char* const kLazyLinkPattern = R"(\<a href *= *['"]*(\S+)["'].*?\>(.[^\<]*)?\</a>)";

// What the detail page does: one search, then both groups of every match. searchGbkBytes false
// keeps the search in UTF-16, as for pages the GBK byte search cannot take.
void SearchAndReadGroups(benchmark::State& state, const text::Text& page, const char* pattern,
                         bool searchGbkBytes = true)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        textaccess::RegexMatcher matcher(searchGbkBytes);
        matcher.Search(pattern, page);
        rows = 0;
        for (int i = 1; i <= matcher.MatchCount(); ++i) {
            benchmark::DoNotOptimize(matcher.GetSubMatchText(i, 1));
            benchmark::DoNotOptimize(matcher.GetSubMatchText(i, 2));
            ++rows;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

const text::Text& DetailPage()
{
    static const text::Text page = text::Utf8ToGbk(bench::InputFile("detail_page.html"));
    return page;
}

const text::Text& SingleLinePage()
{
    static const text::Text page = text::Utf8ToGbk(bench::InputFile("single_line_page.html"));
    return page;
}

void LinkPatternPage(benchmark::State& state) { SearchAndReadGroups(state, DetailPage(), kLinkPattern); }
BENCHMARK(LinkPatternPage)->Unit(benchmark::kMillisecond);

void LinkPatternSingleLine(benchmark::State& state) { SearchAndReadGroups(state, SingleLinePage(), kLinkPattern); }
BENCHMARK(LinkPatternSingleLine)->Unit(benchmark::kMillisecond);

void LinkPatternPageUtf16(benchmark::State& state) { SearchAndReadGroups(state, DetailPage(), kLinkPattern, false); }
BENCHMARK(LinkPatternPageUtf16)->Unit(benchmark::kMillisecond);

void LinkPatternSingleLineUtf16(benchmark::State& state)
{
    SearchAndReadGroups(state, SingleLinePage(), kLinkPattern, false);
}
BENCHMARK(LinkPatternSingleLineUtf16)->Unit(benchmark::kMillisecond);

void LazyLinkPatternPage(benchmark::State& state)
{
    SearchAndReadGroups(state, DetailPage(), kLazyLinkPattern);
}
BENCHMARK(LazyLinkPatternPage)->Unit(benchmark::kMillisecond);

void LazyLinkPatternSingleLine(benchmark::State& state)
{
    SearchAndReadGroups(state, SingleLinePage(), kLazyLinkPattern);
}
BENCHMARK(LazyLinkPatternSingleLine)->Unit(benchmark::kMillisecond);

// The share of the UTF-16 search that is decoding the page: a pattern that never compiles.
void DecodeOnlyPage(benchmark::State& state)
{
    for (auto _ : state) {
        textaccess::RegexMatcher matcher;
        benchmark::DoNotOptimize(matcher.Search("(", DetailPage()));
    }
}
BENCHMARK(DecodeOnlyPage)->Unit(benchmark::kMillisecond);

void SearchOnlyPage(benchmark::State& state)
{
    for (auto _ : state) {
        textaccess::RegexMatcher matcher;
        benchmark::DoNotOptimize(matcher.Search(kLinkPattern, DetailPage()));
    }
}
BENCHMARK(SearchOnlyPage)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
