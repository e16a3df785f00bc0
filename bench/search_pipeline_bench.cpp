#include <benchmark/benchmark.h>

#include "input_files.h"
#include "text/codepage.h"
#include "text/text.h"
#include "textaccess/json_document.h"

namespace {

// What one search does with the answer: cut at NUL, convert, load, count, read three fields per hit.
void SearchPipeline(benchmark::State& state)
{
    const std::string& body = bench::InputFile("search_answer.json");
    std::size_t sink = 0;
    for (auto _ : state) {
        textaccess::JsonDocument da;
        da.Load(text::Utf8ToGbk(text::TextUpToNul(body)));
        const int n = da.GetArraySize("result.list");
        for (int i = 0; i < n; ++i) {
            const std::string prefix = "result.list[" + text::NumberToText(i) + "]";
            sink += da.GetText(prefix + ".tags[0].title").size();
            sink += da.GetText(prefix + ".title").size();
            sink += da.GetText(prefix + ".link").size();
        }
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(SearchPipeline)->Unit(benchmark::kMillisecond);

// The same as the search itself loads the answer: straight from UTF-8, without the trip through GB18030.
void SearchPipelineUtf8(benchmark::State& state)
{
    const std::string& body = bench::InputFile("search_answer.json");
    std::size_t sink = 0;
    for (auto _ : state) {
        textaccess::JsonDocument da;
        da.LoadUtf8(text::TextUpToNul(body));
        const int n = da.GetArraySize("result.list");
        for (int i = 0; i < n; ++i) {
            const std::string prefix = "result.list[" + text::NumberToText(i) + "]";
            sink += da.GetText(prefix + ".tags[0].title").size();
            sink += da.GetText(prefix + ".title").size();
            sink += da.GetText(prefix + ".link").size();
        }
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(SearchPipelineUtf8)->Unit(benchmark::kMillisecond);

void LoadOnly(benchmark::State& state)
{
    const text::Text gbk = text::Utf8ToGbk(bench::InputFile("search_answer.json"));
    for (auto _ : state) {
        textaccess::JsonDocument da;
        benchmark::DoNotOptimize(da.Load(gbk));
    }
}
BENCHMARK(LoadOnly)->Unit(benchmark::kMillisecond);

void ReadsOnly(benchmark::State& state)
{
    textaccess::JsonDocument da;
    da.Load(text::Utf8ToGbk(bench::InputFile("search_answer.json")));
    std::size_t sink = 0;
    for (auto _ : state) {
        const int n = da.GetArraySize("result.list");
        for (int i = 0; i < n; ++i) {
            const std::string prefix = "result.list[" + text::NumberToText(i) + "]";
            sink += da.GetText(prefix + ".tags[0].title").size() + da.GetText(prefix + ".title").size() +
                    da.GetText(prefix + ".link").size();
        }
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(ReadsOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
