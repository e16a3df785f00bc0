// Resident memory at rest after a soak: the search driver runs a seeded mix of searches and detail
// loads against the test server's large and hostile answers (just under the 64 MiB body cap),
// overlapping or one after another, and reports its memory before the first action and 30 s after
// the last one ended. Prints "name <number> MB" lines. Arguments: [seed] [actions].
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "inputs.h"
#include "search/settings.h"
#include "support/http_server/http_server.h"
#include "support/router/router.h"
#include "web/transfer_limits.h"

namespace {

using namespace std::chrono_literals;

// Items repeated into a body just under the cap, as a hostile server would fill it.
std::string UpToCap(std::string_view head, std::string_view item, std::string_view tail, bool commas)
{
    const std::size_t cap = web::kMaxBodyBytes - 64;
    std::string body(head);
    body.reserve(cap);
    bool first = true;
    while (body.size() + item.size() + 1 + tail.size() < cap) {
        if (commas && !first)
            body += ',';
        first = false;
        body += item;
    }
    return body += tail;
}

std::string NestedArrays()
{
    const std::string head = R"({"result":{"list":)";
    const std::size_t depth = (web::kMaxBodyBytes - 64 - head.size() - 2) / 2;
    return head + std::string(depth, '[') + std::string(depth, ']') + "}}";
}

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string SearchTarget(const std::string& keyword)
{
    return "//nav/search/list?version_code=18&dev_id=" + std::string(search::kDefaultDeviceId) +
           "&api_version=1&q=" + keyword;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string seed = argc > 1 ? argv[1] : "26";
    const std::string actions = argc > 2 ? argv[2] : "200";

    searchtest::Router router; // outlives the server, whose threads call it
    support::HttpServer server;
    router.Attach(server);
    const std::string base = server.BaseUrl();
    router.On("/count1/count.asp?", searchtest::Page("<b>&nbsp;77&#160;</b><b>5&#160;</b>"));
    router.On("//nav/sys/indexconfig?",
              searchtest::Json(R"({"result":{"notice":"soak","hotKeyword":[{"keywords":["hits"]}]}})"));

    // Search answers: an ordinary large one, one that fills the row cap, and the hostile shapes.
    const std::string longHit =
        R"({"title":")" + std::string(2000, 't') + R"(","link":")" + base + R"(/detail/links","tags":[{"title":"y"}]})";
    const std::map<std::string, std::string> answers = {
        {"hits", Replaced(bench::SearchAnswerUtf8(10000), "http://127.0.0.1:18080", base)},
        {"many", Replaced(bench::SearchAnswerUtf8(40000), "http://127.0.0.1:18080", base)},
        {"long", UpToCap(R"({"result":{"list":[)", longHit, "]}}", true)},
        {"numbers", UpToCap(R"({"result":{"list":[)", "1", "]}}", true)},
        {"empty", UpToCap(R"({"result":{"list":[)", "{}", "]}}", true)},
        {"objects", UpToCap(R"({"result":{"list":[)", R"({"a":1})", "]}}", true)},
        {"nested", NestedArrays()},
    };
    std::string keywords;
    for (const auto& [keyword, body] : answers) {
        router.On(SearchTarget(keyword), searchtest::Json(body));
        keywords += (keywords.empty() ? "" : ",") + keyword;
    }
    // Detail pages: an ordinary one, millions of tiny links, one link holding millions of tags.
    const std::map<std::string, std::string> pages = {
        {"/detail/links", bench::DetailPageUtf8(2000)},
        {"/detail/tiny", UpToCap("", "<a href='u'>p</a>\n", "", false)},
        {"/detail/tags", UpToCap("<a href='u'>", "<b></b>", "</a>", false)},
    };
    std::string paths;
    for (const auto& [path, body] : pages) {
        router.On(path, searchtest::Page(body, "text/html; charset=utf-8"));
        paths += (paths.empty() ? "" : ",") + path;
    }

    const std::map<std::string, std::string> settings = {
        {"QUVARIN_SERVICE_BASE", base},
        {"QUVARIN_COUNTER_HOST", "127.0.0.1:" + std::to_string(server.Port())},
    };
    std::unique_ptr<bench::Child> driver =
        bench::Spawn(SEARCH_DRIVER, settings, STDOUT_FILENO, {"soak", seed, actions, keywords, paths});
    if (!driver) {
        std::fprintf(stderr, "memory_soak_probe: the search driver did not start\n");
        return 1;
    }
    std::optional<double> idle;
    std::optional<double> rest;
    const auto deadline = std::chrono::steady_clock::now() + 20min;
    while (std::optional<std::string> line = bench::LineStarting(*driver, "", deadline)) {
        if (*line == "done")
            break;
        std::printf("%s\n", line->c_str());
        std::fflush(stdout);
        if (line->rfind("soak_idle ", 0) == 0)
            idle = std::stod(line->substr(10));
        else if (line->rfind("soak_rest ", 0) == 0)
            rest = std::stod(line->substr(10));
    }
    if (!idle || !rest) {
        std::fprintf(stderr, "memory_soak_probe: the soak gave no figures\n");
        return 1;
    }
    std::printf("soak_rest_over_idle %.2f MB (seed %s, %s actions)\n", *rest - *idle, seed.c_str(), actions.c_str());
    return 0;
}
