#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "input_files.h"
#include "search/answers.h"
#include "search/page_links.h"
#include "search/search_texts.h"
#include "text/codepage.h"
#include "textaccess/regex_matcher.h"

namespace {

// A page as the detail load has it: converted from UTF-8 once, outside the timing.
const text::Text& PageText(const std::string& name)
{
    static std::map<std::string, text::Text> pages;
    auto it = pages.find(name);
    if (it == pages.end())
        it = pages.emplace(name, text::Utf8ToGbk(bench::InputFile(name))).first;
    return it->second;
}

// What the detail load does with a page's text for its links list: every link element read
// into its row, as the program ships it.
void ReadLinks(benchmark::State& state, const std::string& name)
{
    const text::Text& page = PageText(name);
    std::size_t rows = 0;
    for (auto _ : state) {
        const search::PageLinks links = search::ReadPageLinks(page, search::kMaxLinkRows);
        rows = links.rows.size();
        benchmark::DoNotOptimize(links.rows.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void LinkReadingPage(benchmark::State& state) { ReadLinks(state, "detail_page.html"); }
BENCHMARK(LinkReadingPage)->Unit(benchmark::kMillisecond);

void LinkReadingSingleLine(benchmark::State& state) { ReadLinks(state, "single_line_page.html"); }
BENCHMARK(LinkReadingSingleLine)->Unit(benchmark::kMillisecond);

// Pages with a character no GBK pair holds are searched in UTF-16.
void LinkReadingPageUtf16(benchmark::State& state) { ReadLinks(state, "detail_page_utf16.html"); }
BENCHMARK(LinkReadingPageUtf16)->Unit(benchmark::kMillisecond);

void LinkReadingSingleLineUtf16(benchmark::State& state) { ReadLinks(state, "single_line_page_utf16.html"); }
BENCHMARK(LinkReadingSingleLineUtf16)->Unit(benchmark::kMillisecond);

// The cost curve: pages of 200, 2,000 and 20,000 link lines (0.1, 1 and 10 MB).
void LinkReadingSize(benchmark::State& state)
{
    const auto links = state.range(0);
    ReadLinks(state, links == 2000 ? "detail_page.html" : "detail_page_" + std::to_string(links) + ".html");
}
BENCHMARK(LinkReadingSize)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The share of the reading that is the search with its groups read, without decoding them.
void LinkPatternOnlyPage(benchmark::State& state)
{
    const text::Text& page = PageText("detail_page.html");
    for (auto _ : state) {
        textaccess::RegexMatcher matcher;
        matcher.Search(search::kLinkPattern, page);
        for (int i = 1; i <= matcher.MatchCount(); ++i)
            benchmark::DoNotOptimize(matcher.GetSubMatchText(i, 3));
    }
}
BENCHMARK(LinkPatternOnlyPage)->Unit(benchmark::kMillisecond);

// The share of the UTF-16 search that is decoding the page: a pattern that never compiles.
void DecodeOnlyPage(benchmark::State& state)
{
    for (auto _ : state) {
        textaccess::RegexMatcher matcher;
        benchmark::DoNotOptimize(matcher.Search("(", PageText("detail_page_utf16.html")));
    }
}
BENCHMARK(DecodeOnlyPage)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
