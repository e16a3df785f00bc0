// Peak memory of reading one search answer or one detail page just under the 64 MiB body cap, per
// shape, over what the process held before the body arrived; and how soon a read that is cancelled
// midway returns. Prints "name <number> MB|ms" lines.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "search/answers.h"
#include "search/page_charset.h"
#include "search/search_texts.h"

namespace {

constexpr std::size_t kCap = std::size_t{64} << 20;

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

// The body as the download hands it over: one buffer, filled to just under the cap.
search::Bytes Fill(std::string_view head, std::string_view item, std::string_view tail)
{
    search::Bytes body;
    body.reserve(kCap);
    const auto append = [&](std::string_view s) { body.insert(body.end(), s.begin(), s.end()); };
    append(head);
    bool first = true;
    while (body.size() + item.size() + 1 + tail.size() < kCap) {
        if (!first)
            body.push_back(',');
        first = false;
        append(item);
    }
    append(tail);
    return body;
}

search::Bytes Nested()
{
    const std::string head = R"({"result":{"list":)";
    const std::size_t depth = (kCap - head.size() - 2) / 2;
    search::Bytes body(head.begin(), head.end());
    body.reserve(kCap);
    body.insert(body.end(), depth, '[');
    body.insert(body.end(), depth, ']');
    body.push_back('}');
    body.push_back('}');
    return body;
}

// Hits with long texts: an answer that fits the budget and takes a while to read.
search::Bytes LongHits()
{
    const std::string hit =
        R"({"title":")" + std::string(2000, 't') + R"(","link":"http://h/x","tags":[{"title":"y"}]})";
    return Fill(R"({"result":{"list":[)", hit, "]}}");
}

struct Shape
{
    const char* name;
    search::Bytes (*make)();
};

const Shape kShapes[] = {
    {"nested_arrays", Nested},
    {"numbers", [] { return Fill(R"({"result":{"list":[)", "1", "]}}"); }},
    {"empty_hits", [] { return Fill(R"({"result":{"list":[)", "{}", "]}}"); }},
    {"empty_strings", [] { return Fill(R"({"result":{"list":[)", "\"\"", "]}}"); }},
    {"small_objects", [] { return Fill(R"({"result":{"list":[)", R"({"a":1})", "]}}"); }},
    {"long_hits", LongHits},
};

// Detail pages: millions of the smallest link elements, with and without an address, searched as
// GBK bytes and, with one character beyond the GBK pairs in front, as UTF-16; one element holding
// millions of tags.
search::Bytes Repeated(std::string_view head, std::string_view item, std::string_view tail)
{
    search::Bytes page;
    page.reserve(kCap);
    page.insert(page.end(), head.begin(), head.end());
    while (page.size() + item.size() + tail.size() < kCap)
        page.insert(page.end(), item.begin(), item.end());
    page.insert(page.end(), tail.begin(), tail.end());
    return page;
}

constexpr std::string_view kEmoji = "\xF0\x9F\x98\x80";

const Shape kPages[] = {
    {"tiny_links", [] { return Repeated("", "<a href='u'>p</a>\n", ""); }},
    {"empty_links", [] { return Repeated("", "<a href=''></a>", ""); }},
    {"tiny_links_utf16", [] { return Repeated(kEmoji, "<a href='u'>p</a>\n", ""); }},
    {"empty_links_utf16", [] { return Repeated(kEmoji, "<a href=''></a>", ""); }},
    {"tags_in_one_link", [] { return Repeated("<a href='u'>", "<b></b>", "</a>"); }},
};

// As the detail worker reads a page: converted to GBK, its bytes freed, then its links read.
search::DetailContent ReadPage(search::Bytes page, const search::ReadCancelled& cancelled = {})
{
    const search::Text text = search::PageBodyToText(page, "text/html; charset=utf-8");
    search::Bytes().swap(page);
    return search::ReadDetailPage(text, cancelled);
}

// Runs `read` on a thread of its own and cancels it at its `at`-th question; how long after that
// it returned, in ms.
template <typename Read>
double CancelledAfter(int at, Read read)
{
    std::atomic<bool> cancel = false;
    std::atomic<int> asked = 0;
    std::chrono::steady_clock::time_point cancelledAt;
    std::chrono::steady_clock::time_point returnedAt;
    std::thread reader([&] {
        read([&] {
            ++asked;
            return cancel.load();
        });
        returnedAt = std::chrono::steady_clock::now();
    });
    while (asked < at)
        std::this_thread::yield();
    cancelledAt = std::chrono::steady_clock::now();
    cancel = true;
    reader.join();
    return std::chrono::duration<double, std::milli>(returnedAt - cancelledAt).count();
}

// Runs `read` and gives its peak memory over what the process held before, in MB, and its time.
template <typename Read>
double PeakOver(Read read, double& ms)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    read();
    ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(StatusKiB("VmHWM:") - before) / 1024.0;
}

} // namespace

int main()
{
    double worst = 0;
    for (const Shape& shape : kShapes) {
        search::SearchOutcome outcome;
        double ms = 0;
        const double over = PeakOver([&] { outcome = search::ReadSearchAnswer(shape.make(), 200); }, ms);
        worst = std::max(worst, over);
        std::printf("answer_peak_%s %.2f MB (%zu rows, %s, %.0f ms with building the body)\n", shape.name, over,
                    outcome.rows.size(), outcome.notice == search::kSearchTooLargeNotice ? "too large" : "read", ms);
    }
    std::printf("answer_peak_worst %.2f MB\n", worst);

    // A read cancelled midway, as a close or a newer search does: after its 20th question.
    std::printf("answer_cancel %.2f ms\n", CancelledAfter(20, [](const search::ReadCancelled& cancelled) {
                    search::ReadSearchAnswer(LongHits(), 200, cancelled);
                }));

    double worstPage = 0;
    for (const Shape& shape : kPages) {
        search::DetailContent content;
        double ms = 0;
        const double over = PeakOver([&] { content = ReadPage(shape.make()); }, ms);
        worstPage = std::max(worstPage, over);
        std::printf("page_peak_%s %.2f MB (%zu links%s%s, %.0f ms with building the page)\n", shape.name, over,
                    content.links.size(), content.partial ? ", partial" : "", content.linksCut ? ", cut" : "", ms);
    }
    std::printf("page_peak_worst %.2f MB\n", worstPage);
    // A superseded load of the slowest page, cancelled as its second stretch is about to begin.
    std::printf("page_cancel %.2f ms\n", CancelledAfter(2, [](const search::ReadCancelled& cancelled) {
                    ReadPage(Repeated("", "<a href=''></a>", ""), cancelled);
                }));
    return 0;
}
