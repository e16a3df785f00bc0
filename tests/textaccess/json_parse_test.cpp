// The parse below JsonDocument: both block supplies of the arena, the budget and cancellation.
#include "textaccess/json_parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "textaccess/json_arena.h"
#include "textaccess/json_value.h"
#include "textaccess/json_writer.h"

namespace {

namespace fs = std::filesystem;
using namespace textaccess::json;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Repeated(std::string_view head, std::string_view item, std::size_t count, std::string_view tail)
{
    std::string text(head);
    text.reserve(head.size() + (item.size() + 1) * count + tail.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += ',';
        }
        text += item;
    }
    return text += tail;
}

struct Parsed
{
    ParseStatus status;
    std::string json;
};

Parsed ParseWith(std::string text, BlockSupply supply, std::size_t budget = 0, const CancelCheck& cancelled = {})
{
    Arena arena(text.size() * 4, budget, supply);
    const ParseResult result = Parse(text, arena, cancelled);
    return {result.status, result.value != nullptr ? Serialize(*result.value) : std::string()};
}

// Texts that take every path of the parse: simdjson's, the fallback's, blocks from the system and
// from the heap.
std::vector<std::pair<std::string, std::string>> SampleTexts()
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& entry : fs::directory_iterator(fs::path(QUVARIN_TEST_DATA) / "json" / "test_parsing")) {
        texts.emplace_back(entry.path().filename().string(), ReadFile(entry.path()));
    }
    std::sort(texts.begin(), texts.end());
    texts.emplace_back("large answer",
                       Repeated("{\"list\":[", R"({"title":"t","n":1.5,"tags":[{"x":null}]})", 200'000, "]}"));
    texts.emplace_back("large answer, fallback", Repeated("[", R"({"s":"\ud800","n":-0})", 200'000, "]"));
    texts.emplace_back("deep nesting", std::string(100'000, '[') + std::string(100'000, ']'));
    return texts;
}

TEST(JsonParseTest, HeapAndSystemPagesBuildTheSameTrees)
{
    for (const auto& [name, text] : SampleTexts()) {
        SCOPED_TRACE(name);
        const Parsed heap = ParseWith(text, BlockSupply::Heap);
        const Parsed pages = ParseWith(text, BlockSupply::SystemPages);
        EXPECT_EQ(heap.status, pages.status);
        EXPECT_EQ(heap.json, pages.json);
    }
}

TEST(JsonParseTest, ATreeOverItsBudgetFailsAsTooLarge)
{
    constexpr std::size_t kBudget = std::size_t{8} << 20;
    struct Case
    {
        const char* name;
        std::string text;
        ParseStatus status;
    };
    const std::vector<Case> cases = {
        {"small answer", Repeated("{\"list\":[", R"({"title":"t"})", 1000, "]}"), ParseStatus::Parsed},
        {"numbers", Repeated("[", "1", 4'000'000, "]"), ParseStatus::TooLarge},
        {"empty strings", Repeated("[", "\"\"", 3'000'000, "]"), ParseStatus::TooLarge},
        {"empty objects", Repeated("{\"result\":{\"list\":[", "{}", 3'000'000, "]}}"), ParseStatus::TooLarge},
        {"small objects", Repeated("[", R"({"a":1})", 1'000'000, "]"), ParseStatus::TooLarge},
        {"nested arrays", std::string(4'000'000, '[') + std::string(4'000'000, ']'), ParseStatus::TooLarge},
        {"not JSON under the budget", "[1,", ParseStatus::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const BlockSupply supply : {BlockSupply::Heap, BlockSupply::SystemPages}) {
            std::string text = c.text;
            Arena arena(text.size() * 4, kBudget, supply);
            const ParseResult result = Parse(text, arena);
            EXPECT_EQ(result.status, c.status);
            EXPECT_LE(arena.Taken(), kBudget);
            EXPECT_EQ(result.value != nullptr, c.status == ParseStatus::Parsed);
        }
        // Without a budget the same text parses.
        if (c.status == ParseStatus::TooLarge) {
            EXPECT_EQ(ParseWith(c.text, kDefaultBlockSupply).status, ParseStatus::Parsed);
        }
    }
}

TEST(JsonParseTest, CancellationStopsTheParseWhileItRuns)
{
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"simdjson and the copy", Repeated("{\"list\":[", R"({"title":"t"})", 100'000, "]}")},
        {"the fallback parser", Repeated("[", R"("\ud800")", 100'000, "]")},
        {"deep nesting", std::string(100'000, '[') + std::string(100'000, ']')},
    };
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        // Says stop at its third question: the parse must be asking while it runs.
        int asked = 0;
        const Parsed stopped = ParseWith(text, kDefaultBlockSupply, 0, [&] { return ++asked >= 3; });
        EXPECT_EQ(stopped.status, ParseStatus::Cancelled);
        EXPECT_EQ(asked, 3);
        int askedWhole = 0;
        const Parsed whole = ParseWith(text, kDefaultBlockSupply, 0, [&] { return ++askedWhole < 0; });
        EXPECT_EQ(whole.status, ParseStatus::Parsed);
        EXPECT_GT(askedWhole, 3);
    }
}

// The zeros of the tree in document order: true for a negative one.
void Zeros(const Value& value, std::string& out)
{
    if (value.kind == Kind::Number && value.number == 0) {
        out += std::signbit(value.number) ? '-' : '+';
    }
    if (value.IsContainer()) {
        for (std::size_t i = 0; i < value.Size(); ++i) {
            if (value.Item(i) != nullptr) {
                Zeros(*value.Item(i), out);
            }
        }
    }
}

TEST(JsonParseTest, NegativeZeroKeepsItsSignWithoutOurParser)
{
    const std::string_view steps[] = {"keep"};
    const std::string_view values[] = {"v"};
    struct Case
    {
        const char* name;
        std::string text;
        bool named;
        std::string zeros;
    };
    const Case cases[] = {
        {"the root", "-0", false, "-"},
        {"among zeros", "[0,-0,0]", false, "+-+"},
        {"a string beside it", R"({"a":"-0","b":-0})", false, "-"},
        {"a name and blanks", R"({"-0":0,"x":[ -0 , 1]})", false, "+-"},
        {"fractions and exponents", "[-0.0,-0e1,-0]", false, "---"},
        {"after empty containers, nested", R"({"a":{"b":[{"c":-0}]},"d":[[],{},-0],"e":"x-0"})", false, "--"},
        {"behind members left out", R"({"skip":[-0,{"x":-0},[]],"keep":{"w":-0,"v":-0},"v":0,"u":{}})", true, "-+"},
        {"only in strings", R"(["-0"," -0",",-0"])", false, ""},
        {"in a string beside a zero", R"(["x,-0",0,{"0":0}])", false, "++"},
        {"many", Repeated("[", "-0", 5000, "]"), false, std::string(5000, '-')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        Arena arena(text.size() * 4);
        const ParseResult result = Parse(text, arena, {}, c.named ? ReadNames{steps, values} : ReadNames{});
        ASSERT_EQ(result.status, ParseStatus::Parsed);
        EXPECT_FALSE(result.ownParser);
        std::string zeros;
        Zeros(*result.value, zeros);
        EXPECT_EQ(zeros, c.zeros);
    }
}

// Objects of many members, built by the parse and by setters: each name once, at its first place,
// with its last value, and every member found by name.
TEST(JsonParseTest, WideObjectsKeepEveryMemberFindable)
{
    constexpr int kMembers = 50'000;
    for (const bool repeats : {false, true}) {
        SCOPED_TRACE(repeats ? "names repeated" : "each name once");
        std::string text = "{";
        for (int i = 0; i < kMembers; ++i) {
            text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        }
        // Repeats of an early, a middle and the last name, far from their first place.
        if (repeats) {
            text += R"("m3":-3,"m25000":-25000,"m49999":-1})";
        } else {
            text.back() = '}';
        }
        Arena arena(text.size() * 4);
        const ParseResult result = Parse(text, arena);
        ASSERT_EQ(result.status, ParseStatus::Parsed);
        Value& object = *result.value;
        ASSERT_EQ(object.Size(), static_cast<std::size_t>(kMembers));
        for (int i = 0; i < kMembers; ++i) {
            const std::string name = "m" + std::to_string(i);
            ASSERT_EQ(object.Key(static_cast<std::size_t>(i)), name);
            const Value* member = object.Member(name);
            ASSERT_NE(member, nullptr) << name;
            const double expected = !repeats ? i : i == 3 ? -3 : i == 25000 ? -25000 : i == kMembers - 1 ? -1 : i;
            EXPECT_EQ(member->number, expected) << name;
        }
        EXPECT_EQ(object.Member("m50000"), nullptr);
        EXPECT_EQ(object.Member("m"), nullptr);
        for (int i = 0; i < 3 * kMembers; i += 7) {
            object.SetMember(arena, arena.Copy("n" + std::to_string(i)), arena.NewNumber(i));
        }
        object.SetMember(arena, "m7", arena.NewNumber(70));
        EXPECT_TRUE(object.Consistent());
        EXPECT_EQ(object.Member("m7")->number, 70);
        EXPECT_EQ(object.Member("n147")->number, 147);
        EXPECT_EQ(object.Member("n148"), nullptr);
        EXPECT_EQ(object.Size(), static_cast<std::size_t>(kMembers + (3 * kMembers + 6) / 7));
    }
}

} // namespace
