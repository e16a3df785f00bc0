#include "cookie_utils.h"

#include <unordered_set>

#include "text_between.h"

namespace web {
namespace {

constexpr std::string_view kSetCookie = "Set-Cookie";
constexpr std::string_view kDeletedSuffix = "=deleted";

bool EndsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Joins the pieces with `separator` between them.
Text Join(const std::vector<std::string_view>& pieces, std::string_view separator)
{
    Text result;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            result.append(separator);
        }
        result.append(pieces[i]);
    }
    return result;
}

} // namespace

Text NormalizeSetCookieCase(std::string_view headerText)
{
    return text::Replace(headerText, kSetCookie, kSetCookie, true);
}

Text CollectSetCookies(std::string_view headerText)
{
    std::vector<Text> items;
    for (const Text& piece : text::Split(headerText, "\r\n")) {
        if (!text::Contains(piece, kSetCookie)) {
            continue;
        }
        if (text::Contains(piece, ";")) {
            items.push_back(text::Trim(TextBetween(piece, "Set-Cookie:", ";")));
        } else {
            items.push_back(text::Trim(text::Replace(piece, "Set-Cookie:", "", true)));
        }
    }
    return Join({items.begin(), items.end()}, "; ");
}

Text CollectSetCookiesOfHops(const std::vector<Text>& headerTexts)
{
    std::vector<std::vector<Text>> perText;
    for (const Text& headers : headerTexts) {
        perText.push_back(text::Split(CollectSetCookies(headers), "; "));
    }
    std::unordered_set<Text> later;
    std::vector<std::vector<Text>> kept(perText.size());
    for (std::size_t i = perText.size(); i-- > 0;) {
        for (const Text& item : perText[i]) {
            if (!later.contains(CookieName(item))) {
                kept[i].push_back(item);
            }
        }
        for (const Text& item : perText[i]) {
            later.insert(CookieName(item));
        }
    }
    std::vector<std::string_view> items;
    for (const auto& block : kept) {
        items.insert(items.end(), block.begin(), block.end());
    }
    return Join(items, "; ");
}

Text MergeCookies(Text& cookies, Text& freshCookies)
{
    cookies = text::RemoveSpaces(cookies);
    freshCookies = text::RemoveSpaces(freshCookies);

    std::vector<Text> merged = text::Split(freshCookies, ";");
    // Names of the merged list as it grows, so of several old items with one name only the first counts.
    std::unordered_set<Text> names;
    for (const Text& item : merged) {
        names.insert(CookieName(item));
    }
    for (Text& old : text::Split(cookies, ";")) {
        if (names.insert(CookieName(old)).second) {
            merged.push_back(std::move(old));
        }
    }

    std::vector<std::string_view> kept;
    for (const Text& item : merged) {
        if (!EndsWith(item, kDeletedSuffix)) {
            kept.push_back(item);
        }
    }
    cookies = RemoveDuplicateItems(Join(kept, "; "), "; ");
    return cookies;
}

Text CookieName(std::string_view item)
{
    const int eq = text::Find(item, "=");
    return text::Trim(eq < 0 ? item : item.substr(0, static_cast<std::size_t>(eq - 1)));
}

bool HasCookieNamed(const std::vector<Text>& items, std::string_view name)
{
    for (const Text& item : items) {
        if (CookieName(item) == name) {
            return true;
        }
    }
    return false;
}

Text RemoveDuplicateItems(std::string_view text, std::string_view separator)
{
    const std::vector<Text> pieces = text::Split(text, separator);
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> kept;
    for (const Text& piece : pieces) {
        if (seen.insert(piece).second) {
            kept.push_back(piece);
        }
    }
    return Join(kept, separator);
}

int IndexOfText(const std::vector<Text>& list, std::string_view text)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) {
            return static_cast<int>(i + 1);
        }
    }
    return -1;
}

} // namespace web
