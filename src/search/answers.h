#pragma once

#include <cstddef>
#include <functional>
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

// The most memory the document of one answer may take while it is read. An answer arrives capped
// at 64 MiB; this keeps its reading within a few times that, whatever its shape.
inline constexpr std::size_t kAnswerBudget = std::size_t{128} << 20;

// Asked now and then while an answer is read; true stops the reading (the outcome is empty).
using ReadCancelled = std::function<bool()>;

// `status` is the HTTP status of the answer, 0 when no answer came. The first kMaxHitRows hits only.
// An answer whose document would pass kAnswerBudget gives no rows and kSearchTooLargeNotice.
SearchOutcome ReadSearchAnswer(const Bytes& body, int status, const ReadCancelled& cancelled = {});
// The same; the body is freed as soon as it has been read, before the rows are built.
SearchOutcome ReadSearchAnswer(Bytes&& body, int status, const ReadCancelled& cancelled = {});

struct HomeConfig
{
    Text announcement;
    std::vector<Row> rows; // each group's keywords, then a divider row
    Text notice;           // shown inside the hot-keyword list; empty unless the answer was too large
};

// Bound by kAnswerBudget as the search is.
HomeConfig ReadHomeConfig(const Bytes& body, const ReadCancelled& cancelled = {});

struct DetailContent
{
    std::vector<Row> links; // link, password
    bool partial = false;   // the link search stopped at a limit: links may be missing
    Text pictureAddress;
    Text updateTime;
    bool linksCut = false; // the page held more than kMaxLinkRows links
};

// Links taken from one page at most: a real page has a handful, and a broken or hostile one
// with a million would freeze the window while they are added to its list.
inline constexpr int kMaxLinkRows = 20000;

// `pageText` is the page already converted to GBK. The first kMaxLinkRows links only. `cancelled`
// stops the link search between its stretches.
DetailContent ReadDetailPage(const Text& pageText, const ReadCancelled& cancelled = {});

struct VisitCaptions
{
    Text total;
    Text today;
};

// `pageText` is the counter page as received (GBK, no conversion).
VisitCaptions ReadCounterPage(const Text& pageText);

// The last row of a list cut to its first `rows` rows: "只列出了前 <rows>" and `what`.
Text ListCutNotice(int rows, std::string_view what);

} // namespace search
