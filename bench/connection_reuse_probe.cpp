// What a search costs on a long network path: a search, then a detail page and its picture,
// against a TLS server behind a relay that delays every chunk 50 ms each way. Each request
// after the first is reported in round trips of the relay, with connections kept for reuse (as
// the program runs) and with reuse switched off (each request opens its own connection).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "latency_relay.h"
#include "support/http_server/http_server.h"
#include "web/curl_global.h"
#include "web/http_request_object_client.h"
#include "web/page_fetch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRepetitions = 7;
constexpr std::chrono::milliseconds kDelay{50};

struct Figures
{
    double search = 0;
    double page = 0;
    double picture = 0;
};

// One search with its page and picture, on a fresh process network: the first request always
// opens its connection.
Figures OneRound(const std::string& base, bool reuse, std::chrono::milliseconds roundTrip)
{
    const web::CurlGlobal curl(
        web::CurlGlobal::Options{.reuseConnections = reuse, .extraTrustedPem = support::TestCaPem()});
    auto timed = [&](auto call) {
        const auto start = Clock::now();
        const text::Bytes body = call();
        const std::chrono::duration<double, std::milli> spent = Clock::now() - start;
        if (body.empty())
            std::fprintf(stderr, "connection_reuse_probe: a request failed\n");
        return spent.count() / static_cast<double>(roundTrip.count());
    };
    Figures f;
    f.search = timed([&] { return web::HttpRequestObjectClient(base + "//nav/search/list?version_code=18&q=x"); });
    f.page = timed([&] { return web::PageFetch(base + "/detail/1.html"); });
    f.picture = timed([&] { return web::PageFetch(base + "/pictures/1.png"); });
    return f;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    support::HttpServer server(
        support::HttpServerOptions{.scheme = support::ServerScheme::Https, .trusted = true, .keepAlive = true});
    server.SetHandler([](const support::RecordedRequest& request, support::Reply& reply) {
        if (request.target.rfind("//nav/", 0) == 0)
            reply.body = R"({"result":{"list":[{"title":"a","link":"/detail/1.html"}]}})";
        else if (request.target.rfind("/detail/", 0) == 0)
            reply.body = "<html>" + std::string(4000, 'p') + "<img src=\"/pictures/1.png\" alt=\"\"></html>";
        else
            reply.body = std::string(30000, '\x89');
    });
    const LatencyRelay relay(server.Port(), kDelay);
    const std::string base = "https://127.0.0.1:" + std::to_string(relay.Port());

    for (const bool reuse : {true, false}) {
        std::vector<double> search, page, picture, after;
        for (int i = 0; i < kRepetitions; ++i) {
            const Figures f = OneRound(base, reuse, relay.RoundTrip());
            search.push_back(f.search);
            page.push_back(f.page);
            picture.push_back(f.picture);
            after.push_back((f.page + f.picture) / 2);
        }
        const char* side = reuse ? "reuse" : "no_reuse";
        std::printf("relay_round_trips_%s %.2f RT\n", side, Median(after));
        std::printf("relay_search_round_trips_%s %.2f RT\n", side, Median(search));
        std::printf("relay_page_round_trips_%s %.2f RT\n", side, Median(page));
        std::printf("relay_picture_round_trips_%s %.2f RT\n", side, Median(picture));
    }
    return 0;
}
