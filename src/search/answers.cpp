#include "answers.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "search/search_texts.h"
#include "text/codepage.h"
#include "textaccess/json_document.h"
#include "textaccess/regex_matcher.h"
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
SearchOutcome ReadAnswer(const Bytes& body, int status, Bytes* owned)
{
    SearchOutcome outcome;
    if (status == 0) {
        outcome.notice = kSearchUnreachableNotice;
        return outcome;
    }
    textaccess::JsonDocument document;
    std::function<void()> freeBody;
    if (owned != nullptr)
        freeBody = [owned] { Bytes().swap(*owned); };
    if (status < 200 || status > 299 || !document.LoadUtf8(TextViewUpToNul(body), freeBody)) {
        outcome.notice = kSearchBadAnswerNotice;
        return outcome;
    }
    const int total = document.GetArraySize("result.list");
    const int count = std::min(total, kMaxHitRows);
    for (int i = 0; i < count; ++i) {
        const Text hit = Indexed("result.list", i);
        outcome.rows.push_back({document.GetText(hit + ".tags[0].title"), document.GetText(hit + ".title"),
                                document.GetText(hit + ".link")});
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

Text Utf8BodyToText(const Bytes& body)
{
    return text::Utf8ToGbk(text::TextUpToNul(body));
}

SearchOutcome ReadSearchAnswer(const Bytes& body, int status)
{
    return ReadAnswer(body, status, nullptr);
}

SearchOutcome ReadSearchAnswer(Bytes&& body, int status)
{
    return ReadAnswer(body, status, &body);
}

HomeConfig ReadHomeConfig(const Bytes& body)
{
    HomeConfig config;
    textaccess::JsonDocument document;
    document.LoadUtf8(TextViewUpToNul(body));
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

DetailContent ReadDetailPage(const Text& pageText)
{
    DetailContent content;
    textaccess::RegexMatcher matcher;
    if (matcher.Search(kLinkPattern, pageText)) {
        const int count = std::min(matcher.MatchCount(), kMaxLinkRows);
        content.linksCut = matcher.MatchCount() > count;
        for (int i = 1; i <= count; ++i)
            content.links.push_back({matcher.GetSubMatchText(i, 1), matcher.GetSubMatchText(i, 2)});
    }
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
