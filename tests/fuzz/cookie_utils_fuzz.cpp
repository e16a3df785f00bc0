// Set-Cookie handling and cookie merging on arbitrary bytes, checked against plain
// reference versions of the merge and the duplicate removal.
// Input: NUL-separated texts: header text, old cookies, fresh cookies, separator.
#include <vector>

#include "fuzz_input.h"
#include "text/text.h"
#include "web/cookie_utils.h"

namespace {

// The merge step by step, with the linear name test on the growing list.
text::Text ReferenceMerge(const text::Text& cookies, const text::Text& fresh)
{
    std::vector<text::Text> merged = text::Split(text::RemoveSpaces(fresh), ";");
    for (const text::Text& old : text::Split(text::RemoveSpaces(cookies), ";")) {
        if (!web::HasCookieNamed(merged, web::CookieName(old))) {
            merged.push_back(old);
        }
    }
    text::Text joined;
    for (const text::Text& item : merged) {
        if (!(item.size() >= 8 && item.ends_with("=deleted"))) {
            joined += item + "; ";
        }
    }
    if (!joined.empty()) {
        joined.resize(joined.size() - 2);
    }
    return web::RemoveDuplicateItems(joined, "; ");
}

text::Text ReferenceRemoveDuplicates(std::string_view s, std::string_view separator)
{
    std::vector<text::Text> kept;
    text::Text result;
    for (const text::Text& piece : text::Split(s, separator)) {
        if (web::IndexOfText(kept, piece) < 0) {
            kept.push_back(piece);
            result += piece;
            result += separator;
        }
    }
    result.resize(result.size() - std::min(result.size(), separator.size()));
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::string_view headers = in.TakeText();
    const std::string_view oldCookies = in.TakeText();
    const std::string_view freshCookies = in.TakeText();
    const std::string_view separator = in.TakeText();

    const text::Text normalized = web::NormalizeSetCookieCase(headers);
    FuzzCheck(text::ToLower(normalized) == text::ToLower(headers), "only the letter case of the name changes");
    FuzzCheck(text::Replace(normalized, "Set-Cookie", "", true) == text::Replace(normalized, "Set-Cookie", ""),
              "no other spelling of the name is left");

    const text::Text collected = web::CollectSetCookies(normalized);
    if (!text::Contains(normalized, "Set-Cookie")) {
        FuzzCheck(collected.empty(), "no Set-Cookie, no cookies");
    }

    text::Text cookies(oldCookies);
    text::Text fresh(freshCookies);
    const text::Text merged = web::MergeCookies(cookies, fresh);
    FuzzCheck(merged == cookies, "the result is written into the cookie text");
    FuzzCheck(fresh == text::RemoveSpaces(freshCookies), "fresh cookies come back without spaces");
    FuzzCheck(merged == ReferenceMerge(text::Text(oldCookies), text::Text(freshCookies)), "merge as the reference");

    text::Text received = collected;
    text::Text jar(oldCookies);
    web::MergeCookies(jar, received);

    FuzzCheck(web::RemoveDuplicateItems(oldCookies, separator) == ReferenceRemoveDuplicates(oldCookies, separator),
              "duplicate removal as the reference");
    const std::vector<text::Text> items = text::Split(oldCookies, ";");
    const int index = web::IndexOfText(items, freshCookies);
    FuzzCheck(index == -1 || (index >= 1 && items[static_cast<std::size_t>(index - 1)] == freshCookies),
              "the index names an equal item");
    web::HasCookieNamed(items, separator);
    return 0;
}
