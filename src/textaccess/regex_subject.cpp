#include "regex_subject.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "text/codepage.h"
#include "text/text.h"
#include "text/unicode.h"

namespace textaccess {
namespace {

using text::IsHighSurrogate;
using text::IsLowSurrogate;
using text::kCheckpointEvery;

void SampleCheckpoints(const std::vector<std::uint32_t>& offsets, text::RawArray<std::uint32_t>& checkpoints)
{
    const std::size_t units = offsets.size() - 1;
    checkpoints.Allocate(units / kCheckpointEvery + 1);
    for (std::size_t k = 0; k < checkpoints.size(); ++k) {
        checkpoints[k] = offsets[k * kCheckpointEvery];
    }
}

// Walks the GBK text and its UTF-16 form side by side. False when they do not correspond
// character for character (the text held bytes that are not GB18030).
bool MapOffsets(std::string_view gbk, std::u16string_view utf16, std::vector<std::uint32_t>& offsets)
{
    offsets.assign(utf16.size() + 1, 0);
    std::size_t b = 0;
    std::size_t i = 0;
    while (i < utf16.size()) {
        if (b >= gbk.size()) {
            return false;
        }
        const auto byte = static_cast<unsigned char>(gbk[b]);
        if (byte < 0x80) {
            if (utf16[i] != byte) {
                return false;
            }
            offsets[i++] = static_cast<std::uint32_t>(b++);
            continue;
        }
        const std::size_t length = text::CharLength(gbk, b);
        const char16_t unit = utf16[i];
        if (unit < 0x80 || (unit == 0xFFFD && gbk.substr(b, length) != "\x84\x31\xA4\x37")) {
            return false;
        }
        offsets[i++] = static_cast<std::uint32_t>(b);
        if (IsHighSurrogate(unit)) {
            if (i >= utf16.size()) {
                return false;
            }
            offsets[i++] = static_cast<std::uint32_t>(b);
        }
        b += length;
    }
    offsets[utf16.size()] = static_cast<std::uint32_t>(b);
    return b == gbk.size();
}

} // namespace

std::size_t RegexMatcher::Subject::ByteOffset(std::size_t position) const
{
    if (bytes) {
        return position;
    }
    std::size_t u = position / kCheckpointEvery * kCheckpointEvery;
    std::size_t b = checkpoints[position / kCheckpointEvery];
    if (u < utf16.size() && u > 0 && IsLowSurrogate(utf16[u])) {
        --u;
    }
    while (u < position) {
        Advance(u, b);
    }
    return b;
}

std::size_t RegexMatcher::Subject::BoundaryAtOrAfter(std::size_t from) const
{
    if (bytes) {
        return pairs.StartsCharacter(gbk, from) ? from : from + 1;
    }
    const auto* after = std::upper_bound(checkpoints.begin(), checkpoints.end(), static_cast<std::uint32_t>(from));
    const auto k = static_cast<std::size_t>(after - checkpoints.begin()) - 1;
    std::size_t u = k * kCheckpointEvery;
    std::size_t b = checkpoints[k];
    if (u < utf16.size() && u > 0 && IsLowSurrogate(utf16[u])) {
        --u;
    }
    while (b < from && u < utf16.size()) {
        Advance(u, b);
    }
    return b;
}

std::size_t RegexMatcher::Subject::NextCharacter(std::size_t position) const
{
    if (bytes) {
        return position + (position < gbk.size() && static_cast<unsigned char>(gbk[position]) >= 0x80 ? 2 : 1);
    }
    if (position + 1 < utf16.size() && IsHighSurrogate(utf16[position]) && IsLowSurrogate(utf16[position + 1])) {
        return position + 2;
    }
    return position + 1;
}

void RegexMatcher::Subject::Advance(std::size_t& u, std::size_t& b) const
{
    const char16_t c = utf16[u];
    if (c < 0x80) {
        ++b;
        ++u;
    } else {
        b += text::CharLength(gbk, b);
        u += IsHighSurrogate(c) ? 2 : 1;
    }
}

std::shared_ptr<RegexMatcher::Subject> MakeUtf16Subject(std::string_view gbk, bool lent)
{
    auto subject = std::make_shared<RegexMatcher::Subject>();
    if (text::DecodeGb18030WithOffsets(gbk, *subject)) {
        subject->knownValid = true;
        subject->Take(gbk, lent);
        return subject;
    }
    const std::u16string utf16 = text::GbkToUtf16(gbk);
    subject->utf16.Allocate(utf16.size());
    std::copy(utf16.begin(), utf16.end(), subject->utf16.data());
    subject->hasSurrogates = std::any_of(utf16.begin(), utf16.end(), [](char16_t c) { return text::IsSurrogate(c); });
    Text converted = text::Utf16ToGbk(utf16);
    std::vector<std::uint32_t> offsets;
    if (!MapOffsets(converted, utf16, offsets)) {
        converted.clear();
        offsets.assign(utf16.size() + 1, 0);
        std::size_t i = 0;
        while (i < utf16.size()) {
            const std::size_t units = IsHighSurrogate(utf16[i]) && i + 1 < utf16.size() ? 2 : 1;
            const auto at = static_cast<std::uint32_t>(converted.size());
            converted += text::Utf16ToGbk(std::u16string_view(utf16).substr(i, units));
            for (std::size_t k = 0; k < units; ++k) {
                offsets[i++] = at;
            }
        }
        offsets[utf16.size()] = static_cast<std::uint32_t>(converted.size());
    }
    // The bytes that are not GB18030 came back converted: the subject is this text, not the caller's.
    subject->Keep(std::move(converted));
    SampleCheckpoints(offsets, subject->checkpoints);
    return subject;
}

} // namespace textaccess
