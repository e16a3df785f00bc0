#include "textaccess/json_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "text/codepage.h"

namespace {

using text::Text;
using textaccess::JsonDocument;

// GBK bytes of a few characters used below.
const Text kZhong = "\xD6\xD0"; // 中
const Text kWen = "\xCE\xC4";   // 文

std::unique_ptr<JsonDocument> Loaded(std::string_view json)
{
    auto document = std::make_unique<JsonDocument>();
    document->Load(json);
    return document;
}

std::vector<Text> Names(JsonDocument& document, std::string_view path = {})
{
    std::vector<Text> names;
    document.GetMemberNames(names, path);
    return names;
}

TEST(JsonDocumentTest, NewDocumentIsAnEmptyObject)
{
    JsonDocument document;
    EXPECT_EQ(document.variableName(), "da");
    EXPECT_EQ(document.ToJson(), "{}");
    EXPECT_EQ(document.GetArraySize(), 0);
    EXPECT_EQ(document.GetValueKind(), 4);
    EXPECT_EQ(document.GetMemberNames(*std::make_unique<std::vector<Text>>()), 0);
}

TEST(JsonDocumentTest, LoadResults)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool loaded;
        Text json;
        int kind;
    };
    const Case cases[] = {
        {"object", R"( {"a" : [1, 2]} )", true, R"({"a":[1,2]})", 4},
        {"array", "[1,\"x\",null,true]", true, R"([1,"x",null,true])", 5},
        {"string root", "\"s\"", true, "\"s\"", 6},
        {"zero root", "0", true, "0", 2},
        {"minus zero root", " -0 ", true, "0", 2},
        {"minus zero in strings", R"(["x:-0",":-0","-0"])", true, R"(["x:-0",":-0","-0"])", 5},
        {"false root", "false", true, "false", -1},
        {"null root", "null", false, "null", 0},
        {"not json", "not json", false, "null", 0},
        {"trailing text", R"({"a":1} x)", false, "null", 0},
        {"trailing comma", "[1,]", false, "null", 0},
        {"single quotes", "{'a':1}", false, "null", 0},
        {"member syntax in an array", R"(["": 1]])", false, "null", 0},
        {"unclosed array in object", R"({"a":[1})", false, "null", 0},
        {"empty", "", false, "", 0},
        {"blanks only", " \t\r\n ", false, "", 0},
        {"byte-order mark", "\x84\x31\x95\x33{}", true, "{}", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDocument document;
        EXPECT_EQ(document.Load(c.text), c.loaded);
        EXPECT_EQ(document.ToJson(), c.json);
        EXPECT_EQ(document.GetValueKind(), c.kind);
    }
}

TEST(JsonDocumentTest, FailedLoadReadsAsFailures)
{
    JsonDocument document;
    ASSERT_FALSE(document.Load("{oops"));
    EXPECT_EQ(document.GetText("a"), "");
    EXPECT_EQ(document.GetNumber("a"), 0);
    EXPECT_FALSE(document.HasMember("a"));
    EXPECT_EQ(document.GetArraySize("a"), 0);
    EXPECT_EQ(document.GetArraySize(), 0);
    EXPECT_EQ(document.GetValueKind("a"), -1);
    EXPECT_EQ(document.GetObject("a")->ToJson(), "");
    EXPECT_TRUE(Names(document).empty());
}

const char* const kAnswer = R"({"result":{
  "list":[{"title":"A","id":7,"tags":[{"title":"t0"}]},{"title":"B","n":"12"}],
  "topInfo":"top","nul":null,"flag":true,"f":false,"num":3.5,"str":"abc",
  "len":{"length":"4.9"},"empty":"","zero":0}})";

TEST(JsonDocumentTest, PathReads)
{
    struct Case
    {
        const char* path;
        Text text;
        double number;
        bool has;
        int kind;
        int size;
    };
    const Case cases[] = {
        {"result.topInfo", "top", 0, true, 6, 3},
        {"result.list[0].title", "A", 0, true, 6, 1},
        {"result.list[0].tags[0].title", "t0", 0, true, 6, 2},
        {"result.list[1].n", "12", 12, true, 6, 2},
        {"result.list[0].id", "7", 7, true, 2, 0},
        {"result.list.length", "2", 2, true, 2, 0},
        {"result.str.length", "3", 3, true, 2, 0},
        {"result.num", "3.5", 3.5, true, 2, 0},
        {"result.flag", "true", 1, true, -1, 0},
        {"result.f", "false", 0, true, -1, 0},
        {"result.zero", "0", 0, true, 2, 0},
        {"result.empty", "", 0, true, 6, 0},
        {"result.len", R"({"length":"4.9"})", 0, true, 4, 4},
        // Missing values: an absent member, past the end, a negative index, a step below a string.
        {"result.missing", "", 0, false, 0, 0},
        {"result.list[2]", "", 0, false, 0, 0},
        {"result.list[-1]", "", 0, false, 0, 0},
        {"result.list.first", "", 0, false, 0, 0},
        {"result.str.x", "", 0, false, 0, 0},
        {"result.num.x", "", 0, false, 0, 0},
        {"result.nul", "", 0, false, 0, 0},
        // Errors: a step below a missing value or null.
        {"result.missing.x", "", 0, false, -1, 0},
        {"result.list[2].title", "", 0, false, -1, 0},
        {"result.nul.x", "", 0, false, -1, 0},
        {"nothing.result.list", "", 0, false, -1, 0},
        // Malformed paths.
        {"result..topInfo", "", 0, false, -1, 0},
        {"result.", "", 0, false, -1, 0},
        {".result", "", 0, false, -1, 0},
        {"result[", "", 0, false, -1, 0},
        {"result.list[x]", "", 0, false, -1, 0},
        {"result.list[0", "", 0, false, -1, 0},
        {"result.list[0]title", "", 0, false, -1, 0},
        {"result.list[ 0]", "", 0, false, -1, 0},
        {"result topInfo", "", 0, false, -1, 0},
        {"result['topInfo']", "", 0, false, -1, 0},
        {"1result", "", 0, false, -1, 0},
        {"result.topInfo;x=1", "", 0, false, -1, 0},
        {"result.topInfo)", "", 0, false, -1, 0},
    };
    auto document = Loaded(kAnswer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(document->GetText(c.path), c.text);
        EXPECT_EQ(document->GetNumber(c.path), c.number);
        EXPECT_EQ(document->HasMember(c.path), c.has);
        EXPECT_EQ(document->GetValueKind(c.path), c.kind);
        EXPECT_EQ(document->GetArraySize(c.path), c.size);
    }
    EXPECT_EQ(document->ToJson(), Loaded(document->ToJson())->ToJson());
}

