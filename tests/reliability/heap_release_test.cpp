#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "search/answers.h"
#include "search/heap_release.h"
#include "search/workers.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUVARIN_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUVARIN_OWN_ALLOCATOR 0
#endif
#endif
#ifndef QUVARIN_OWN_ALLOCATOR
#define QUVARIN_OWN_ALLOCATOR 1
#endif

namespace {

using namespace std::chrono_literals;

// As the program starts: before the first thread.
class OneArena : public testing::Environment
{
public:
    void SetUp() override { search::UseOneHeapArena(); }
};

[[maybe_unused]] testing::Environment* const kOneArena = testing::AddGlobalTestEnvironment(new OneArena);

double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return -1;
}

// About 24 MB of hits: the body, its parse and the rows take a few times that while it is read.
search::Bytes LargeAnswer()
{
    const std::string hit = R"({"title":"a hit with a title","link":"http://h/x","size":"1 GB","tags":[{"title":"t"}]})";
    std::string body = R"({"result":{"list":[)";
    while (body.size() < (24u << 20))
        body.append(body.back() == '[' ? "" : ",").append(hit);
    body += "]}}";
    return {body.begin(), body.end()};
}

// Memory freed after a large read on a worker goes back to the system when the worker's task ends.
TEST(HeapRelease, AWorkersLargeReadGoesBackToTheSystemWhenItEnds)
{
    if (!QUVARIN_OWN_ALLOCATOR)
        GTEST_SKIP() << "the sanitizers bring an allocator of their own";
    const search::Bytes body = LargeAnswer();
    const double before = ResidentMb();
    double during = 0;
    std::size_t rows = 0;
    {
        search::Workers workers;
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(workers.Start([&](const web::CancelToken&) {
                const search::SearchOutcome outcome = search::ReadSearchAnswer(body, 200);
                rows = outcome.rows.size();
                during = std::max(during, ResidentMb());
            }));
            ASSERT_TRUE(workers.WaitIdle(60s));
        }
    }
    const double after = ResidentMb();
    std::printf("resident %.1f MB before, %.1f MB at the read's peak, %.1f MB after\n", before, during, after);
    EXPECT_EQ(rows, static_cast<std::size_t>(search::kMaxHitRows));
    EXPECT_GT(during, before + 20) << "the read itself takes memory";
    EXPECT_LT(after, before + 8);
}

} // namespace
