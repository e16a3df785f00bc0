#pragma once

#include <string_view>
#include <vector>

#include "text/text.h"

namespace web {

using text::Text;

// Every "Set-Cookie" in any letter case becomes "Set-Cookie".
Text NormalizeSetCookieCase(std::string_view headerText);
// The name=value items of the Set-Cookie lines (attributes dropped), joined by "; ".
Text CollectSetCookies(std::string_view headerText);
// CollectSetCookies of several answers' header texts in the order they came (the redirection
// answers of one request, then its last); an item is left out when a later text sets its name.
Text CollectSetCookiesOfHops(const std::vector<Text>& headerTexts);
// Fresh items first, then the old items whose names the fresh ones lack; items ending in
// "=deleted" go. Both arguments come back without spaces; the result is also written to `cookies`.
Text MergeCookies(Text& cookies, Text& freshCookies);
// The bytes before the first "=", trimmed; the whole item, trimmed, without one.
Text CookieName(std::string_view item);
bool HasCookieNamed(const std::vector<Text>& items, std::string_view name);
// The pieces between separators, each kept only the first time it occurs, joined again.
Text RemoveDuplicateItems(std::string_view text, std::string_view separator);
// 1-based index of the first element equal to `text`, -1 when none is.
int IndexOfText(const std::vector<Text>& list, std::string_view text);

} // namespace web
