#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "search/controls.h"

// The link elements of a detail page as rows of link and password. All texts are GBK.
namespace search {

struct PageLinks
{
    std::vector<Row> rows; // link, password
    // The search stopped at a limit somewhere: an element there may be missing.
    bool partial = false;
    // More elements than `maxRows`: the rows stop there.
    bool cut = false;
};

// One row per `<a ... href="..." ...>...</a>` element (kLinkPattern), in page order, at most
// `maxRows`: the address with its character references decoded, the password the element's
// visible text. A search that stops at a limit resumes after the stretch it was in, a few times.
// `cancelled`, asked before each stretch, stops the reading: the rows found so far are returned.
PageLinks ReadPageLinks(std::string_view pageText, std::size_t maxRows, const std::function<bool()>& cancelled = {});

// HTML character references decoded: the common named ones and every numeric one.
Text DecodeCharacterReferences(std::string_view gbk);

// What a browser shows of an element's content: tags removed, references decoded, runs of
// blanks (no-break spaces too) folded to one space, trimmed.
Text VisibleText(std::string_view innerHtml);

} // namespace search