TEST(JsonDocumentTest, EmptyPathMeansTheRootOnlyForTargets)
{
    auto document = Loaded(R"({"a":1})");
    EXPECT_EQ(document->GetText(""), "");
    EXPECT_EQ(document->GetJson(""), "");
    EXPECT_EQ(document->GetNumber(""), 0);
    EXPECT_FALSE(document->HasMember(""));
    EXPECT_EQ(document->GetValueKind(""), 4);
    EXPECT_EQ(Names(*document, ""), std::vector<Text>{"a"});
}

TEST(JsonDocumentTest, LeadingIndexOnlyForGetTextAndGetObject)
{
    auto document = Loaded(R"([{"title":"x","n":5},"s"])");
    EXPECT_EQ(document->GetText("[0].title"), "x");
    EXPECT_EQ(document->GetText("[1]"), "s");
    EXPECT_EQ(document->GetText("[0]", true), R"({"title":"x","n":5})");
    EXPECT_EQ(document->GetObject("[0]")->ToJson(), R"({"title":"x","n":5})");
    EXPECT_FALSE(document->HasMember("[0].title"));
    EXPECT_EQ(document->GetNumber("[0].n"), 0);
    EXPECT_EQ(document->GetJson("[0]"), "");
    EXPECT_EQ(document->GetValueKind("[0]"), -1);
    EXPECT_EQ(document->GetArraySize("[0]"), 0);
    EXPECT_EQ(document->GetValueKind(), 5);
    EXPECT_EQ(document->GetArraySize(), 2);
    EXPECT_EQ(document->GetArrayItemText(1), "s");
    EXPECT_EQ(document->GetArrayItemText(0, "", true), R"({"title":"x","n":5})");
    EXPECT_EQ(document->GetArrayItemText(2), "");
    EXPECT_EQ(document->GetArrayItemText(-1), "");
    EXPECT_EQ(document->GetArrayItem(0)->GetText("title"), "x");
    EXPECT_EQ(document->GetArrayItem(7)->ToJson(), "");
}

TEST(JsonDocumentTest, ArraySizeOfListInAllItsAbsences)
{
    struct Case
    {
        const char* name;
        const char* json;
        int size;
    };
    const Case cases[] = {
        {"list missing", R"({"result":{}})", 0},
        {"result missing", R"({"other":1})", 0},
        {"list null", R"({"result":{"list":null}})", 0},
        {"list a number", R"({"result":{"list":5}})", 0},
        {"list an object", R"({"result":{"list":{"a":1}}})", 0},
        {"list with length member", R"({"result":{"list":{"length":3.9}}})", 3},
        {"negative length member", R"({"result":{"list":{"length":-2.5}}})", -2},
        {"huge length member", R"({"result":{"list":{"length":1e12}}})", 0},
        {"list a string", R"({"result":{"list":"\u4e2d\ud83d\ude00"}})", 3},
        {"list of three", R"({"result":{"list":[1,[2],{}]}})", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Loaded(c.json)->GetArraySize("result.list"), c.size);
    }
}

