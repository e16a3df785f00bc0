#pragma once

#include <string>
#include <vector>

// Deterministic benchmark inputs (seeded), shaped like the service's real answers.
namespace bench {

// A search answer in UTF-8 JSON with `hits` hits (10,000 gives about 3.5 MB).
std::string SearchAnswerUtf8(int hits);
// A detail page in UTF-8 HTML with `links` link lines (2,000 gives about 1 MB).
std::string DetailPageUtf8(int links);
// A detail page whose link elements all stand on one line, about `bytes` long.
std::string SingleLinePageUtf8(std::size_t bytes);
// The same page with one character that no GBK pair holds, so its search runs in UTF-16.
std::string WithCharacterBeyondPairs(std::string page);

// Every input the benchmarks and their peers read, by file name; `Generate` gives its bytes
// (empty for an unknown name).
const std::vector<std::string>& InputNames();
std::string Generate(const std::string& name);

} // namespace bench
