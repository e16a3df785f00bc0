// Load over the public JSON parsing conformance files, each read the way the search reads an
// answer: UTF-8 bytes converted to GB18030 first.
#include "textaccess/json_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "text/codepage.h"

namespace {

namespace fs = std::filesystem;
using text::Text;
using textaccess::JsonDocument;

const fs::path kSuite = fs::path(QUVARIN_TEST_DATA) / "json";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<fs::path> Cases(std::string_view prefix)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSuite / "test_parsing")) {
        if (entry.path().filename().string().starts_with(prefix)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Outcome
{
    bool loaded;
    Text json;
};

Outcome LoadFile(const fs::path& path)
{
    JsonDocument document;
    const bool loaded = document.Load(text::Utf8ToGbk(ReadFile(path)));
    return {loaded, document.ToJson()};
}

TEST(JsonConformanceTest, EveryAcceptedFileLoads)
{
    const auto files = Cases("y_");
    ASSERT_EQ(files.size(), 95u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Outcome outcome = LoadFile(file);
        if (file.filename() == "y_structure_lonely_null.json") {
            EXPECT_FALSE(outcome.loaded);
            EXPECT_EQ(outcome.json, "null");
        } else {
            EXPECT_TRUE(outcome.loaded);
            // What was written reads back as the same document.
            JsonDocument again;
            EXPECT_TRUE(again.Load(outcome.json));
            EXPECT_EQ(again.ToJson(), outcome.json);
        }
    }
}

TEST(JsonConformanceTest, EveryRejectedFileLeavesNoValue)
{
    const auto files = Cases("n_");
    ASSERT_EQ(files.size(), 188u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const Outcome outcome = LoadFile(file);
        EXPECT_FALSE(outcome.loaded);
        // A text that does not parse leaves a null root; a blanks-only text leaves none.
        EXPECT_TRUE(outcome.json == "null" || outcome.json.empty()) << outcome.json;
    }
}

std::map<std::string, std::string> JavaScriptVerdicts()
{
    std::map<std::string, std::string> verdicts;
    std::istringstream lines(ReadFile(kSuite / "i_cases_in_javascript.txt"));
    std::string verdict, name;
    while (lines >> verdict >> name) {
        verdicts[name] = verdict;
    }
    return verdicts;
}

TEST(JsonConformanceTest, ImplementationDefinedFilesAsInJavaScript)
{
    const auto verdicts = JavaScriptVerdicts();
    const auto files = Cases("i_");
    ASSERT_EQ(files.size(), verdicts.size());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        ASSERT_TRUE(verdicts.contains(name));
        const Outcome outcome = LoadFile(file);
        if (verdicts.at(name) == "accept") {
            EXPECT_TRUE(outcome.loaded);
        } else {
            // Raw-byte encodings: the lossy conversion turns bad bytes into U+FFFD, so a file whose
            // bytes sit inside a string loads; NUL-laden UTF-16 text does not.
            const bool utf16 = name.find("utf16") != std::string::npos || name.find("UTF-16") != std::string::npos;
            EXPECT_EQ(outcome.loaded, !utf16);
        }
    }
}

TEST(JsonConformanceTest, NumberCasesHaveJavaScriptValues)
{
    // String(JSON.parse(text)[0]) in node.
    const std::pair<const char*, const char*> cases[] = {
        {"i_number_double_huge_neg_exp.json", "0"},
        {"i_number_huge_exp.json", "Infinity"},
        {"i_number_neg_int_huge_exp.json", "-Infinity"},
        {"i_number_pos_double_huge_exp.json", "Infinity"},
        {"i_number_real_neg_overflow.json", "-Infinity"},
        {"i_number_real_pos_overflow.json", "Infinity"},
        {"i_number_real_underflow.json", "0"},
        {"i_number_too_big_neg_int.json", "-1.2312312312312312e+29"},
        {"i_number_too_big_pos_int.json", "100000000000000000000"},
        {"i_number_very_big_negative_int.json", "-2.374623746732769e+47"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        JsonDocument document;
        ASSERT_TRUE(document.Load(text::Utf8ToGbk(ReadFile(kSuite / "test_parsing" / name))));
        EXPECT_EQ(document.GetArrayItemText(0), expected);
    }
}

TEST(JsonConformanceTest, SurrogateCasesHaveJavaScriptUnits)
{
    // The UTF-16 units node reads from each file; on the way to text a lone surrogate becomes "?".
    const std::pair<const char*, std::u16string> cases[] = {
        {"i_string_1st_surrogate_but_2nd_missing.json", {0xdada}},
        {"i_string_1st_valid_surrogate_2nd_invalid.json", {0xd888, 0x1234}},
        {"i_string_incomplete_surrogate_and_escape_valid.json", {0xd800, 0xa}},
        {"i_string_incomplete_surrogate_pair.json", {0xdd1e, 0x61}},
        {"i_string_incomplete_surrogates_escape_valid.json", {0xd800, 0xd800, 0xa}},
        {"i_string_invalid_lonely_surrogate.json", {0xd800}},
        {"i_string_invalid_surrogate.json", {0xd800, 0x61, 0x62, 0x63}},
        {"i_string_inverted_surrogates_U+1D11E.json", {0xdd1e, 0xd834}},
        {"i_string_lone_second_surrogate.json", {0xdfaa}},
    };
    for (const auto& [name, units] : cases) {
        SCOPED_TRACE(name);
        JsonDocument document;
        ASSERT_TRUE(document.Load(text::Utf8ToGbk(ReadFile(kSuite / "test_parsing" / name))));
        EXPECT_EQ(document.GetArrayItemText(0), text::Utf16ToGbk(units));
        EXPECT_EQ(document.GetArraySize(), 1);
    }
    JsonDocument key;
    ASSERT_TRUE(key.Load(text::Utf8ToGbk(ReadFile(kSuite / "test_parsing" / "i_object_key_lone_2nd_surrogate.json"))));
    std::vector<Text> names;
    EXPECT_EQ(key.GetMemberNames(names), 1);
    EXPECT_EQ(names, std::vector<Text>{"?"});
    EXPECT_EQ(key.ToJson(), R"({"?":0})");
}

TEST(JsonConformanceTest, LoadUtf8AgreesWithLoadOfTheConvertedText)
{
    auto files = Cases("");
    ASSERT_FALSE(files.empty());
    std::vector<std::string> texts;
    for (const auto& file : files) {
        texts.push_back(ReadFile(file));
    }
    texts.push_back("\xEF\xBB\xBF{\"\xE4\xB8\xAD\":[\"\xF0\x9F\x98\x80\", \"\xC3\"]}");
    texts.push_back(" \xEF\xBB\xBF{}");
    // Private-use names whose GB18030 codes moved between editions stay apart.
    texts.push_back("{\"\xEE\x9E\x8D\":1,\"\xEE\x9E\x8E\":2,\"\xEE\xA0\x96\":3,\"\xEE\xA1\x95\":4}");
    texts.push_back("");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i < files.size() ? files[i].filename().string() : "extra " + std::to_string(i));
        JsonDocument direct, converted;
        EXPECT_EQ(direct.LoadUtf8(texts[i]), converted.Load(text::Utf8ToGbk(texts[i])));
        EXPECT_EQ(direct.ToJson(), converted.ToJson());
    }
}

