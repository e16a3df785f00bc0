#include "answers.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "search/page_links.h"
#include "search/search_texts.h"
#include "textaccess/json_document.h"
#include "web/text_between.h"

namespace search {

namespace {

Text Indexed(std::string_view head, long long index, std::string_view tail = {})
{
    Text path(head);
    path += '[';
    path += text::NumberToText(index);
    path += ']';
    path += tail;
    return path;
}

// The body's text without a copy: what stands before its first NUL byte.
std::string_view TextViewUpToNul(const Bytes& body)
{
    const std::string_view all(reinterpret_cast<const char*>(body.data()), body.size());
    return all.substr(0, all.find('\0'));
}

// `owned`, when given, is the body itself, freed once the document has read it.
SearchOutcome ReadAnswer(const Bytes& body, int status, Bytes* owned, const ReadCancelled& cancelled)
{
    using Result = textaccess::JsonDocument::LoadResult;
    SearchOutcome outcome;
    if (status == 0) {
        outcome.notice = kSearchUnreachableNotice;
        return outcome;
    }
    if (status < 200 || status > 299) {
        outcome.notice = kSearchBadAnswerNotice;
        return outcome;
    }
    // Stopped while the body was handed over: not even the copy the parse reads is made.
    if (cancelled && cancelled())
        return outcome;
    textaccess::JsonDocument document;
    std::function<void()> freeBody;
    if (owned != nullptr)
        freeBody = [owned] { Bytes().swap(*owned); };
    // The reads below, by name: the hits' other members need not be kept.
    static constexpr std::string_view kStepNames[] = {"result", "list", "tags"};
    static constexpr std::string_view kValueNames[] = {"length", "title", "link"};
    switch (document.LoadUtf8(TextViewUpToNul(body), {kAnswerBudget, cancelled, kStepNames, kValueNames}, freeBody)) {
    case Result::Loaded:
        break;
    case Result::NotLoaded:
        outcome.notice = kSearchBadAnswerNotice;
        return outcome;
    case Result::TooLarge:
        outcome.notice = kSearchTooLargeNotice;
        return outcome;
    case Result::Cancelled:
        return outcome;
    }
    // Each hit's members are looked up on the hit itself, as "result.list[i].title" would reach them.
    const textaccess::JsonDocument::Place list = document.RootPlace().Member("result").Member("list");
    const int total = list.ArraySize();
    const int count = std::min(total, kMaxHitRows);
    outcome.rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const textaccess::JsonDocument::Place hit = list.Item(i);
        Row row;
        row.reserve(3);
        row.push_back(hit.Member("tags").Item(0).Member("title").ReadText());
        row.push_back(hit.Member("title").ReadText());
        row.push_back(hit.Member("link").ReadText());
        outcome.rows.push_back(std::move(row));
    }
    if (outcome.rows.empty())
        outcome.notice = kNoHitsNotice;
    else if (total > count)
        outcome.notice = ListCutNotice(count, kHitsSuffix);
    return outcome;
}

} // namespace

Text ListCutNotice(int rows, std::string_view what)
{
    return Text(kListedFirstPrefix) + std::to_string(rows) + Text(what);
}

SearchOutcome ReadSearchAnswer(const Bytes& body, int status, const ReadCancelled& cancelled)
{
    return ReadAnswer(body, status, nullptr, cancelled);
}

SearchOutcome ReadSearchAnswer(Bytes&& body, int status, const ReadCancelled& cancelled)
{
    return ReadAnswer(body, status, &body, cancelled);
}

HomeConfig ReadHomeConfig(const Bytes& body, const ReadCancelled& cancelled)
{
    using Result = textaccess::JsonDocument::LoadResult;
    HomeConfig config;
    textaccess::JsonDocument document;
    const Result result = document.LoadUtf8(TextViewUpToNul(body), {kAnswerBudget, cancelled});
    if (result == Result::TooLarge)
        config.notice = kHotKeywordsTooLargeNotice;
    if (result == Result::TooLarge || result == Result::Cancelled)
        return config;
    config.announcement = document.GetText("result.topInfo");
    const int groups = document.GetArraySize("result.hotKeyword");
    for (int i = 0; i < groups; ++i) {
        const Text keywords = Indexed("result.hotKeyword", i, ".keywords");
        const int count = document.GetArraySize(keywords);
        for (int j = 0; j < count; ++j)
            config.rows.push_back({document.GetText(Indexed(keywords, j))});
        config.rows.push_back({Text(kDividerRow)});
    }
    return config;
}

DetailContent ReadDetailPage(const Text& pageText, const ReadCancelled& cancelled)
{
    DetailContent content;
    PageLinks links = ReadPageLinks(pageText, kMaxLinkRows, cancelled);
    content.links = std::move(links.rows);
    content.partial = links.partial;
    content.linksCut = links.cut;
    // A superseded load is dropped whole: no scan of a large page for what nobody will see.
    if (cancelled && cancelled())
        return content;
    content.pictureAddress = web::TextBetween(pageText, kPictureStartMarker, kPictureEndMarker);
    content.updateTime = web::TextBetween(pageText, kUpdateStartMarker, kUpdateEndMarker);
    return content;
}

VisitCaptions ReadCounterPage(const Text& pageText)
{
    return {web::TextBetween(pageText, kTotalVisitsMarker, kCountEndMarker),
            web::TextBetween(pageText, kTodayVisitsMarker, kCountEndMarker)};
}

} // namespace search
