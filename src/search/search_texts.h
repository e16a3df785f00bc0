#pragma once

#include <string_view>

// The fixed GBK texts of the search, the hot keywords, the detail page and the counter.
namespace search {

// 请输入搜索内容 / 提示
inline constexpr std::string_view kEmptyKeywordMessage = "\xC7\xEB\xCA\xE4\xC8\xEB\xCB\xD1\xCB\xF7\xC4\xDA\xC8\xDD";
inline constexpr std::string_view kEmptyKeywordCaption = "\xCC\xE1\xCA\xBE";

// Notices shown inside a list instead of rows.
// 搜索失败：无法连接服务器
inline constexpr std::string_view kSearchUnreachableNotice =
    "\xCB\xD1\xCB\xF7\xCA\xA7\xB0\xDC\xA3\xBA\xCE\xDE\xB7\xA8\xC1\xAC\xBD\xD3\xB7\xFE\xCE\xF1\xC6\xF7";
// 搜索失败：服务器返回错误
inline constexpr std::string_view kSearchBadAnswerNotice =
    "\xCB\xD1\xCB\xF7\xCA\xA7\xB0\xDC\xA3\xBA\xB7\xFE\xCE\xF1\xC6\xF7\xB7\xB5\xBB\xD8\xB4\xED\xCE\xF3";
// 搜索结果过大: the answer's document would pass kAnswerBudget.
inline constexpr std::string_view kSearchTooLargeNotice = "\xCB\xD1\xCB\xF7\xBD\xE1\xB9\xFB\xB9\xFD\xB4\xF3";
// 热搜列表过大: the same for the home configuration.
inline constexpr std::string_view kHotKeywordsTooLargeNotice = "\xC8\xC8\xCB\xD1\xC1\xD0\xB1\xED\xB9\xFD\xB4\xF3";
// 没有找到相关资源
inline constexpr std::string_view kNoHitsNotice = "\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xCF\xE0\xB9\xD8\xD7\xCA\xD4\xB4";
// 加载失败：无法打开资源页面
inline constexpr std::string_view kPageUnreachableNotice =
    "\xBC\xD3\xD4\xD8\xCA\xA7\xB0\xDC\xA3\xBA\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xD7\xCA\xD4\xB4\xD2\xB3\xC3\xE6";

// 页面中没有找到链接
inline constexpr std::string_view kNoLinksNotice =
    "\xD2\xB3\xC3\xE6\xD6\xD0\xC3\xBB\xD3\xD0\xD5\xD2\xB5\xBD\xC1\xB4\xBD\xD3";
// 页面只读取了一部分，可能还有链接未列出
inline constexpr std::string_view kPartialPageNotice =
    "\xD2\xB3\xC3\xE6\xD6\xBB\xB6\xC1\xC8\xA1\xC1\xCB\xD2\xBB\xB2\xBF\xB7\xD6\xA3\xAC"
    "\xBF\xC9\xC4\xDC\xBB\xB9\xD3\xD0\xC1\xB4\xBD\xD3\xCE\xB4\xC1\xD0\xB3\xF6";

// One link element, as a browser reads its start tag: "<a", attributes in any order with values
// in either quote, unquoted or none, where the first href has a quoted value (group 1 double,
// group 2 single); a ">" inside a quoted value is part of it; blanks are HTML's five. Group 3 is
// the content up to "</a>"; an element never holds another "<a" or "</a". The lookaheads after
// each name and unquoted value keep them whole, no attribute before the first href may be an
// href, and outside quotes a start tag never runs past a "<" (an unquoted value holding one
// fails the element), so every start is read one way only and no start tag reads into the
// next: the work grows with the page, not with its square.
inline constexpr std::string_view kLinkPattern =
    R"re(<a(?=[ \t\n\r\f]))re"
    R"re((?:[ \t\n\r\f]*(?!href[ \t\n\r\f]*=)[^ \t\n\r\f"'<>\/=]+(?=[ \t\n\r\f"'<>\/=]))re"
    R"re((?:[ \t\n\r\f]*=[ \t\n\r\f]*(?:"[^"]*"|'[^']*'|[^ \t\n\r\f"'<>][^ \t\n\r\f<>]*(?=[ \t\n\r\f>])))?)*)re"
    R"re([ \t\n\r\f]*href[ \t\n\r\f]*=[ \t\n\r\f]*(?:"([^"]*)"|'([^']*)'))re"
    R"re((?:[ \t\n\r\f]*[^ \t\n\r\f"'<>\/=]+(?=[ \t\n\r\f"'<>\/=]))re"
    R"re((?:[ \t\n\r\f]*=[ \t\n\r\f]*(?:"[^"]*"|'[^']*'|[^ \t\n\r\f"'<>][^ \t\n\r\f<>]*(?=[ \t\n\r\f>])))?)*)re"
    R"re([ \t\n\r\f]*\/?>([^<]*(?:<(?!\/?a[ \t\n\r\f\/>])[^<]*)*)<\/a[ \t\n\r\f]*>)re";
inline constexpr std::string_view kPictureStartMarker = "<img src=\"";
inline constexpr std::string_view kPictureEndMarker = "\" alt=\"";
// <li><span>更新：</span>
inline constexpr std::string_view kUpdateStartMarker = "<li><span>\xB8\xFC\xD0\xC2\xA3\xBA</span>";
inline constexpr std::string_view kUpdateEndMarker = "</li>";
// 更新时间：
inline constexpr std::string_view kUpdatePrefix = "\xB8\xFC\xD0\xC2\xCA\xB1\xBC\xE4\xA3\xBA";

// ;累计访问： and 累计访问：
inline constexpr std::string_view kTotalVisitsMarker = ";\xC0\xDB\xBC\xC6\xB7\xC3\xCE\xCA\xA3\xBA";
inline constexpr std::string_view kTotalVisitsPrefix = "\xC0\xDB\xBC\xC6\xB7\xC3\xCE\xCA\xA3\xBA";
// 今天访问：
inline constexpr std::string_view kTodayVisitsMarker = "\xBD\xF1\xCC\xEC\xB7\xC3\xCE\xCA\xA3\xBA";
inline constexpr std::string_view kTodayVisitsPrefix = kTodayVisitsMarker;
inline constexpr std::string_view kCountEndMarker = "&#";

// 正在搜索… and 正在加载…: shown inside the results and links lists while their work runs.
inline constexpr std::string_view kSearchingNotice = "\xD5\xFD\xD4\xDA\xCB\xD1\xCB\xF7\xA1\xAD";
inline constexpr std::string_view kLoadingNotice = "\xD5\xFD\xD4\xDA\xBC\xD3\xD4\xD8\xA1\xAD";
// 只列出了前 N 条结果 / 条连接: the last row of a list that holds only the first rows of an answer.
inline constexpr std::string_view kListedFirstPrefix = "\xD6\xBB\xC1\xD0\xB3\xF6\xC1\xCB\xC7\xB0 ";
inline constexpr std::string_view kHitsSuffix = " \xCC\xF5\xBD\xE1\xB9\xFB";
inline constexpr std::string_view kLinksSuffix = " \xCC\xF5\xC1\xAC\xBD\xD3";

// Between a link and its password when both are copied: " 提取码: "
inline constexpr std::string_view kPasswordLabel = " \xCC\xE1\xC8\xA1\xC2\xEB: ";

} // namespace search
