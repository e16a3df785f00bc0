#include "textaccess/json_read_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "textaccess/json_document.h"

namespace {

using textaccess::JsonDocument;
using textaccess::json::PathReadCache;

// Walks `path` as a read does, one step a "." or "[" apart, and says how many steps it reused.
std::size_t Walk(PathReadCache& cache, const std::string& path, bool firstIsName, std::uint64_t generation = 1)
{
    const PathReadCache::Start start = cache.Begin(path, firstIsName, generation);
    for (std::size_t i = start.end + 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '.' || path[i] == '[') {
            cache.Walked(i, {});
        }
    }
    cache.Finish(path, firstIsName, generation);
    return start.steps;
}

TEST(PathReadCache, AReadOfAnyFormReusesTheLastWalkOfTheSamePath)
{
    struct Case
    {
        const char* name;
        std::string first;
        bool firstIsName;
        std::string second;
        bool secondIsName;
        std::uint64_t secondGeneration;
        std::size_t reused;
    };
    const Case cases[] = {
        {"the same path again", "result.list[7].title", true, "result.list[7].title", true, 1, 4},
        {"a sibling member", "result.list[7].title", true, "result.list[7].type", true, 1, 3},
        {"a longer name sharing the start", "a.bc", true, "a.bcd", true, 1, 1},
        {"an index path read again", "[0].title", false, "[0].title", false, 1, 2},
        {"the first step read another way", "[0].title", false, "[0].title", true, 1, 0},
        {"the tree changed between", "result.list", true, "result.list", true, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathReadCache cache;
        Walk(cache, c.first, c.firstIsName);
        EXPECT_EQ(Walk(cache, c.second, c.secondIsName, c.secondGeneration), c.reused);
    }
}

// The kind, the text and the number of one path, read in turn, answer as each read alone does.
TEST(PathReadCache, AlternatingReadFormsAnswerAsAlone)
{
    JsonDocument document;
    ASSERT_TRUE(document.Load(R"([{"title":"12","n":3,"o":{"x":"y"}}])"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(document.GetText("[0].title"), "12");
        // Only GetText and GetObject take a path that begins with an index.
        EXPECT_EQ(document.GetValueKind("[0].title"), -1);
        EXPECT_EQ(document.GetNumber("[0].title"), 0);
        EXPECT_FALSE(document.HasMember("[0].title"));
        EXPECT_EQ(document.GetText("[0].title"), "12");
        EXPECT_EQ(document.GetValueKind(""), 5);
        EXPECT_EQ(document.GetText("", true), "");
    }
    ASSERT_TRUE(document.Load(R"({"a":{"n":"12","o":{"x":"y"}}})"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(document.GetValueKind("a.n"), 6);
        EXPECT_EQ(document.GetNumber("a.n"), 12);
        EXPECT_EQ(document.GetText("a.n"), "12");
        EXPECT_EQ(document.GetValueKind("a.o"), 4);
        EXPECT_EQ(document.GetText("a.o.x"), "y");
        EXPECT_EQ(document.GetArraySize("a.n"), 2);
        EXPECT_EQ(document.GetValueKind("a.o.x.y"), 0);
        EXPECT_EQ(document.GetValueKind("a.o.x.y.z"), -1);
    }
    document.SetValue("a.n", "changed");
    EXPECT_EQ(document.GetText("a.n"), "changed");
    EXPECT_EQ(document.GetValueKind("a.n"), 6);
}

} // namespace
