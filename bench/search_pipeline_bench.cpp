#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "input_files.h"
#include "search/answers.h"
#include "search/heap_release.h"
#include "search/workers.h"
#include "text/codepage.h"
#include "text/text.h"
#include "textaccess/json_document.h"

namespace {

// The reads one search makes: count the hits, then three fields of every hit.
std::size_t ReadHits(textaccess::JsonDocument& da)
{
    std::size_t bytes = 0;
    const int n = da.GetArraySize("result.list");
    for (int i = 0; i < n; ++i) {
        const std::string prefix = "result.list[" + text::NumberToText(i) + "]";
        bytes += da.GetText(prefix + ".tags[0].title").size();
        bytes += da.GetText(prefix + ".title").size();
        bytes += da.GetText(prefix + ".link").size();
    }
    return bytes;
}

// The answer cut at NUL, converted to GB18030, loaded and read.
void SearchPipeline(benchmark::State& state)
{
    const std::string& body = bench::InputFile("search_answer.json");
    for (auto _ : state) {
        textaccess::JsonDocument da;
        da.Load(text::Utf8ToGbk(text::TextUpToNul(body)));
        benchmark::DoNotOptimize(ReadHits(da));
    }
}
BENCHMARK(SearchPipeline)->Unit(benchmark::kMillisecond);

// What the search itself runs on an answer: straight from UTF-8 (without the trip through
// GB18030) to the rows of the list, under the answer budget.
void ReadAnswerFile(benchmark::State& state, const std::string& name, std::size_t hits)
{
    const search::Bytes body = text::ToBytes(bench::InputFile(name));
    for (auto _ : state) {
        const search::SearchOutcome outcome = search::ReadSearchAnswer(body, 200);
        if (outcome.rows.size() != hits) {
            state.SkipWithError("the answer did not read");
            break;
        }
        benchmark::DoNotOptimize(outcome.rows.data());
    }
}

void SearchPipelineUtf8(benchmark::State& state)
{
    ReadAnswerFile(state, "search_answer.json", 10'000);
}
BENCHMARK(SearchPipelineUtf8)->Unit(benchmark::kMillisecond);

// The cost curve: answers of 1,000, 10,000 and 100,000 hits, every hit read (the list itself
// stops at 20,000 rows, the peer does not).
void SearchPipelineUtf8Hits(benchmark::State& state)
{
    const auto hits = state.range(0);
    const std::string& body =
        bench::InputFile(hits == 10000 ? "search_answer.json" : "search_answer_" + std::to_string(hits) + ".json");
    for (auto _ : state) {
        textaccess::JsonDocument da;
        da.LoadUtf8(text::TextUpToNul(body));
        benchmark::DoNotOptimize(ReadHits(da));
    }
}
BENCHMARK(SearchPipelineUtf8Hits)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same on a worker of its own each time, as every search runs: nothing of an earlier parse is
// at hand, and the heap gives back what the worker freed when its thread ends (the thread's start
// and end are part of the figure).
void SearchPipelineUtf8FreshThread(benchmark::State& state)
{
    const search::Bytes body = text::ToBytes(bench::InputFile("search_answer.json"));
    for (auto _ : state) {
        std::size_t rows = 0;
        {
            search::Workers worker;
            worker.Start([&](const web::CancelToken&) { rows = search::ReadSearchAnswer(body, 200).rows.size(); });
        }
        if (rows != 10'000) {
            state.SkipWithError("the answer did not read");
            break;
        }
    }
}
BENCHMARK(SearchPipelineUtf8FreshThread)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadHits(da));
    }
}
BENCHMARK(ReadsOnly)->Unit(benchmark::kMillisecond);

} // namespace

// The heap set up as the program sets it up, before any thread.
int main(int argc, char** argv)
{
    search::UseOneHeapArena();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
