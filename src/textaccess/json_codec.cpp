#include "json_codec.h"

#include <array>
#include <cstdint>

#include "json_value.h"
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

// The two-byte GB18030 codes and their BMP characters, read once from iconv and never changed:
// a title converted through iconv costs more than finding it in the tree.
class TwoByteTable
{
public:
    TwoByteTable()
    {
        text::IconvHandle fromGb("UTF-16LE", "GB18030");
        text::IconvHandle toGb("GB18030", "UTF-16LE");
        if (!fromGb.Valid() || !toGb.Valid()) {
            return;
        }
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F) {
                    continue;
                }
                const char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                const char* src = in;
                std::size_t inLeft = 2;
                unsigned char out[4];
                char* dst = reinterpret_cast<char*>(out);
                std::size_t outLeft = sizeof out;
                if (fromGb.Convert(src, inLeft, dst, outLeft) != text::IconvHandle::Result::Done || outLeft != 2) {
                    fromGb.Reset();
                    continue;
                }
                const char16_t unit = static_cast<char16_t>(out[0] | (out[1] << 8));
                // Keep only codes that come back the same way, so the table agrees with iconv both ways.
                const char unitBytes[2] = {static_cast<char>(out[0]), static_cast<char>(out[1])};
                const char* back = unitBytes;
                std::size_t backLeft = 2;
                unsigned char gb[4];
                char* gbOut = reinterpret_cast<char*>(gb);
                std::size_t gbLeft = sizeof gb;
                if (toGb.Convert(back, backLeft, gbOut, gbLeft) == text::IconvHandle::Result::Done && gbLeft == 2
                    && gb[0] == lead && gb[1] == trail && unit >= 0x80) {
                    fromGb_[(lead - 0x81) * kTrails + (trail - 0x40)] = unit;
                    toGb_[unit] = static_cast<std::uint16_t>(lead << 8 | trail);
                } else {
                    toGb.Reset();
                }
            }
        }
    }

    // The character of a two-byte code, 0 when the table does not hold it.
    char16_t Unit(char lead, char trail) const
    {
        const auto l = static_cast<unsigned char>(lead);
        const auto t = static_cast<unsigned char>(trail);
        if (l < 0x81 || l == 0xFF || t < 0x40 || t == 0xFF) {
            return 0;
        }
        return fromGb_[(l - 0x81) * kTrails + (t - 0x40)];
    }

    // The two-byte code of a BMP character, 0 when it has none in the table.
    std::uint16_t Code(char32_t unit) const { return unit < 0x10000 ? toGb_[unit] : 0; }

private:
    static constexpr unsigned kTrails = 0xFF - 0x40;
    std::array<char16_t, 0x7E * kTrails> fromGb_{};
    std::array<std::uint16_t, 0x10000> toGb_{};
};

const TwoByteTable& Table()
{
    static const TwoByteTable table;
    return table;
}

void AppendUtf8(std::string& out, char16_t unit)
{
    if (unit < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
        out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
    }
}

} // namespace

std::string Codec::ToUtf8(std::string_view gbk)
{
    std::string out;
    // Room for the parser's padding (the text is parsed next, mostly).
    out.reserve(gbk.size() + gbk.size() / 2 + kParsePadding);
    if (AllAscii(gbk)) {
        out.append(gbk);
        return out;
    }
    if (!toUtf8_) {
        toUtf8_ = std::make_unique<text::IconvHandle>("UTF-8", "GB18030");
    }
    if (!toUtf8_->Valid()) {
        out.append(text::GbkToUtf8(gbk));
        return out;
    }
    const TwoByteTable& table = Table();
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
        std::size_t k = runStart;
        for (char16_t unit; k + 1 < i && (unit = table.Unit(gbk[k], gbk[k + 1])) != 0; k += 2) {
            AppendUtf8(out, unit);
        }
        // The rest of the run (four-byte codes, invalid bytes) goes through iconv.
        if (i > k) {
            ConvertRun(*toUtf8_, gbk.substr(k, i - k), out, [](std::string_view rest, std::string& o) {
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
    const TwoByteTable& table = Table();
    text::Text out;
    out.reserve(wtf8.size());
    std::size_t i = 0;
    while (i < wtf8.size()) {
        const std::size_t start = i;
        while (i < wtf8.size() && IsAscii(wtf8[i])) {
            ++i;
        }
        out.append(wtf8.substr(start, i - start));
        std::size_t k = i;
        while (i < wtf8.size() && !IsAscii(wtf8[i])) {
            ++i;
        }
        while (k < i) {
            const auto b0 = static_cast<unsigned char>(wtf8[k]);
            char32_t unit = 0;
            std::size_t length = 0;
            if (b0 >= 0xC2 && b0 <= 0xDF && k + 1 < i) {
                unit = ((b0 & 0x1Fu) << 6) | (wtf8[k + 1] & 0x3Fu);
                length = 2;
            } else if (b0 >= 0xE0 && b0 <= 0xEF && k + 2 < i) {
                unit = ((b0 & 0x0Fu) << 12) | ((wtf8[k + 1] & 0x3Fu) << 6) | (wtf8[k + 2] & 0x3Fu);
                length = 3;
            }
            const std::uint16_t code = length > 0 ? table.Code(unit) : 0;
            if (code == 0) {
                break;
            }
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
            k += length;
        }
        // The rest of the run (four-byte codes, lone surrogates) goes through iconv.
        if (i > k) {
            ConvertRun(*toText_, wtf8.substr(k, i - k), out, [](std::string_view rest, std::string& o) {
                o.push_back('?');
                return Utf8SequenceLength(static_cast<unsigned char>(rest[0]));
            });
        }
    }
    return out;
}

} // namespace textaccess::json
