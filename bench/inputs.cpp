#include "inputs.h"

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "search/search_texts.h"

namespace bench {
namespace {

const std::vector<std::string> kWords = {
    "\xE7\x94\xB5\xE5\xBD\xB1",
    "\xE9\xAB\x98\xE6\xB8\x85",
    "\xE5\xAE\x8C\xE6\x95\xB4\xE7\x89\x88",
    "\xE5\x90\x88\xE9\x9B\x86",
    "\xE7\xBA\xAA\xE5\xBD\x95\xE7\x89\x87",
    "\xE6\x95\x99\xE7\xA8\x8B",
    "\xE8\xBD\xAF\xE4\xBB\xB6",
    "\xE9\x9F\xB3\xE4\xB9\x90",
    "\xE5\xB0\x8F\xE8\xAF\xB4",
    "\xE5\x8A\xA8\xE7\x94\xBB",
    "\xE7\xAC\xAC\xE4\xB8\x80\xE5\xAD\xA3",
    "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE5\xB9\x95",
    "2024",
    "4K",
    "HD",
    "\xE7\xBB\x8F\xE5\x85\xB8",
};
const std::vector<std::string> kTypes = {
    "\xE7\x99\xBE\xE5\xBA\xA6\xE7\xBD\x91\xE7\x9B\x98",
    "\xE9\x98\xBF\xE9\x87\x8C\xE4\xBA\x91\xE7\x9B\x98",
    "\xE5\xA4\xB8\xE5\x85\x8B\xE7\xBD\x91\xE7\x9B\x98",
    "\xE7\xA3\x81\xE5\x8A\x9B",
};

std::string Title(std::mt19937& rng)
{
    std::string title;
    const int words = 3 + static_cast<int>(rng() % 6);
    for (int w = 0; w < words; ++w) {
        title += kWords[rng() % kWords.size()];
        if (rng() % 3 == 0) {
            title += ' ';
        }
    }
    return title;
}

std::string Hex(std::mt19937& rng, int n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += digits[rng() % 16];
    }
    return s;
}

} // namespace

std::string SearchAnswerUtf8(int hits)
{
    std::mt19937 rng(20261230);
    std::string out = "{\"code\":0,\"msg\":\"ok\",\"result\":{\"total\":" + std::to_string(hits) + ",\"list\":[";
    for (int i = 0; i < hits; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += "{\"id\":" + std::to_string(100000 + i) + ",\"title\":\"" + Title(rng) +
               "\",\"link\":\"http://127.0.0.1:18080/detail/" + Hex(rng, 16) + ".html\",\"tags\":[{\"title\":\"" +
               kTypes[rng() % kTypes.size()] + "\",\"color\":\"#" + Hex(rng, 6) + "\"}],\"size\":\"" +
               std::to_string(rng() % 4096) + "MB\",\"time\":\"2026-12-" + std::to_string(1 + rng() % 28) +
               " 12:00:00\",\"desc\":\"" + Title(rng) + Title(rng) + "\",\"hot\":" + std::to_string(rng() % 100000) +
               ",\"share\":\"" + Hex(rng, 40) + "\"}";
    }
    out += "]}}";
    return out;
}

std::string DetailPageUtf8(int links)
{
    std::mt19937 rng(7);
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Title(rng) +
                      "</title></head>\n<body>\n<div class=\"info\">\n<img src=\"http://127.0.0.1/p/" + Hex(rng, 8) +
                      ".jpg\" alt=\"cover\">\n<ul><li><span>\xE6\x9B\xB4\xE6\x96\xB0\xEF\xBC\x9A</span>"
                      "2026-12-01</li></ul>\n";
    for (int i = 0; i < links; ++i) {
        out += "<p class=\"row\"><a href=\"https://pan.example.com/s/" + Hex(rng, 22) +
               "\" target=\"_blank\" rel=\"nofollow\">" + Hex(rng, 4) + "</a> <span>" + Title(rng) + " " + Title(rng) +
               " " + Title(rng) + "</span></p>\n";
        // Filler markup between link lines, as real pages have.
        out += "<div class=\"desc\">" + Title(rng) + Title(rng) + Title(rng) + Title(rng) + "</div>\n";
        out += "<div class=\"meta\"><span>" + Hex(rng, 32) + "</span><em>" + Title(rng) + "</em></div>\n";
    }
    out += "</div>\n</body></html>\n";
    return out;
}

std::string SingleLinePageUtf8(std::size_t bytes)
{
    // A minified page: closed link elements first, then markup whose anchors are never closed.
    // Every start in that tail makes the greedy pattern scan to the end of the line and back,
    // which is what makes single-line pages the slow case.
    std::mt19937 rng(11);
    std::string out = "<html><body>";
    while (out.size() < bytes / 2) {
        out += "<a href=\"https://pan.example.com/s/" + Hex(rng, 22) + "\" target=\"_blank\">" + Hex(rng, 4) +
               "</a><span>" + Title(rng) + "</span>";
    }
    while (out.size() < bytes) {
        out += "<a href=\"/tag/" + Hex(rng, 8) + "\" class=\"t\">" + Title(rng) + "<br><i>" + Title(rng) + Title(rng) +
               "</i>";
    }
    out += "</body></html>";
    return out;
}

std::string WithCharacterBeyondPairs(std::string page)
{
    // U+1F4E6 (package), four bytes in GB18030, after the first line.
    page.insert(page.find('\n') + 1, "<p>\xF0\x9F\x93\xA6</p>\n");
    return page;
}

namespace {

const std::map<std::string, std::function<std::string()>>& Generators()
{
    static const std::map<std::string, std::function<std::string()>> generators = {
        {"search_answer.json", [] { return SearchAnswerUtf8(10000); }},
        {"search_answer_1000.json", [] { return SearchAnswerUtf8(1000); }},
        {"search_answer_100000.json", [] { return SearchAnswerUtf8(100000); }},
        {"detail_page.html", [] { return DetailPageUtf8(2000); }},
        {"detail_page_200.html", [] { return DetailPageUtf8(200); }},
        {"detail_page_20000.html", [] { return DetailPageUtf8(20000); }},
        {"detail_page_utf16.html", [] { return WithCharacterBeyondPairs(DetailPageUtf8(2000)); }},
        {"single_line_page.html", [] { return SingleLinePageUtf8(200 * 1024); }},
        {"single_line_page_utf16.html", [] { return WithCharacterBeyondPairs(SingleLinePageUtf8(200 * 1024)); }},
        // The pattern the program ships, for the peer to run the same one (ASCII, so as UTF-8 too).
        {"link_pattern.txt", [] { return std::string(search::kLinkPattern); }},
    };
    return generators;
}

} // namespace

const std::vector<std::string>& InputNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& entry : Generators())
            all.push_back(entry.first);
        return all;
    }();
    return names;
}

std::string Generate(const std::string& name)
{
    const auto it = Generators().find(name);
    return it == Generators().end() ? std::string() : it->second();
}

} // namespace bench
