#pragma once

#include <array>
#include <string>
#include <vector>

// Answers of the search service, written as the service writes them, for tests to serve.
namespace support {

// A search-list answer: one hit per entry of {type, title, jump address}, texts put in as they are.
std::string SearchAnswer(const std::vector<std::array<std::string, 3>>& hits);

} // namespace support
