#pragma once

#include <string>

// Deterministic benchmark inputs (seeded), shaped like the service's real answers.
namespace bench {

// A search answer in UTF-8 JSON with `hits` hits (10,000 gives about 3.5 MB).
std::string SearchAnswerUtf8(int hits);
// A detail page in UTF-8 HTML with `links` link lines (2,000 gives about 1 MB).
std::string DetailPageUtf8(int links);
// A detail page whose link elements all stand on one line, about `bytes` long.
std::string SingleLinePageUtf8(std::size_t bytes);

} // namespace bench
