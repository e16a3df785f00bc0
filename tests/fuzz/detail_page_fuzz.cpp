#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "search/answers.h"
#include "search/page_charset.h"
#include "text/text.h"

// Input: a byte that picks the Content-Type header, then a detail page's bytes, read as the detail
// load reads them (in the charset declared, to GBK, then the links, the picture address and the
// update time).
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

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
    static constexpr std::string_view kContentTypes[] = {"", "text/html; charset=gbk", "text/html; charset=big5",
                                                         "text/html; charset=utf-16be", "text/html;charset=UTF-16"};
    if (size == 0) {
        return 0;
    }
    const std::string_view contentType = kContentTypes[data[0] % std::size(kContentTypes)];
    const text::Bytes body(data + 1, data + size);
    const text::Text page = search::PageBodyToText(body, contentType);
    FuzzCheck(page.find('\0') == std::string_view::npos, "a NUL byte reads as U+FFFD");
    const search::DetailContent content = search::ReadDetailPage(page);
    FuzzCheck(content.links.size() <= LinkStarts(page), "more rows than link elements");
    // Only work that grows faster than the page reaches a limit on a page this small.
    FuzzCheck(page.size() > 65536 || !content.partial, "a small page is read wholly");
    for (const search::Row& row : content.links) {
        FuzzCheck(row.size() == 2, "a row has a link and a password");
        FuzzCheck(!row[0].empty(), "a row's link is never empty");
        for (const char c : row[0]) {
            FuzzCheck(static_cast<unsigned char>(c) >= 0x20, "a row's link is one line without controls");
        }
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
