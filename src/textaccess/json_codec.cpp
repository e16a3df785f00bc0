#include "json_codec.h"

#include "text/codepage.h"

namespace textaccess::json {
namespace {

bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool AllAscii(std::string_view s)
{
    for (const char c : s) {
        if (!IsAscii(c)) {
            return false;
        }
    }
    return true;
}

std::size_t Utf8SequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Runs iconv over `run`, appending to `out`; `onInvalid` handles the sequence at the failing
// position and returns how many input bytes to skip (0 stops the run).
template <typename OnInvalid>
void ConvertRun(text::IconvHandle& cd, std::string_view run, std::string& out, OnInvalid onInvalid)
{
    const char* in = run.data();
    std::size_t inLeft = run.size();
    while (inLeft > 0) {
        const std::size_t oldSize = out.size();
        out.resize(oldSize + inLeft * 2 + 8);
        char* dst = out.data() + oldSize;
        std::size_t outLeft = out.size() - oldSize;
        const auto result = cd.Convert(in, inLeft, dst, outLeft);
        out.resize(out.size() - outLeft);
        if (result == text::IconvHandle::Result::Invalid || result == text::IconvHandle::Result::Incomplete) {
            const std::size_t skip = std::min(onInvalid(std::string_view(in, inLeft), out), inLeft);
            if (skip == 0 || result == text::IconvHandle::Result::Incomplete) {
                break;
            }
            in += skip;
            inLeft -= skip;
            cd.Reset();
        }
    }
}

} // namespace

std::string Codec::ToUtf8(std::string_view gbk)
{
    if (AllAscii(gbk)) {
        return std::string(gbk);
    }
    if (!toUtf8_) {
        toUtf8_ = std::make_unique<text::IconvHandle>("UTF-8", "GB18030");
    }
    if (!toUtf8_->Valid()) {
        return text::GbkToUtf8(gbk);
    }
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2);
    std::size_t i = 0;
    while (i < gbk.size()) {
        const std::size_t start = i;
        while (i < gbk.size() && IsAscii(gbk[i])) {
            ++i;
        }
        out.append(gbk.substr(start, i - start));
        // A run of multi-byte characters; their trail bytes may be ASCII, so step character by character.
        const std::size_t runStart = i;
        while (i < gbk.size() && !IsAscii(gbk[i])) {
            i += text::CharLength(gbk, i);
        }
        i = std::min(i, gbk.size());
        if (i > runStart) {
            ConvertRun(*toUtf8_, gbk.substr(runStart, i - runStart), out, [](std::string_view rest, std::string& o) {
                o += "\xEF\xBF\xBD";
                // The bad lead byte goes, and its trail byte unless that is ASCII (it stays a character).
                return rest.size() > 1 && !IsAscii(rest[1]) ? std::size_t{2} : std::size_t{1};
            });
        }
    }
    return out;
}

text::Text Codec::ToText(std::string_view wtf8)
{
    if (AllAscii(wtf8)) {
        return text::Text(wtf8);
    }
    if (!toText_) {
        toText_ = std::make_unique<text::IconvHandle>("GB18030", "UTF-8");
    }
    if (!toText_->Valid()) {
        return text::Utf8ToGbk(wtf8);
    }
    text::Text out;
    out.reserve(wtf8.size());
    std::size_t i = 0;
    while (i < wtf8.size()) {
        const std::size_t start = i;
        while (i < wtf8.size() && IsAscii(wtf8[i])) {
            ++i;
        }
        out.append(wtf8.substr(start, i - start));
        const std::size_t runStart = i;
        while (i < wtf8.size() && !IsAscii(wtf8[i])) {
            ++i;
        }
        if (i > runStart) {
            ConvertRun(*toText_, wtf8.substr(runStart, i - runStart), out, [](std::string_view rest, std::string& o) {
                o.push_back('?');
                return Utf8SequenceLength(static_cast<unsigned char>(rest[0]));
            });
        }
    }
    return out;
}

} // namespace textaccess::json
