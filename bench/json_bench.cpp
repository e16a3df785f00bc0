// The search's read of an answer: Load, count the hits, then three members of every hit.
#include <benchmark/benchmark.h>

#include <string>

#include "text/codepage.h"
#include "text/text.h"
#include "textaccess/json_document.h"

namespace {

constexpr int kHits = 10'000;
const std::string kFilm = "\xB5\xE7\xD3\xB0";
const std::string kResource = "\xD7\xCA\xD4\xB4";
const std::string kHighDefinition = "\xB8\xDF\xC7\xE5";
const std::string kNetDisk = "\xCD\xF8\xC5\xCC";

// About 3.5 MB of GB18030 text in the shape of a search answer.
const text::Text& Answer()
{
    static const text::Text answer = [] {
        text::Text json = R"({"code":0,"result":{"total":10000,"list":[)";
        for (int i = 0; i < kHits; ++i) {
            if (i > 0) {
                json += ',';
            }
            const std::string n = std::to_string(i);
            json += "{\"id\":" + n + ",\"title\":\"" + kFilm + kResource + " " + n + " " + kHighDefinition +
                    "\",\"type\":\"" + kNetDisk + "\",\"jump_url\":\"http://example.com/detail/" + n +
                    ".html\",\"size\":\"1.5GB\",\"time\":\"2024-01-01 12:00:00\",\"tags\":[{\"title\":\"" + kFilm +
                    "\"},{\"title\":\"" + kHighDefinition + "\"}],\"desc\":\"" + std::string(230, 'x') + "\"}";
        }
        json += "]}}";
        return json;
    }();
    return answer;
}

void ReadAnswer(benchmark::State& state)
{
    const text::Text& answer = Answer();
    for (auto _ : state) {
        textaccess::JsonDocument document;
        document.Load(answer);
        const int count = document.GetArraySize("result.list");
        if (count != kHits) {
            state.SkipWithError("the answer did not load");
            break;
        }
        std::size_t bytes = 0;
        for (int i = 0; i < count; ++i) {
            const std::string item = "result.list[" + text::NumberToText(i) + "].";
            bytes += document.GetText(item + "title").size();
            bytes += document.GetText(item + "type").size();
            bytes += document.GetText(item + "jump_url").size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(ReadAnswer)->Unit(benchmark::kMillisecond);

void LoadOnly(benchmark::State& state)
{
    for (auto _ : state) {
        textaccess::JsonDocument document;
        if (!document.Load(Answer())) {
            state.SkipWithError("the answer did not load");
            break;
        }
    }
}
BENCHMARK(LoadOnly)->Unit(benchmark::kMillisecond);

// The same answer through the fallback parser: simdjson refuses the lone surrogate escape at its end.
void LoadFallback(benchmark::State& state)
{
    const text::Text answer = Answer().substr(0, Answer().size() - 2) + R"(,"z":"\ud800"}})";
    for (auto _ : state) {
        textaccess::JsonDocument document;
        if (!document.Load(answer) || document.GetArraySize("result.list") != kHits) {
            state.SkipWithError("the answer did not load");
            break;
        }
    }
}
BENCHMARK(LoadFallback)->Unit(benchmark::kMillisecond);

// The answer as it arrives (UTF-8): converted to GB18030 and loaded, against loaded directly.
void LoadConverted(benchmark::State& state)
{
    const std::string body = text::GbkToUtf8(Answer());
    for (auto _ : state) {
        textaccess::JsonDocument document;
        if (!document.Load(text::Utf8ToGbk(body))) {
            state.SkipWithError("the answer did not load");
            break;
        }
    }
}
BENCHMARK(LoadConverted)->Unit(benchmark::kMillisecond);

void LoadUtf8(benchmark::State& state)
{
    const std::string body = text::GbkToUtf8(Answer());
    for (auto _ : state) {
        textaccess::JsonDocument document;
        if (!document.LoadUtf8(body)) {
            state.SkipWithError("the answer did not load");
            break;
        }
    }
}
BENCHMARK(LoadUtf8)->Unit(benchmark::kMillisecond);

void ReadsOnly(benchmark::State& state)
{
    textaccess::JsonDocument document;
    document.Load(Answer());
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (int i = 0; i < kHits; ++i) {
            const std::string item = "result.list[" + text::NumberToText(i) + "].";
            bytes += document.GetText(item + "title").size();
            bytes += document.GetText(item + "type").size();
            bytes += document.GetText(item + "jump_url").size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(ReadsOnly)->Unit(benchmark::kMillisecond);

} // namespace
