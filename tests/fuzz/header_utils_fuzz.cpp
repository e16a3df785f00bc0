// Header lines, request header completion and TextBetween on arbitrary bytes.
// Input: a flags byte, a start-position byte, then NUL-separated texts a, b, c.
#include "fuzz_input.h"
#include "text/text.h"
#include "web/header_utils.h"
#include "web/text_between.h"

namespace {

constexpr std::string_view kQuoteWord = "#\xD2\xFD\xBA\xC5";

void CheckHeaderLine(std::string_view line)
{
    const text::Text name = web::HeaderName(line);
    const text::Text value = web::HeaderValue(line);
    if (text::Find(line, ":") < 0) {
        FuzzCheck(name.empty() && value.empty(), "a line without a colon has neither name nor value");
        return;
    }
    FuzzCheck(name.size() + value.size() < line.size(), "name and value are parts of the line");
    FuzzCheck(text::Find(name, ":") < 0, "the name holds no colon");
    FuzzCheck(text::Trim(name) == name && text::Trim(value) == value, "name and value are trimmed");
}

void CheckCompletion(std::string_view headers, std::string_view url, bool withUserAgent)
{
    text::Text completed(headers);
    web::CompleteRequestHeaders(completed, url, withUserAgent);
    FuzzCheck(completed.starts_with(headers), "the caller's lines stay in front");
    for (std::string_view name : {"Accept:", "Referer:", "Accept-Language:", "Content-Type:"}) {
        FuzzCheck(text::Contains(completed, name), "every default name is present afterwards");
    }
    FuzzCheck(!withUserAgent || text::Contains(completed, "User-Agent:"), "User-Agent present");
    text::Text again = completed;
    web::CompleteRequestHeaders(again, url, withUserAgent);
    FuzzCheck(again == completed, "completing twice changes nothing");
}

void CheckBetween(std::string_view s, std::string_view start, std::string_view end, int position, bool ignoreCase)
{
    const text::Text between = web::TextBetween(s, start, end, position, ignoreCase);
    FuzzCheck(between.size() <= s.size(), "the result is part of the text");
    if (!between.empty() && !ignoreCase) {
        const text::Text whole =
            text::Replace(start, kQuoteWord, "\"") + between + text::Replace(end, kQuoteWord, "\"");
        FuzzCheck(text::Contains(s, whole), "markers and result stand together in the text");
    }
    if (end.empty()) {
        FuzzCheck(between.empty(), "an empty end marker gives nothing");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const std::uint8_t flags = in.TakeByte();
    const int position = static_cast<std::int8_t>(in.TakeByte());
    const std::string_view a = in.TakeText();
    const std::string_view b = in.TakeText();
    const std::string_view c = in.TakeText();

    CheckHeaderLine(a);
    for (const text::Text& line : text::Split(a, "\r\n")) {
        CheckHeaderLine(line);
    }
    CheckCompletion(a, b, (flags & 1) != 0);
    CheckBetween(a, b, c, position, (flags & 2) != 0);
    CheckBetween(in.Rest(), b, c, 1, false);
    return 0;
}
