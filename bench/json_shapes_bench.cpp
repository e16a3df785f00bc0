// Loads and reads of answer shapes that once cost more than their size: a "-0" in an answer,
// objects of very many members, and reads that ask one path for its kind and then its value.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "text/text.h"
#include "textaccess/json_document.h"

namespace {

// A number with the digits of a surveyed coordinate.
std::string Coordinate(std::mt19937_64& random, double scale)
{
    const double value = (static_cast<double>(random() % 2'000'000'000) / 1e9 - 1.0) * scale;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15f", value);
    return buffer;
}

// About 2 MB of polygon coordinates, as canada.json holds them.
std::string CanadaLike()
{
    std::mt19937_64 random(1);
    std::string json = R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"Canada"},)"
                       R"("geometry":{"type":"Polygon","coordinates":[[)";
    for (int i = 0; i < 56'000; ++i) {
        json += (i > 0 ? ",[" : "[") + Coordinate(random, 90) + "," + Coordinate(random, 60) + "]";
    }
    json += "]]}}]";
    return json;
}

// About 630 KB of statuses with their users, as twitter.json holds them.
std::string TwitterLike()
{
    std::string json = R"({"statuses":[)";
    for (int i = 0; i < 600; ++i) {
        const std::string n = std::to_string(i);
        json += (i > 0 ? "," : "") + std::string(R"({"created_at":"Sun Aug 31 00:29:15 +0000 2014","id":)") +
                std::to_string(505874924095815681LL + i) + R"(,"id_str":")" + std::to_string(505874924095815681LL + i) +
                R"(","text":"@aym0566x \u540d\u524d:\u524d\u7530\u3042\u3086\u307f \u7b2c\u4e00\u5370\u8c61: )" + n +
                R"(","source":"<a href=\"http://twitter.com/download/iphone\" rel=\"nofollow\">Twitter for )"
                R"(iPhone</a>","truncated":false,"in_reply_to_status_id":null,"user":{"id":1186275104,)"
                R"("name":"AYUMI","screen_name":"ayuu0123","location":"","description":"\u3072\u3068\u3064)"
                R"(\u4e0a\u306e\u5148\u8f29\u3078","url":null,"protected":false,"followers_count":262,)"
                R"("friends_count":252,"listed_count":0,"created_at":"Mon Feb 18 07:03:36 +0000 2013",)"
                R"("favourites_count":235,"utc_offset":null,"time_zone":null,"geo_enabled":false,)"
                R"("verified":false,"statuses_count":1769,"lang":"en","profile_background_color":"C0DEED",)"
                R"("profile_image_url":"http://pbs.twimg.com/profile_images/497760886795153410/LDjAwR_y_normal.)"
                R"(jpeg","default_profile":true},"geo":null,"coordinates":null,"retweet_count":0,)"
                R"("favorite_count":0,"entities":{"hashtags":[],"symbols":[],"urls":[],"user_mentions":[{)"
                R"("screen_name":"aym0566x","name":"\u524d\u7530\u3042\u3086\u307f","id":866260188,)"
                R"("indices":[0,9]}]},"favorited":false,"retweeted":false,"lang":"ja"})";
    }
    json += "]";
    return json;
}

// About 1.2 MB of mesh numbers in which 6,085 are "-0", as in marine_ik.json.
std::string MeshLike()
{
    std::mt19937_64 random(2);
    std::string json = R"({"vertices":[)";
    int zeros = 0;
    for (int i = 0; i < 100'000; ++i) {
        json += i > 0 ? "," : "";
        if (i % 16 == 3 && zeros < 6'085) {
            json += "-0";
            ++zeros;
        } else if (i % 3 == 0) {
            json += std::to_string(static_cast<int>(random() % 2000) - 1000);
        } else {
            json += Coordinate(random, 10).substr(0, 9);
        }
    }
    json += "]";
    return json;
}

// The text closed as an object, with one more member: `extra` after a comma, or nothing.
std::string Closed(const std::string& open, const std::string& extra)
{
    return open + (extra.empty() ? "}" : "," + extra + "}");
}