// A 64 MB answer of the search's shape, through the fast parser and through the fallback.
TEST(JsonConformanceTest, SixtyFourMegabyteAnswer)
{
    const Text title = "\xD6\xD0\xCE\xC4 resource title with some length to it, number ";
    for (const bool fallback : {false, true}) {
        SCOPED_TRACE(fallback ? "fallback parser" : "fast parser");
        std::string json = R"({"result":{"list":[)";
        int count = 0;
        while (json.size() < 64u << 20) {
            if (count > 0) {
                json += ',';
            }
            json += R"({"title":")" + title + std::to_string(count) + R"(","id":)" + std::to_string(count) +
                    R"(,"tags":[{"title":"t"},{"title":"u"}],"url":"http://example.com/r/)" + std::to_string(count) +
                    R"("})";
            ++count;
        }
        // A lone surrogate escape is refused by simdjson and read by our own parser.
        json += fallback ? "],\"z\":\"\\ud800\"}}" : "]}}";
        JsonDocument document;
        ASSERT_TRUE(document.Load(json));
        ASSERT_EQ(document.GetArraySize("result.list"), count);
        const std::string last = "result.list[" + std::to_string(count - 1) + "]";
        EXPECT_EQ(document.GetText(last + ".title"), title + std::to_string(count - 1));
        EXPECT_EQ(document.GetNumber(last + ".id"), count - 1);
        EXPECT_EQ(document.ToJson().size(), json.size() - (fallback ? 5 : 0)); // the escape comes back as "?"
    }
}

} // namespace
