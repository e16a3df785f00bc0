#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "search/answers.h"
#include "text/text.h"

// Input: a detail page's bytes, read as the detail load reads them (up to the first NUL, UTF-8
// to GBK, then the links, the picture address and the update time).
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Element starts in the text: no reading can give more rows than there are.
std::size_t LinkStarts(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        if (at + 1 < text.size() && (text[at + 1] | 0x20) == 'a') {
            ++count;
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const text::Bytes body(data, data + size);
    const text::Text page = search::Utf8BodyToText(body);
    const search::DetailContent content = search::ReadDetailPage(page);
    FuzzCheck(content.links.size() <= LinkStarts(page), "more rows than link elements");
    // Only work that grows faster than the page reaches a limit on a page this small.
    FuzzCheck(page.size() > 65536 || !content.partial, "a small page is read wholly");
    for (const search::Row& row : content.links) {
        FuzzCheck(row.size() == 2, "a row has a link and a password");
        FuzzCheck(!row[0].empty(), "a row's link is never empty");
        const std::string_view password = row[1];
        if (!password.empty()) {
            FuzzCheck(password.front() != ' ' && password.back() != ' ', "the password is trimmed");
        }
        for (std::size_t i = 0; i < password.size(); ++i) {
            FuzzCheck(password[i] != ' ' || i + 1 >= password.size() || password[i + 1] != ' ',
                      "blanks in the password are folded");
            FuzzCheck(password[i] == ' ' || !IsBlank(password[i]), "the password holds no tab or line break");
        }
    }
    FuzzCheck(content.pictureAddress.size() <= page.size() && content.updateTime.size() <= page.size(),
              "the markers' texts lie inside the page");
    return 0;
}
