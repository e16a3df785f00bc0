#include "page_links.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "search/copy_texts.h"
#include "search/search_texts.h"
#include "text/codepage.h"
#include "textaccess/regex_matcher.h"

namespace search {

namespace {

// A search that stops at a limit is resumed at most this often, so a hostile page costs a few
// work budgets of the regular-expression object, not one per element.
constexpr int kMaxSearchStretches = 8;

// GB18030 bytes of U+00A0, what "&nbsp;" and a literal no-break space read as.
constexpr std::string_view kNoBreakSpace = "\x81\x30\x84\x32";

struct NamedReference
{
    std::string_view name;
    char32_t codePoint;
};

// The references pages use for text; the rest of HTML's list is rare on the pages we read.
constexpr std::array kNamedReferences = {
    NamedReference{"amp", U'&'},     NamedReference{"lt", U'<'},      NamedReference{"gt", U'>'},
    NamedReference{"quot", U'"'},    NamedReference{"apos", U'\''},   NamedReference{"nbsp", 0xA0},
    NamedReference{"ensp", 0x2002},  NamedReference{"emsp", 0x2003},  NamedReference{"thinsp", 0x2009},
    NamedReference{"copy", 0xA9},    NamedReference{"reg", 0xAE},     NamedReference{"trade", 0x2122},
    NamedReference{"middot", 0xB7},  NamedReference{"bull", 0x2022},  NamedReference{"hellip", 0x2026},
    NamedReference{"ndash", 0x2013}, NamedReference{"mdash", 0x2014}, NamedReference{"laquo", 0xAB},
    NamedReference{"raquo", 0xBB},   NamedReference{"lsquo", 0x2018}, NamedReference{"rsquo", 0x2019},
    NamedReference{"ldquo", 0x201C}, NamedReference{"rdquo", 0x201D}, NamedReference{"yen", 0xA5},
    NamedReference{"times", 0xD7},   NamedReference{"divide", 0xF7},  NamedReference{"deg", 0xB0},
};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Bytes of the character at `at`: one for ASCII, the pair or the four bytes otherwise.
std::size_t CharBytes(std::string_view gbk, std::size_t at)
{
    const std::size_t length = static_cast<unsigned char>(gbk[at]) < 0x80 ? 1 : text::CharLength(gbk, at);
    return std::clamp<std::size_t>(length, 1, gbk.size() - at);
}

void AppendCodePoint(Text& out, char32_t cp)
{
    // What HTML makes of a reference to no character: the replacement character.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return;
    }
    std::string utf8;
    text::AppendUtf8(utf8, cp);
    out += text::Utf8ToGbk(utf8);
}

// The reference starting at gbk[at] == '&': its length and code point, or 0 when it is none.
std::size_t ReadReference(std::string_view gbk, std::size_t at, char32_t& cp)
{
    std::size_t i = at + 1;
    if (i < gbk.size() && gbk[i] == '#') {
        ++i;
        const bool hex = i < gbk.size() && (gbk[i] == 'x' || gbk[i] == 'X');
        if (hex)
            ++i;
        const std::size_t digits = i;
        std::uint64_t value = 0;
        while (i < gbk.size() && (hex ? IsHexDigit(gbk[i]) : IsDigit(gbk[i]))) {
            const char c = gbk[i];
            const unsigned d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            // Past the last code point the value only needs to stay too large.
            value = std::min<std::uint64_t>(value * (hex ? 16 : 10) + d, 0x110000);
            ++i;
        }
        if (i == digits)
            return 0;
        // The semicolon may be missing, as browsers accept.
        if (i < gbk.size() && gbk[i] == ';')
            ++i;
        cp = static_cast<char32_t>(value);
        return i - at;
    }
    const std::size_t name = i;
    while (i < gbk.size() && i - name < 8 && IsAsciiLetter(gbk[i]))
        ++i;
    if (i >= gbk.size() || gbk[i] != ';')
        return 0;
    const std::string_view word = gbk.substr(name, i - name);
    for (const NamedReference& reference : kNamedReferences) {
        if (reference.name == word) {
            cp = reference.codePoint;
            return i + 1 - at;
        }
    }
    return 0;
}

// Where the tag starting at html[at] == '<' ends (after its '>'), quoted values kept whole; `at`
// itself when the '<' starts no tag and is text.
std::size_t SkipTag(std::string_view html, std::size_t at)
{
    const std::size_t next = at + 1;
    const char first = next < html.size() ? html[next] : ' ';
    if (!(IsAsciiLetter(first) || first == '/' || first == '!' || first == '?'))
        return at;
    char quote = 0;
    for (std::size_t i = next; i < html.size(); ++i) {
        const char c = html[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return html.size();
}

// Appends one space for a run of blanks, none at the start; the end is trimmed by the caller.
class FoldedText
{
public:
    void Blank() { pendingBlank_ = !out_.empty(); }
    void Append(std::string_view piece)
    {
        if (pendingBlank_)
            out_.push_back(' ');
        pendingBlank_ = false;
        out_ += piece;
    }
    Text Take() { return std::move(out_); }

private:
    Text out_;
    bool pendingBlank_ = false;
};

// The address as a browser takes it: references decoded, blanks at both ends dropped, and the
// C0 controls, raw or decoded (CR, LF and tab among them), left out, so it is one line.
Text DecodeAddress(std::string_view raw)
{
    std::size_t begin = 0;
    std::size_t end = raw.size();
    while (begin < end && IsBlank(raw[begin]))
        ++begin;
    while (end > begin && IsBlank(raw[end - 1]))
        --end;
    return CopiedLine(DecodeCharacterReferences(raw.substr(begin, end - begin)));
}

// Rows of one stretch's matches; false once `maxRows` are there.
bool TakeRows(const textaccess::RegexMatcher& matcher, std::size_t maxRows, PageLinks& links)
{
    const int count = matcher.MatchCount();
    links.rows.reserve(std::min(maxRows, links.rows.size() + static_cast<std::size_t>(count)));
    for (int i = 1; i <= count; ++i) {
        if (links.rows.size() >= maxRows) {
            links.cut = true;
            return false;
        }
        std::string_view raw = matcher.MatchView(i, 1);
        if (raw.empty())
            raw = matcher.MatchView(i, 2);
        Text link = DecodeAddress(raw);
        if (link.empty())
            continue;
        // Filled in place: a braced list would copy both texts.
        Row& row = links.rows.emplace_back();
        row.reserve(2);
        row.push_back(std::move(link));
        row.push_back(VisibleText(matcher.MatchView(i, 3)));
    }
    return true;
}

// The end of the last match in `stretch`, found again in order: each match is the first
// occurrence of its own text after the one before it, as the search is leftmost.
std::size_t EndOfLastMatch(const textaccess::RegexMatcher& matcher, std::string_view stretch)
{
    std::size_t end = 0;
    for (int i = 1; i <= matcher.MatchCount(); ++i) {
        const std::string_view whole = matcher.MatchView(i, 0);
        const std::size_t at = stretch.find(whole, end);
        if (at == std::string_view::npos)
            break;
        end = at + whole.size();
    }
    return end;
}

// Past the line holding the first element start at or after `from`: the stretch a search with
// no match before its limit gave up in.
std::size_t PastStuckLine(std::string_view page, std::size_t from)
{
    std::size_t start = page.find('<', from);
    if (start == std::string_view::npos)
        return page.size();
    const std::size_t lineEnd = page.find('\n', start);
    return lineEnd == std::string_view::npos ? page.size() : lineEnd + 1;
}

} // namespace

Text DecodeCharacterReferences(std::string_view gbk)
{
    Text out;
    out.reserve(gbk.size());
    std::size_t i = 0;
    while (i < gbk.size()) {
        const std::size_t amp = gbk.find('&', i);
        if (amp == std::string_view::npos) {
            out += gbk.substr(i);
            break;
        }
        out += gbk.substr(i, amp - i);
        char32_t cp = 0;
        const std::size_t length = ReadReference(gbk, amp, cp);
        if (length == 0) {
            out.push_back('&');
            i = amp + 1;
        } else {
            AppendCodePoint(out, cp);
            i = amp + length;
        }
    }
    return out;
}

Text VisibleText(std::string_view innerHtml)
{
    // Most link texts are plain: nothing to remove, decode or fold (0x81 may lead a no-break space).
    const bool plain = innerHtml.find_first_of("<&\x81 \t\n\r\f") == std::string_view::npos;
    if (plain)
        return Text(innerHtml);
    FoldedText folded;
    std::size_t i = 0;
    while (i < innerHtml.size()) {
        const char c = innerHtml[i];
        if (c == '<') {
            const std::size_t after = SkipTag(innerHtml, i);
            if (after != i) {
                i = after;
                continue;
            }
        } else if (c == '&') {
            char32_t cp = 0;
            const std::size_t length = ReadReference(innerHtml, i, cp);
            if (length != 0) {
                i += length;
                if (cp == 0xA0 || (cp < 0x80 && IsBlank(static_cast<char>(cp)))) {
                    folded.Blank();
                } else {
                    Text decoded;
                    AppendCodePoint(decoded, cp);
                    folded.Append(decoded);
                }
                continue;
            }
        } else if (IsBlank(c)) {
            folded.Blank();
            ++i;
            continue;
        } else if (innerHtml.substr(i, kNoBreakSpace.size()) == kNoBreakSpace) {
            folded.Blank();
            i += kNoBreakSpace.size();
            continue;
        }
        const std::size_t length = CharBytes(innerHtml, i);
        folded.Append(innerHtml.substr(i, length));
        i += length;
    }
    return folded.Take();
}

PageLinks ReadPageLinks(std::string_view pageText, std::size_t maxRows, const std::function<bool()>& cancelled)
{
    PageLinks links;
    std::size_t from = 0;
    for (int stretch = 0; stretch < kMaxSearchStretches && from < pageText.size(); ++stretch) {
        if (cancelled && cancelled())
            return links;
        const std::string_view rest = pageText.substr(from);
        textaccess::RegexMatcher matcher;
        // A page of millions of elements: no more matches are held than the rows it can give; the
        // next stretch goes on after them.
        matcher.SetMatchCap(maxRows + 1);
        // The page outlives the matcher, and the rows are copied out of it.
        matcher.SetSubjectLent(true);
        if (!matcher.Search(kLinkPattern, rest) || !TakeRows(matcher, maxRows, links) || !matcher.LimitReached())
            return links;
        // Stopped at a limit: go on after the last element found, where nothing is lost, or,
        // when the stretch found none, past the line it was stuck in.
        const std::size_t done = EndOfLastMatch(matcher, rest);
        if (done != 0) {
            from += done;
        } else {
            links.partial = true;
            from = PastStuckLine(pageText, from);
        }
    }
    if (from < pageText.size())
        links.partial = true;
    return links;
}

} // namespace search