// A place reached step by step reads exactly as the path of the same steps does.
TEST(JsonDocumentTest, PlacesReadAsTheirPaths)
{
    struct Step
    {
        const char* name; // nullptr: the index
        int index;
    };
    struct Case
    {
        const char* name;
        Text json;
        std::vector<Step> steps;
    };
    const Text zhongKey = "{\"" + kZhong + "\":{\"x\":\"" + kWen + "\"}}";
    const Case cases[] = {
        {"string member", kAnswer, {{"result", 0}, {"topInfo", 0}}},
        {"through arrays",
         kAnswer,
         {{"result", 0}, {"list", 0}, {nullptr, 0}, {"tags", 0}, {nullptr, 0}, {"title", 0}}},
        {"number member", kAnswer, {{"result", 0}, {"list", 0}, {nullptr, 0}, {"id", 0}}},
        {"the list", kAnswer, {{"result", 0}, {"list", 0}}},
        {"an object as text", kAnswer, {{"result", 0}, {"len", 0}}},
        {"length of an array", kAnswer, {{"result", 0}, {"list", 0}, {"length", 0}}},
        {"length of a string", kAnswer, {{"result", 0}, {"str", 0}, {"length", 0}}},
        {"below a length", kAnswer, {{"result", 0}, {"str", 0}, {"length", 0}, {"x", 0}}},
        {"past the end", kAnswer, {{"result", 0}, {"list", 0}, {nullptr, 2}, {"title", 0}}},
        {"negative index", kAnswer, {{"result", 0}, {"list", 0}, {nullptr, -1}}},
        {"below null", kAnswer, {{"result", 0}, {"nul", 0}, {"x", 0}}},
        {"boolean", kAnswer, {{"result", 0}, {"flag", 0}}},
        {"missing", kAnswer, {{"nothing", 0}, {"list", 0}}},
        {"index of an object", R"({"a":{"1":"one","length":2.5}})", {{"a", 0}, {nullptr, 1}}},
        {"length member of an object", R"({"a":{"1":"one","length":2.5}})", {{"a", 0}}},
        {"index of a string", R"({"a":"xyz"})", {{"a", 0}, {nullptr, 0}}},
        {"repeated member", R"({"a":"first","a":"last"})", {{"a", 0}}},
        {"root index", R"([{"title":"x"}])", {{nullptr, 0}, {"title", 0}}},
        {"root of an array", R"([1,2,3])", {}},
        {"member named in GB18030", zhongKey, {{kZhong.c_str(), 0}, {"x", 0}}},
        {"lone surrogate", R"({"a":"x\ud800y"})", {{"a", 0}}},
        {"not loaded", "{oops", {{"a", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = Loaded(c.json);
        JsonDocument::Place place = document->RootPlace();
        Text path;
        for (const Step& step : c.steps) {
            if (step.name != nullptr) {
                path += (path.empty() ? "" : ".") + Text(step.name);
                place = place.Member(step.name);
            } else {
                path += "[" + std::to_string(step.index) + "]";
                place = place.Item(step.index);
            }
        }
        // Only a text read may take a path that is empty or begins with an index.
        if (!path.empty()) {
            EXPECT_EQ(place.ReadText(), document->GetText(path));
        }
        if (!path.starts_with('[')) {
            EXPECT_EQ(place.ArraySize(), document->GetArraySize(path));
        }
    }
    JsonDocument holes;
    holes.Reset(5);
    holes.SetArrayItem(2, "x");
    EXPECT_EQ(holes.RootPlace().Item(1).ReadText(), holes.GetText("[1]"));
    EXPECT_EQ(holes.RootPlace().Item(2).ReadText(), "x");
    JsonDocument released;
    released.ReleaseMembers();
    EXPECT_EQ(released.RootPlace().Member("a").ReadText(), "");
    EXPECT_EQ(released.RootPlace().ArraySize(), 0);
}

// Loaded for known paths, a document may keep less, but those paths read as on the whole tree.
TEST(JsonDocumentTest, LoadForKnownPathsReadsTheseAsTheWholeTree)
{
    static constexpr std::string_view kSteps[] = {"r", "list", "tags"};
    static constexpr std::string_view kValues[] = {"title", "length"};
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    struct Case
    {
        const char* name;
        std::string json;
        bool smaller; // members other than those named are left out
    };
    const Case cases[] = {
        {"plain hits", R"({"r":{"list":[{"title":"a","x":1,"tags":[{"title":"t","c":2}]},{"title":"b"}]},"y":3})",
         true},
        {"a value read whole", R"({"r":{"list":[{"title":{"x":1,"list":[2]},"tags":{"title":[1,{"z":0}]}}]}})", false},
        {"list as an object", R"({"r":{"list":{"length":2,"0":{"title":"a","x":1},"1":{"title":"b"},"k":4}}})", true},
        {"length read whole", R"({"r":{"list":{"length":{"valueOf":1}}}})", false},
        {"repeated names", R"({"r":{"list":[{"title":"first","x":0,"title":"last"}],"list":[{"title":"c","x":0}]}})",
         true},
        {"names of other kinds", R"({"r":{"list":[{"":1,"title":"a","0x":2,"1":{"title":"b","q":1}}]}})", true},
        {"an integer written -0", R"({"r":{"list":[{"title":-0,"x":"-0"}]}})", true},
        {"lone surrogate elsewhere", R"({"x":"\ud800","r":{"list":[{"title":"a"}]}})", false},
        {"deep nesting elsewhere", R"({"x":)" + deep + R"(,"r":{"list":[{"title":"a"}]}})", false},
        {"a string list", R"({"r":{"list":"abc"}})", false},
    };
    // Paths that end at a member named as a value, or at the length of one stepped through.
    const char* const paths[] = {"r.list[0].title",      "r.list[1].title",      "r.list[0].tags[0].title",
                                 "r.list[0].tags.title", "r.list[0].title.list", "r.list[0][1].title",
                                 "r.list.length",        "r.list[0].tags.length"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonDocument whole;
        ASSERT_EQ(whole.LoadUtf8(c.json, JsonDocument::LoadLimits{}), JsonDocument::LoadResult::Loaded);
        JsonDocument known;
        JsonDocument::LoadLimits limits;
        limits.stepNames = kSteps;
        limits.valueNames = kValues;
        ASSERT_EQ(known.LoadUtf8(c.json, limits), JsonDocument::LoadResult::Loaded);
        for (const char* path : paths) {
            SCOPED_TRACE(path);
            EXPECT_EQ(known.GetText(path), whole.GetText(path));
            EXPECT_EQ(known.GetArraySize(path), whole.GetArraySize(path));
        }
        EXPECT_EQ(known.GetArraySize("r.list"), whole.GetArraySize("r.list"));
        EXPECT_EQ(known.ToJson().size() < whole.ToJson().size(), c.smaller) << known.ToJson();
    }
}

TEST(JsonDocumentTest, StringsAsNumbers)
{
    struct Case
    {
        const char* text;
        double number;
    };
    const Case cases[] = {
        {"12", 12}, {" 12 ", 12}, {"-1.5", -1.5}, {"+5", 5}, {"1e3", 1000}, {".5", 0.5},         {"abc", 0},
        {"", 0},    {"12abc", 0}, {"0x10", 0},    {"1e", 0}, {"--1", 0},    {"1e400", INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        JsonDocument document;
        document.SetValue("v", c.text);
        EXPECT_EQ(document.GetNumber("v"), c.number);
        EXPECT_EQ(document.GetText("v"), c.text);
    }
}

TEST(JsonDocumentTest, MemberNames)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* path;
        std::vector<Text> names;
    };
    const Case cases[] = {
        {"two members", R"({"a":1,"b":2})", "", {"a", "b"}},
        {"empty object", "{}", "", {}},
        {"document order", R"({"z":1,"a":2,"m":3})", "", {"z", "a", "m"}},
        {"array indexes", "[5,6,7]", "", {"0", "1", "2"}},
        {"nested", R"({"o":{"x":1,"y":{}}})", "o", {"x", "y"}},
        {"a string", R"({"s":"abc"})", "s", {}},
        {"missing", R"({"a":1})", "b", {}},
        {"unresolvable", R"({"a":1})", "b.c", {}},
        // Names are kept whole, whatever they hold.
        {"comma in a name", R"({"a,b":1,"c":2})", "", {"a,b", "c"}},
        {"prototype-like names", R"({"toJSONString":1,"parseJSON":2})", "", {"toJSONString", "parseJSON"}},
        {"empty name", R"({"":1,"b":2})", "", {"", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = Loaded(c.json);
        std::vector<Text> names{"stale"};
        EXPECT_EQ(document->GetMemberNames(names, c.path), static_cast<int>(c.names.size()));
        EXPECT_EQ(names, c.names);
    }
}

TEST(JsonDocumentTest, RepeatedMemberKeepsFirstPositionAndLastValue)
{
    // The second text goes through the fallback parser (simdjson refuses the lone surrogate).
    for (const char* json : {R"({"a":1,"b":2,"a":3})", R"({"a":1,"b":"\ud800","a":3})"}) {
        SCOPED_TRACE(json);
        auto document = Loaded(json);
        EXPECT_EQ(document->GetNumber("a"), 3);
        EXPECT_EQ(Names(*document), (std::vector<Text>{"a", "b"}));
        EXPECT_EQ(document->ToJson().substr(0, 7), R"({"a":3,)");
    }
}

TEST(JsonDocumentTest, LargeObjectKeepsOrderAndFindsMembers)
{
    std::string json = "{";
    constexpr int kMembers = 50'000;
    for (int i = 0; i < kMembers; ++i) {
        json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    json += "\"k5\":-1}";
    auto document = Loaded(json);
    EXPECT_EQ(document->GetNumber("k5"), -1);
    EXPECT_EQ(document->GetNumber("k49999"), 49999);
    const auto names = Names(*document);
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kMembers));
    EXPECT_EQ(names[5], "k5");
    document->SetNumber("k6", 66);
    document->SetNumber("extra", 1);
    EXPECT_EQ(document->GetNumber("k6"), 66);
    EXPECT_EQ(Names(*document).back(), "extra");
}

TEST(JsonDocumentTest, SetValue)
{
    struct Case
    {
        const char* name;
        const char* before;
        const char* path;
        const char* value;
        bool isJson;
        const char* after;
    };
    const Case cases[] = {
        {"new string member", "{}", "x", "v", false, R"({"x":"v"})"},
        {"string kept as characters", "{}", "x", R"({"a":1})", false, R"({"x":"{\"a\":1}"})"},
        {"json value", "{}", "x", "[1, 2]", true, R"({"x":[1,2]})"},
        {"empty json becomes object", "{}", "x", "", true, R"({"x":{}})"},
        {"replaced in place", R"({"a":1,"b":2})", "a", "x", false, R"({"a":"x","b":2})"},
        {"nested new member", R"({"a":{}})", "a.b", "1", true, R"({"a":{"b":1}})"},
        {"array element", R"({"l":[1,2]})", "l[1]", "z", false, R"({"l":[1,"z"]})"},
        {"array grows with holes", R"({"l":[1]})", "l[3]", "z", false, R"({"l":[1,null,null,"z"]})"},
        {"object member by index", R"({"o":{}})", "o[2]", "z", false, R"({"o":{"2":"z"}})"},
        {"bad json changes nothing", R"({"x":1})", "x", "not json", true, R"({"x":1})"},
        {"missing parent", "{}", "a.b", "1", true, "{}"},
        {"null parent", R"({"a":null})", "a.b", "1", true, R"({"a":null})"},
        {"string parent", R"({"s":"t"})", "s.b", "1", false, R"({"s":"t"})"},
        {"number parent", R"({"n":1})", "n.b", "1", false, R"({"n":1})"},
        {"negative array index", R"({"l":[1]})", "l[-1]", "1", false, R"({"l":[1]})"},
        {"named member of array", R"({"l":[1]})", "l.x", "1", false, R"({"l":[1]})"},
        {"empty path", "{}", "", "1", false, "{}"},
        {"malformed path", "{}", "a;b", "1", false, "{}"},
        {"leading index", "[1]", "[0]", "2", false, "[1]"},
        {"array too far", R"({"l":[]})", "l[1048576]", "z", false, R"({"l":[]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = Loaded(c.before);
        document->SetValue(c.path, c.value, c.isJson);
        EXPECT_EQ(document->ToJson(), c.after);
    }
}

TEST(JsonDocumentTest, SetJsonValueWithEmptyValueLeavesMemberWithoutValue)
{
    auto document = Loaded(R"({"x":5,"y":1})");
    document->SetJsonValue("x", "");
    EXPECT_EQ(document->ToJson(), R"({"y":1})");
    EXPECT_FALSE(document->HasMember("x"));
    EXPECT_EQ(document->GetValueKind("x"), 0);
    EXPECT_EQ(document->GetText("x"), "");
    EXPECT_EQ(document->GetValueKind("x.y"), -1);
    // Like a script engine's undefined member, it is still enumerated.
    EXPECT_EQ(Names(*document), (std::vector<Text>{"x", "y"}));

    document->SetJsonValue("x", R"({"a":[true]})");
    EXPECT_EQ(document->ToJson(), R"({"x":{"a":[true]},"y":1})");
    document->SetJsonValue("l", "[1]");
    document->SetJsonValue("l[2]", "");
    EXPECT_EQ(document->GetJson("l"), "[1,null,null]");
    document->SetJsonValue("x", "{bad");
    EXPECT_EQ(document->GetJson("x"), R"({"a":[true]})");
}

TEST(JsonDocumentTest, SetNumberAndGetJson)
{
    struct Case
    {
        double number;
        Text json;
        Text text;
    };
    const Case cases[] = {
        {1.5, "1.5", "1.5"},
        {42, "42", "42"},
        {-0.0, "0", "0"},
        {1e21, "1e+21", "1e+21"},
        {1e-7, "1e-7", "1e-7"},
        {INFINITY, "null", "Infinity"},
        {-INFINITY, "null", "-Infinity"},
        {NAN, "null", "NaN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto document = Loaded(R"({"o":{}})");
        document->SetNumber("o.n", c.number);
        EXPECT_EQ(document->GetJson("o.n"), c.json);
        EXPECT_EQ(document->GetText("o.n"), c.text);
        EXPECT_EQ(document->GetJson("o"), "{\"n\":" + c.json + "}");
    }
    JsonDocument document;
    document.SetNumber("", 1);
    document.SetNumber("a.b", 1);
    EXPECT_EQ(document.ToJson(), "{}");
    EXPECT_EQ(document.GetJson("missing"), "");
}

TEST(JsonDocumentTest, Append)
{
    struct Case
    {
        const char* name;
        const char* before;
        const char* value;
        const char* path;
        bool isJson;
        const char* after;
    };
    const Case cases[] = {
        {"object replaced by array", R"({"o":{"a":1}})", "v", "o", false, R"({"o":["v"]})"},
        {"missing member created", "{}", "v", "l", false, R"({"l":["v"]})"},
        {"null replaced", R"({"l":null})", "v", "l", false, R"({"l":["v"]})"},
        {"string replaced", R"({"l":"s"})", "v", "l", false, R"({"l":["v"]})"},
        {"pushed to array", R"({"l":[1]})", "v", "l", false, R"({"l":[1,"v"]})"},
        {"json element", R"({"l":[1]})", R"({"a":2})", "l", true, R"({"l":[1,{"a":2}]})"},
        {"bad json changes nothing", R"({"o":{"a":1}})", "{bad", "o", true, R"({"o":{"a":1}})"},
        {"empty json changes nothing", R"({"o":1})", "", "o", true, R"({"o":1})"},
        {"root object replaced", R"({"a":1})", "v", "", false, R"(["v"])"},
        {"root array pushed", "[1]", "2", "", true, "[1,2]"},
        {"nested path", R"({"a":{"b":[]}})", "v", "a.b", false, R"({"a":{"b":["v"]}})"},
        {"array element path", R"({"a":[[1]]})", "2", "a[0]", true, R"({"a":[[1,2]]})"},
        {"unresolvable parent", R"({"a":1})", "v", "x.y", false, R"({"a":1})"},
        {"primitive parent", R"({"a":1})", "v", "a.y", false, R"({"a":1})"},
        {"malformed path", R"({"a":1})", "v", "a[", false, R"({"a":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = Loaded(c.before);
        document->Append(c.value, c.path, c.isJson);
        EXPECT_EQ(document->ToJson(), c.after);
    }
    JsonDocument noRoot;
    noRoot.Load("");
    noRoot.Append("v");
    EXPECT_EQ(noRoot.ToJson(), R"(["v"])");
}

TEST(JsonDocumentTest, SetArrayItemWorksOnTheRoot)
{
    struct Case
    {
        const char* name;
        const char* before;
        int index;
        const char* value;
        bool isJson;
        const char* after;
    };
    const Case cases[] = {
        {"replace element", R"(["a","b"])", 1, "x", false, R"(["a","x"])"},
        {"extend with holes", R"(["a"])", 3, "y", false, R"(["a",null,null,"y"])"},
        {"json element", "[]", 0, "[1]", true, "[[1]]"},
        {"empty json is object", "[]", 0, "", true, "[{}]"},
        {"bad json", "[1]", 0, "{", true, "[1]"},
        {"negative index", "[1]", -1, "x", false, "[1]"},
        {"object member", R"({"a":1})", 2, "v", false, R"({"a":1,"2":"v"})"},
        {"object negative member", "{}", -1, "v", false, R"({"-1":"v"})"},
        {"string root", R"("s")", 0, "v", false, R"("s")"},
        {"null root", "null", 0, "v", false, "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = Loaded(c.before);
        document->SetArrayItem(c.index, c.value, c.isJson);
        EXPECT_EQ(document->ToJson(), c.after);
    }
    auto holes = Loaded(R"(["a"])");
    holes->SetArrayItem(2, "c");
    EXPECT_EQ(Names(*holes), (std::vector<Text>{"0", "2"}));
    EXPECT_EQ(holes->GetArrayItemText(1), "");
    EXPECT_EQ(holes->GetArrayItemText(1, "", true), "");
    EXPECT_EQ(holes->GetArraySize(), 3);
}

TEST(JsonDocumentTest, RemoveArrayItem)
{
    struct Case
    {
        int index;
        const char* after;
    };
    const Case cases[] = {
        {-1, "[1,2]"}, {0, "[2,3]"}, {1, "[1,3]"}, {2, "[1,2]"}, {3, "[1,2,3]"}, {-3, "[2,3]"}, {-10, "[2,3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        auto document = Loaded("[1,2,3]");
        document->RemoveArrayItem(c.index);
        EXPECT_EQ(document->ToJson(), c.after);
    }
    auto object = Loaded(R"({"0":1})");
    object->RemoveArrayItem(0);
    EXPECT_EQ(object->ToJson(), R"({"0":1})");
}

TEST(JsonDocumentTest, ResetSetRootAndClear)
{
    struct Case
    {
        int kind;
        const char* after;
    };
    const Case cases[] = {{0, "{}"}, {4, "{}"}, {5, "[]"}, {1, "[7]"}, {2, "[7]"}, {6, "[7]"}, {-1, "[7]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto document = Loaded("[7]");
        document->Reset(c.kind);
        EXPECT_EQ(document->ToJson(), c.after);
    }

    JsonDocument document;
    document.SetRoot("abc");
    EXPECT_EQ(document.ToJson(), "\"abc\"");
    EXPECT_EQ(document.GetValueKind(), 6);
    EXPECT_EQ(document.GetArraySize(), 3);
    document.SetRoot("[1, {\"a\":null}]", true);
    EXPECT_EQ(document.ToJson(), R"([1,{"a":null}])");
    document.SetRoot("{bad", true);
    EXPECT_EQ(document.ToJson(), R"([1,{"a":null}])");
    document.SetRoot("", true);
    EXPECT_EQ(document.ToJson(), R"([1,{"a":null}])");
    document.SetRoot("null", true);
    EXPECT_EQ(document.ToJson(), "null");
    EXPECT_EQ(document.GetValueKind(), 0);
    document.Clear();
    EXPECT_EQ(document.ToJson(), "{}");
    document.Load("");
    document.Clear();
    EXPECT_EQ(document.ToJson(), "{}");
}

TEST(JsonDocumentTest, CloneSharesGetObjectDoesNot)
{
    auto document = Loaded(R"({"m":{"a":1}})");
    auto clone = document->Clone();
    EXPECT_EQ(clone->variableName(), "da");
    auto object = document->GetObject("m");
    EXPECT_EQ(object->ToJson(), R"({"a":1})");

    object->SetNumber("a", 2);
    EXPECT_EQ(document->GetNumber("m.a"), 1);
    clone->SetNumber("m.a", 3);
    EXPECT_EQ(document->GetNumber("m.a"), 3);
    EXPECT_EQ(object->GetNumber("a"), 2);
    document->Load("[1]");
    EXPECT_EQ(clone->ToJson(), "[1]");
    clone->Reset(0);
    EXPECT_EQ(document->ToJson(), "{}");

    // A clone keeps the root alive after its origin is gone; Initialize gives it a root of its own.
    document.reset();
    clone->SetNumber("x", 1);
    EXPECT_EQ(clone->ToJson(), R"({"x":1})");
    auto second = clone->Clone();
    second->Initialize();
    second->SetNumber("y", 1);
    EXPECT_EQ(clone->ToJson(), R"({"x":1})");
    EXPECT_EQ(second->ToJson(), R"({"y":1})");
}

TEST(JsonDocumentTest, GetObjectOfEveryKind)
{
    auto document = Loaded(R"({"s":"x","n":1,"z":null,"a":[1]})");
    EXPECT_EQ(document->GetObject("s")->ToJson(), "\"x\"");
    EXPECT_EQ(document->GetObject("n")->GetNumber("x"), 0);
    EXPECT_EQ(document->GetObject("a")->GetArraySize(), 1);
    EXPECT_EQ(document->GetObject("z")->ToJson(), "null");
    EXPECT_EQ(document->GetObject("missing")->ToJson(), "");
    EXPECT_EQ(document->GetObject("missing.x")->ToJson(), "");
    EXPECT_EQ(document->GetObject("")->ToJson(), "");
}

TEST(JsonDocumentTest, ReleasedDocumentFailsEverything)
{
    auto document = Loaded(R"({"a":[1]})");
    auto clone = document->Clone();
    document->ReleaseMembers();
    EXPECT_EQ(document->variableName(), "");
    EXPECT_FALSE(document->Load("[1]"));
    EXPECT_EQ(document->ToJson(), "");
    EXPECT_EQ(document->GetArraySize("a"), 0);
    EXPECT_EQ(document->GetValueKind(), -1);
    document->SetNumber("b", 1);
    document->Append("x");
    document->Reset(5);
    document->Clear();
    EXPECT_EQ(document->GetJson("b"), "");
    EXPECT_EQ(document->Clone()->ToJson(), "");
    // The clone still holds the root.
    EXPECT_EQ(clone->ToJson(), R"({"a":[1]})");
}

TEST(JsonDocumentTest, TextConversionAtTheBoundary)
{
    const Text zhongWen = kZhong + kWen;
    auto document = Loaded("{\"" + kZhong + "\":\"" + zhongWen + "\",\"e\":\"\\u4e2d\\u6587\",\"lone\":\"a\\ud800b\"}");
    EXPECT_EQ(document->GetText(kZhong), zhongWen);
    EXPECT_EQ(document->GetText("e"), zhongWen);
    EXPECT_EQ(document->GetArraySize(kZhong), 2);
    EXPECT_EQ(Names(*document)[0], kZhong);
    // A lone surrogate is kept inside (it counts one unit) and becomes "?" on the way out.
    EXPECT_EQ(document->GetText("lone"), "a?b");
    EXPECT_EQ(document->GetArraySize("lone"), 3);
    EXPECT_EQ(document->GetJson("lone"), "\"a?b\"");
    EXPECT_EQ(document->GetObject("lone")->GetArraySize(), 3);

    // Characters GBK lacks survive as GB18030, and a GBK trail byte 0x5C is no backslash.
    const Text emoji = text::Utf8ToGbk("\xF0\x9F\x98\x80");
    const Text trail5c = "\x95\x5C";
    document->SetValue("x", emoji + trail5c);
    EXPECT_EQ(document->GetText("x"), emoji + trail5c);
    EXPECT_EQ(document->GetArraySize("x"), 3);
    EXPECT_EQ(document->GetJson("x"), "\"" + emoji + trail5c + "\"");
    document->SetValue(trail5c, "v");
    EXPECT_EQ(document->GetText(trail5c), "v");

    // An invalid GBK sequence reads as U+FFFD.
    EXPECT_EQ(Loaded("[\"\x81\"]")->GetArrayItemText(0), text::Utf8ToGbk("\xEF\xBF\xBD"));
}

// Every two-byte code and every BMP character converts as the text layer converts it.
TEST(JsonDocumentTest, ConversionAgreesWithTheTextLayerForEveryCharacter)
{
    Text pairs;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F) {
                pairs += static_cast<char>(lead);
                pairs += static_cast<char>(trail);
            }
        }
    }
    std::u16string bmp;
    for (char32_t c = 0x20; c < 0x10000; ++c) {
        if (c < 0xD800 || c > 0xDFFF) {
            bmp.push_back(static_cast<char16_t>(c));
        }
    }
    const Text characters = text::Utf16ToGbk(bmp);
    for (const Text& input : {pairs, characters}) {
        JsonDocument document;
        document.SetValue("v", input);
        const std::u16string units = text::GbkToUtf16(input);
        EXPECT_EQ(document.GetText("v"), text::Utf16ToGbk(units));
        EXPECT_EQ(document.GetArraySize("v"), static_cast<int>(units.size()));
        JsonDocument reloaded;
        ASSERT_TRUE(reloaded.Load(document.ToJson()));
        EXPECT_EQ(reloaded.GetText(""), "");
        EXPECT_EQ(reloaded.GetText("v"), text::Utf16ToGbk(units));
    }
}

TEST(JsonDocumentTest, WriterEscapes)
{
    struct Case
    {
        const char* escape;  // as given to the parser
        const char* written; // empty: the character itself
    };
    const Case cases[] = {
        {R"(\")", R"(\")"},         {R"(\\)", R"(\\)"},         {R"(\/)", ""},
        {R"(\b)", R"(\b)"},         {R"(\t)", R"(\t)"},         {R"(\n)", R"(\n)"},
        {R"(\f)", R"(\f)"},         {R"(\r)", R"(\r)"},         {R"(\u0000)", R"(\u0000)"},
        {R"(\u0001)", R"(\u0001)"}, {R"(\u001f)", R"(\u001f)"}, {R"(\u0020)", ""},
        {R"(\u007e)", ""},          {R"(\u007f)", R"(\u007f)"}, {R"(\u009f)", R"(\u009f)"},
        {R"(\u00a0)", ""},          {R"(\u00ad)", R"(\u00ad)"}, {R"(\u05ff)", ""},
        {R"(\u0600)", R"(\u0600)"}, {R"(\u0604)", R"(\u0604)"}, {R"(\u0605)", ""},
        {R"(\u070f)", R"(\u070f)"}, {R"(\u17b3)", ""},          {R"(\u17b4)", R"(\u17b4)"},
        {R"(\u17b5)", R"(\u17b5)"}, {R"(\u200b)", ""},          {R"(\u200c)", R"(\u200c)"},
        {R"(\u200f)", R"(\u200f)"}, {R"(\u2010)", ""},          {R"(\u2028)", R"(\u2028)"},
        {R"(\u202F)", R"(\u202f)"}, {R"(\u2030)", ""},          {R"(\u2060)", R"(\u2060)"},
        {R"(\u206f)", R"(\u206f)"}, {R"(\u2070)", ""},          {R"(\ufeff)", R"(\ufeff)"},
        {R"(\uffef)", ""},          {R"(\ufff0)", R"(\ufff0)"}, {R"(\ufffd)", R"(\ufffd)"},
        {R"(\uffff)", R"(\uffff)"}, {R"(\u4e2d)", ""},          {R"(\ud83d\ude00)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.escape);
        JsonDocument document;
        document.SetRoot(std::string("\"<") + c.escape + ">\"", true);
        Text inner = c.written;
        if (inner.empty()) {
            // The character itself, as the string reads as text.
            JsonDocument reader;
            reader.Load(std::string("[\"") + c.escape + "\"]");
            inner = reader.GetArrayItemText(0);
            EXPECT_FALSE(inner.empty());
        }
        EXPECT_EQ(document.ToJson(), "\"<" + inner + ">\"");
    }
}

TEST(JsonDocumentTest, NumbersWrittenAsScriptWrites)
{
    // Expected texts are what node writes for the same literals (String(x) and JSON.stringify).
    struct Case
    {
        const char* literal;
        Text text;
        Text json;
    };
    const Case cases[] = {
        {"0", "0", "0"},
        {"-0", "0", "0"},
        {"1", "1", "1"},
        {"-1", "-1", "-1"},
        {"0.1", "0.1", "0.1"},
        {"0.5", "0.5", "0.5"},
        {"1.5e-7", "1.5e-7", "1.5e-7"},
        {"1e-7", "1e-7", "1e-7"},
        {"0.000001", "0.000001", "0.000001"},
        {"1.23e-18", "1.23e-18", "1.23e-18"},
        {"1e21", "1e+21", "1e+21"},
        {"1E20", "100000000000000000000", "100000000000000000000"},
        {"123456789012345680000", "123456789012345680000", "123456789012345680000"},
        {"1.7976931348623157e308", "1.7976931348623157e+308", "1.7976931348623157e+308"},
        {"5e-324", "5e-324", "5e-324"},
        {"2.4e-320", "2.4e-320", "2.4e-320"},
        {"9007199254740993", "9007199254740992", "9007199254740992"},
        {"0.3333333333333333", "0.3333333333333333", "0.3333333333333333"},
        {"1e100", "1e+100", "1e+100"},
        {"-1.5e300", "-1.5e+300", "-1.5e+300"},
        {"0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
        {"4.35", "4.35", "4.35"},
        {"12345.6789", "12345.6789", "12345.6789"},
        {"-0.0000012", "-0.0000012", "-0.0000012"},
        {"2.5e-6", "0.0000025", "0.0000025"},
        {"15e20", "1.5e+21", "1.5e+21"},
        {"18446744073709551615", "18446744073709552000", "18446744073709552000"},
        {"123456789012345678901234567890", "1.2345678901234568e+29", "1.2345678901234568e+29"},
        {"1e400", "Infinity", "null"},
        {"-1e400", "-Infinity", "null"},
        {"1e-400", "0", "0"},
        {"-1e-400", "0", "0"},
        {"0.99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999", "1", "1"},
        {"123456789012345678901234567890123456789e-30", "123456789.01234567", "123456789.01234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        auto document = Loaded(std::string("[") + c.literal + "]");
        EXPECT_EQ(document->GetArrayItemText(0), c.text);
        EXPECT_EQ(document->ToJson(), "[" + c.json + "]");
    }
    auto negativeZero = Loaded(R"({"a":-0,"b":-0.0,"c":-1e-400,"d":[-0]})");
    for (const char* path : {"a", "b", "c"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(std::signbit(negativeZero->GetNumber(path)));
    }
}

TEST(JsonDocumentTest, DeepNestingNeverOverflowsTheStack)
{
    constexpr int kDepth = 100'000;
    const std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
    auto document = Loaded(arrays);
    EXPECT_EQ(document->GetValueKind(), 5);
    EXPECT_EQ(document->GetArraySize(), 1);
    EXPECT_EQ(document->ToJson(), arrays);
    EXPECT_EQ(document->GetArrayItem(0)->GetArraySize(), 1);

    std::string objects;
    for (int i = 0; i < kDepth; ++i) {
        objects += "{\"a\":";
    }
    objects += "1" + std::string(kDepth, '}');
    document->Load(objects);
    EXPECT_EQ(document->GetValueKind("a.a.a"), 4);
    EXPECT_EQ(document->ToJson(), objects);
    std::string path = "a";
    for (int i = 1; i < kDepth; ++i) {
        path += ".a";
    }
    EXPECT_EQ(document->GetNumber(path), 1);

    EXPECT_FALSE(document->Load(std::string(kDepth, '[')));
    EXPECT_FALSE(document->Load(std::string(kDepth, '[') + std::string(kDepth - 1, ']')));
    EXPECT_EQ(document->ToJson(), "null");
}

TEST(JsonDocumentTest, TruncatedTextsNeverLoad)
{
    const std::string json = std::string(kAnswer) + "\n";
    auto document = std::make_unique<JsonDocument>();
    for (std::size_t n = 0; n + 1 < json.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(document->Load(json.substr(0, n)));
        EXPECT_LE(document->ToJson().size(), 4u);
    }
    EXPECT_TRUE(document->Load(json));
}

TEST(JsonDocumentTest, LongStrings)
{
    const std::string chunk = kZhong + "a\\n" + kWen;
    std::string body;
    for (int i = 0; i < 1'000'000; ++i) {
        body += chunk;
    }
    auto document = Loaded("{\"s\":\"" + body + "\"}");
    EXPECT_EQ(document->GetArraySize("s"), 4'000'000);
    EXPECT_EQ(document->GetText("s").size(), 6'000'000u);
    EXPECT_FALSE(document->Load("{\"s\":\"" + body));
}

// Large trees reuse the memory of those released before them on the same thread: each must still
// read as its own, whichever is alive, released first or loaded on another thread.
TEST(JsonDocumentTest, LargeDocumentsLoadedOneAfterAnotherKeepTheirOwnValues)
{
    const auto answer = [](int tag) {
        std::string json = "{\"list\":[";
        for (int i = 0; i < 40'000; ++i) {
            json += (i > 0 ? ",{\"n\":" : "{\"n\":") + std::to_string(i * tag) + ",\"t\":\"\xE4\xB8\xAD" +
                    std::to_string(tag) + "\"}";
        }
        return json + "]}";
    };
    const auto expectDocument = [](JsonDocument& document, int tag) {
        ASSERT_EQ(document.GetArraySize("list"), 40'000);
        for (const int i : {0, 1, 19'999, 39'999}) {
            SCOPED_TRACE(i);
            EXPECT_EQ(document.GetNumber("list[" + std::to_string(i) + "].n"), i * tag);
            EXPECT_EQ(document.GetText("list[" + std::to_string(i) + "].t"), kZhong + std::to_string(tag));
        }
    };
    {
        JsonDocument first;
        ASSERT_TRUE(first.LoadUtf8(answer(1)));
        expectDocument(first, 1);
    }
    JsonDocument second;
    ASSERT_TRUE(second.LoadUtf8(answer(2)));
    JsonDocument third;
    ASSERT_TRUE(third.Load(text::Utf8ToGbk(answer(3))));
    expectDocument(second, 2);
    expectDocument(third, 3);
    second.Clear();
    JsonDocument fourth;
    ASSERT_TRUE(fourth.LoadUtf8(answer(4)));
    expectDocument(third, 3);
    expectDocument(fourth, 4);
    std::thread other([&] {
        JsonDocument fifth;
        ASSERT_TRUE(fifth.LoadUtf8(answer(5)));
        expectDocument(fifth, 5);
        fourth.Clear();
        // A worker that lets go of its buffers keeps its documents and can still load.
        JsonDocument::ReleaseThreadBuffers();
        expectDocument(fifth, 5);
        JsonDocument sixth;
        ASSERT_TRUE(sixth.LoadUtf8(answer(6)));
        expectDocument(sixth, 6);
        JsonDocument::ReleaseThreadBuffers();
        expectDocument(sixth, 6);
    });
    other.join();
    expectDocument(third, 3);
}

TEST(JsonDocumentTest, LoadUtf8LetsTheCallerFreeTheTextOnceReadIn)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool loads;
        int takenCalls;
    };
    const std::vector<Case> cases = {
        {"an answer", "{\"a\":[\"\xE4\xB8\xAD\",2]}", true, 1},
        {"an answer after a byte-order mark", "\xEF\xBB\xBF{\"a\":[\"\xE4\xB8\xAD\",2]}", true, 1},
        {"text that does not parse", "{\"a\":", false, 1},
        {"blanks only", "  ", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string source = c.text;
        int calls = 0;
        JsonDocument document;
        const bool loaded = document.LoadUtf8(source, [&] {
            ++calls;
            // What the document reads later must not come from here any more.
            std::fill(source.begin(), source.end(), 'x');
            std::string().swap(source);
        });
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(calls, c.takenCalls);
        if (c.loads) {
            EXPECT_EQ(document.GetText("a[0]"), kZhong);
            EXPECT_EQ(document.GetNumber("a[1]"), 2);
        }
    }
}

TEST(JsonDocumentTest, IndexesOfManyDigitsReadAsTheEngineReadsTheNumber)
{
    JsonDocument document;
    ASSERT_TRUE(document.Load(R"({"o":{"98730298779381020":"engine","9007199254740992":"two53","Infinity":"inf"}})"));
    struct Case
    {
        const char* name;
        std::string path;
        Text text;
    };
    const std::vector<Case> cases = {
        {"17 digits round to the nearest double", "o[98730298779381030]", "engine"},
        {"the same index written as it prints", "o[98730298779381020]", "engine"},
        {"2^53 + 1", "o[9007199254740993]", "two53"},
        {"more digits than a double holds", "o[" + std::string(400, '9') + "]", "inf"},
        {"an index that names nothing", "o[98730298779381]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(document.GetText(c.path), c.text);
    }
    ASSERT_TRUE(document.Load(R"({"98730298779381020":"root"})"));
    EXPECT_EQ(document.GetText("[98730298779381030]"), "root");
}

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

TEST(JsonDocumentTest, ValuesThatSettersReplaceAreGivenBack)
{
    JsonDocument document;
    ASSERT_TRUE(document.Load(R"({"a":{"b":"first"},"holes":[1],"kept":"k"})"));
    document.SetArrayItem(0, "x"); // the root is an object: member "0"
    document.Append("2", "holes", true);
    document.SetValue("holes[4]", "5");
    document.SetJsonValue("gone", "");
    const std::unique_ptr<JsonDocument> clone = document.Clone();

    const long before = ResidentKiB();
    for (int i = 0; i < 1'000'000; ++i) {
        document.SetValue("a.b", "a value that takes some room " + std::to_string(i));
        if (i % 100'000 == 0) {
            document.SetNumber("a.n", i);
            document.SetValue("a.bad", "{", true);
        }
    }
    const long grownKiB = ResidentKiB() - before;
    std::printf("1,000,000 SetValue on one member: resident memory grew by %.1f MB\n", grownKiB / 1024.0);
#ifndef __SANITIZE_ADDRESS__
    // Kept, the replaced values would take about 60 MB. (AddressSanitizer holds on to freed memory.)
    EXPECT_LT(grownKiB, 32 * 1024);
#endif

    // The tree survived every move to a fresh arena, holes and a member without a value included.
    EXPECT_EQ(document.GetText("a.b"), "a value that takes some room 999999");
    EXPECT_EQ(
        document.ToJson(),
        R"({"a":{"b":"a value that takes some room 999999","n":900000},"holes":[1,2,null,null,"5"],"kept":"k","0":"x"})");
    std::vector<Text> names;
    EXPECT_EQ(document.GetMemberNames(names), 5);
    EXPECT_EQ(names.back(), "gone");
    EXPECT_EQ(document.GetMemberNames(names, "holes"), 3);
    EXPECT_EQ(clone->ToJson(), document.ToJson());
    clone->SetValue("kept", "by the clone");
    EXPECT_EQ(document.GetText("kept"), "by the clone");
}

TEST(JsonDocumentTest, ReadsAfterAChangeSeeTheChange)
{
    JsonDocument document;
    ASSERT_TRUE(document.Load(R"({"list":[{"t":"a","tags":[{"n":"x"}]},{"t":"b"}],"s":"abc"})"));
    const std::unique_ptr<JsonDocument> clone = document.Clone();
    struct Step
    {
        const char* name;
        std::function<void()> change;
        std::string path;
        Text text;
    };
    const std::vector<Step> steps = {
        {"first read", [] {}, "list[0].tags[0].n", "x"},
        {"a sibling after it", [] {}, "list[0].t", "a"},
        {"a longer name with the same start", [] {}, "list[0].tags", R"([{"n":"x"}])"},
        {"the next element", [] {}, "list[1].t", "b"},
        {"an element set anew", [&] { document.SetValue("list[1]", R"({"t":"c"})", true); }, "list[1].t", "c"},
        {"a member set by a clone", [&] { clone->SetValue("list[0].t", "d"); }, "list[0].t", "d"},
        {"an element removed", [&] { document.SetValue("list", R"([{"t":"e"}])", true); }, "list[0].t", "e"},
        {"the root replaced", [&] { document.Load(R"({"list":[{"t":"f"}]})"); }, "list[0].t", "f"},
        {"an element appended", [&] { document.Append(R"({"t":"g"})", "list", true); }, "list[1].t", "g"},
        {"a string's length", [&] { document.SetValue("list[1].t", "four"); }, "list[1].t.length", "4"},
        {"the array's first element removed",
         [&] {
             document.SetRoot(R"([{"t":"h"},{"t":"i"}])", true);
             document.GetText("[0].t");
             document.RemoveArrayItem(0);
         },
         "[0].t", "i"},
        {"a malformed path after a good one", [] {}, "[0].t.", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(document.GetText(step.path), step.text);
    }
    EXPECT_EQ(document.GetText("[0].t.length"), "1");
    document.SetArrayItem(0, "jj");
    EXPECT_EQ(document.GetText("[0].length"), "2");
}

TEST(JsonDocumentTest, BadBytesAreMendedOnEveryParsePath)
{
    const std::string small = "{\"a\":\"x\xFFy\",\"n\":-0}";
    std::string large = "{\"list\":[";
    for (int i = 0; i < 400'000; ++i)
        large += "\"filler text\",";
    large += "\"x\xC0\xAFy\"],\"a\":\"\xE4\xB8\"}";
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"simdjson", small},
        {"the fallback, for a deep text", std::string(300, '[') + small + std::string(300, ']')},
        {"the fallback, for a large text under a budget", large},
    };
    for (const auto& [name, utf8] : texts) {
        SCOPED_TRACE(name);
        JsonDocument direct;
        JsonDocument converted;
        EXPECT_EQ(direct.LoadUtf8(utf8, JsonDocument::LoadLimits{std::size_t{128} << 20, {}}),
                  JsonDocument::LoadResult::Loaded);
        ASSERT_TRUE(converted.Load(text::Utf8ToGbk(utf8)));
        EXPECT_EQ(direct.ToJson(), converted.ToJson());
    }
}

TEST(JsonDocumentTest, MinusZeroKeepsItsSignWhereverItStands)
{
    // Every position of "-0" relative to the eight-byte steps of the search for it.
    for (int blanks = 0; blanks < 20; ++blanks) {
        SCOPED_TRACE(blanks);
        const std::string pad(static_cast<std::size_t>(blanks), ' ');
        JsonDocument document;
        ASSERT_TRUE(document.Load("{\"t\":\"2026-01-02\",\"a\":[0," + pad + "-0]}"));
        EXPECT_TRUE(std::signbit(document.GetNumber("a[1]")));
        EXPECT_FALSE(std::signbit(document.GetNumber("a[0]")));
        ASSERT_TRUE(document.Load("{\"a\":[0,\"" + pad + "-0\"],\"b\":" + pad + "-0}"));
        EXPECT_TRUE(std::signbit(document.GetNumber("b")));
    }
}

} // namespace
