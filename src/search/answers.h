#pragma once

#include <vector>

#include "search/controls.h"

// Reading the service's answers and pages into what the window shows. All texts are GBK.
namespace search {

struct SearchOutcome
{
    std::vector<Row> rows; // type, name, jump address
    Text notice;           // shown inside the results list; empty when there are rows
};

// `status` is the HTTP status of the answer, 0 when no answer came.
SearchOutcome ReadSearchAnswer(const Bytes& body, int status);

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
};

// `pageText` is the page already converted to GBK.
DetailContent ReadDetailPage(const Text& pageText);

struct VisitCaptions
{
    Text total;
    Text today;
};

// `pageText` is the counter page as received (GBK, no conversion).
VisitCaptions ReadCounterPage(const Text& pageText);

// The bytes up to the first NUL, converted from UTF-8 to GBK.
Text Utf8BodyToText(const Bytes& body);

} // namespace search