void Load(benchmark::State& state, const std::string& json)
{
    for (auto _ : state) {
        textaccess::JsonDocument document;
        if (!document.LoadUtf8(json)) {
            state.SkipWithError("the text did not load");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

void LoadCanada(benchmark::State& state)
{
    static const std::string json = Closed(CanadaLike(), "");
    Load(state, json);
}
BENCHMARK(LoadCanada)->Unit(benchmark::kMillisecond);

void LoadCanadaWithNegativeZero(benchmark::State& state)
{
    static const std::string json = Closed(CanadaLike(), R"("z":-0)");
    Load(state, json);
}
BENCHMARK(LoadCanadaWithNegativeZero)->Unit(benchmark::kMillisecond);

void LoadTwitter(benchmark::State& state)
{
    static const std::string json = Closed(TwitterLike(), "");
    Load(state, json);
}
BENCHMARK(LoadTwitter)->Unit(benchmark::kMillisecond);

void LoadTwitterWithNegativeZero(benchmark::State& state)
{
    static const std::string json = Closed(TwitterLike(), R"("z":-0)");
    Load(state, json);
}
BENCHMARK(LoadTwitterWithNegativeZero)->Unit(benchmark::kMillisecond);

void LoadMeshWithNegativeZeros(benchmark::State& state)
{
    static const std::string json = Closed(MeshLike(), "");
    Load(state, json);
}
BENCHMARK(LoadMeshWithNegativeZeros)->Unit(benchmark::kMillisecond);

std::string WideText(int members)
{
    std::string json = "{";
    for (int i = 0; i < members; ++i) {
        json += (i > 0 ? ",\"member" : "\"member") + std::to_string(i) + "\":" + std::to_string(i);
    }
    return json + "}";
}

// One object of n members loaded. Per member.
void WideObjectLoad(benchmark::State& state)
{
    const auto members = static_cast<int>(state.range(0));
    const std::string json = WideText(members);
    for (auto _ : state) {
        textaccess::JsonDocument document;
        document.LoadUtf8(json);
    }
    state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(WideObjectLoad)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Loaded, then every member read by name. Per member.
void WideObject(benchmark::State& state)
{
    const auto members = static_cast<int>(state.range(0));
    const std::string json = WideText(members);
    for (auto _ : state) {
        textaccess::JsonDocument document;
        document.LoadUtf8(json);
        const textaccess::JsonDocument::Place root = document.RootPlace();
        std::size_t bytes = 0;
        for (int i = 0; i < members; ++i) {
            bytes += root.Member("member" + std::to_string(i)).ReadText().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(WideObject)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Each path asked first for its kind, then for its value, as the hot-keyword reading asks. Per path.
void KindThenValue(benchmark::State& state)
{
    std::string json = R"({"result":{"list":[)";
    constexpr int kHits = 10'000;
    for (int i = 0; i < kHits; ++i) {
        json += (i > 0 ? "," : "") + std::string(R"({"title":"hit )") + std::to_string(i) + R"(","score":)" +
                std::to_string(i) + R"(,"type":"x"})";
    }
    json += "]}}";
    textaccess::JsonDocument document;
    document.LoadUtf8(json);
    std::vector<std::string> paths;
    for (int i = 0; i < kHits; ++i) {
        const std::string item = "result.list[" + std::to_string(i) + "].";
        paths.push_back(item + "title");
        paths.push_back(item + "score");
    }
    for (auto _ : state) {
        std::size_t read = 0;
        for (std::size_t k = 0; k < paths.size(); ++k) {
            read += static_cast<std::size_t>(document.GetValueKind(paths[k]));
            read +=
                k % 2 == 0 ? document.GetText(paths[k]).size() : static_cast<std::size_t>(document.GetNumber(paths[k]));
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(KindThenValue)->Unit(benchmark::kMillisecond);

// The same over canada's coordinates, each pair's numbers asked for kind and number.
void CoordinatesKindThenNumber(benchmark::State& state)
{
    static const std::string json = Closed(CanadaLike(), "");
    textaccess::JsonDocument document;
    document.LoadUtf8(json);
    std::vector<std::string> paths;
    for (int i = 0; i < 56'000; ++i) {
        for (const char* axis : {"[0]", "[1]"}) {
            paths.push_back("features[0].geometry.coordinates[0][" + std::to_string(i) + "]" + axis);
        }
    }
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& path : paths) {
            sum += document.GetValueKind(path);
            sum += document.GetNumber(path);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(CoordinatesKindThenNumber)->Unit(benchmark::kMillisecond);

} // namespace
