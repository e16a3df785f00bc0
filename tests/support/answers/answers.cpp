#include "support/answers/answers.h"

namespace support {

std::string SearchAnswer(const std::vector<std::array<std::string, 3>>& hits)
{
    std::string body = R"({"result":{"list":[)";
    for (std::size_t i = 0; i < hits.size(); ++i)
        body += std::string(i ? "," : "") + R"({"title":")" + hits[i][1] + R"(","link":")" + hits[i][2] +
                R"(","tags":[{"title":")" + hits[i][0] + R"("}]})";
    return body + "]}}";
}

} // namespace support
