#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// About 24 MB of hits: the body, its parse and the rows take more than that again while it is read.
search::Bytes LargeAnswer()
{
    const std::string hit =
        R"({"title":"a hit with a title","link":"http://h/x","size":"1 GB","tags":[{"title":"t"}]})";
    std::string body = R"({"result":{"list":[)";
    while (body.size() < (24u << 20))
        body.append(body.back() == '[' ? "" : ",").append(hit);
    body += "]}}";
    return {body.begin(), body.end()};
}

// Waits until `holds` is true, at most `timeout`.
template <typename Condition>
bool WaitFor(Condition holds, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Memory freed after a large read on a worker goes back to the system once the workers rest.
TEST(HeapRelease, AWorkersLargeReadGoesBackToTheSystemOnceTheWorkersRest)
{
    if (!QUVARIN_OWN_ALLOCATOR)
        GTEST_SKIP() << "the sanitizers bring an allocator of their own";
    const search::Bytes body = LargeAnswer();
    const double before = ResidentMb();
    double during = 0;
    std::size_t rows = 0;
    search::Workers workers(50ms);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(workers.Start([&](const web::CancelToken&) {
            const search::SearchOutcome outcome = search::ReadSearchAnswer(body, 200);
            rows = outcome.rows.size();
            during = std::max(during, ResidentMb());
        }));
        ASSERT_TRUE(workers.WaitIdle(60s));
    }
    EXPECT_EQ(rows, static_cast<std::size_t>(search::kMaxHitRows));
    EXPECT_GT(during, before + 20) << "the read itself takes memory";
    const bool returned = WaitFor([&] { return ResidentMb() < before + 8; }, 10s);
    std::printf("resident %.1f MB before, %.1f MB at the read's peak, %.1f MB at rest\n", before, during, ResidentMb());
    EXPECT_TRUE(returned);
}

// Closing the workers ends the wait for rest at once: the program's exit never waits on it.
TEST(HeapRelease, ClosingDoesNotWaitForTheRest)
{
    const auto start = std::chrono::steady_clock::now();
    {
        search::Workers workers(60s);
        ASSERT_TRUE(workers.Start([](const web::CancelToken&) {}));
        ASSERT_TRUE(workers.WaitIdle(10s));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

} // namespace
