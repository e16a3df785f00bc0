#include <iconv.h>

#include <benchmark/benchmark.h>

#include "inputs.h"
#include "text/codepage.h"

namespace {

const std::string& Answer()
{
    static const std::string answer = bench::SearchAnswerUtf8(10000);
    return answer;
}

void Utf8ToGbkOurs(benchmark::State& state)
{
    const std::string& in = Answer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text::Utf8ToGbk(in));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Utf8ToGbkOurs)->Unit(benchmark::kMillisecond);

// The peer: one plain iconv call over the whole text.
void Utf8ToGbkIconv(benchmark::State& state)
{
    const std::string& in = Answer();
    std::string out(in.size() * 2, '\0');
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    for (auto _ : state) {
        char* src = const_cast<char*>(in.data());
        std::size_t inLeft = in.size();
        char* dst = out.data();
        std::size_t outLeft = out.size();
        iconv(cd, &src, &inLeft, &dst, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(Utf8ToGbkIconv)->Unit(benchmark::kMillisecond);

void GbkToUtf16Ours(benchmark::State& state)
{
    const std::string gbk = text::Utf8ToGbk(Answer());
    for (auto _ : state) {
        benchmark::DoNotOptimize(text::GbkToUtf16(gbk));
    }
}
BENCHMARK(GbkToUtf16Ours)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
