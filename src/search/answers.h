#pragma once

#include <string_view>
#include <vector>

#include "search/controls.h"

// Reading the service's answers and pages into what the window shows. All texts are GBK.
namespace search {

struct SearchOutcome
{
    std::vector<Row> rows; // type, name, jump address
    Text notice;           // shown inside the results list; after the rows when they were cut
};

// Hits taken from one answer at most, for the same reason as kMaxLinkRows below. Far above any
// real answer: 20,000 rows still reach the list in a few tens of milliseconds.
inline constexpr int kMaxHitRows = 20000;

// `status` is the HTTP status of the answer, 0 when no answer came. The first kMaxHitRows hits only.
SearchOutcome ReadSearchAnswer(const Bytes& body, int status);
// The same; the body is freed as soon as it has been read, before the rows are built.
SearchOutcome ReadSearchAnswer(Bytes&& body, int status);

struct HomeConfig
{
    Text announcement;
    std::vector<Row> rows; // each group's keywords, then a divider row
};

HomeConfig ReadHomeConfig(const Bytes& body);

struct DetailContent
{
    std::vector<Row> links; // link, password
    Text pictureAddress;
    Text updateTime;
    bool linksCut = false; // the page held more than kMaxLinkRows links
};

// Links taken from one page at most: a real page has a handful, and a broken or hostile one
// with a million would freeze the window while they are added to its list.
inline constexpr int kMaxLinkRows = 20000;

// `pageText` is the page already converted to GBK. The first kMaxLinkRows links only.
DetailContent ReadDetailPage(const Text& pageText);

struct VisitCaptions
{
    Text total;
    Text today;
};

// `pageText` is the counter page as received (GBK, no conversion).
VisitCaptions ReadCounterPage(const Text& pageText);

// The last row of a list cut to its first `rows` rows: "只列出了前 <rows>" and `what`.
Text ListCutNotice(int rows, std::string_view what);

// The bytes up to the first NUL, converted from UTF-8 to GBK.
Text Utf8BodyToText(const Bytes& body);

} // namespace search
