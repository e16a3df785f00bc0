#include "gb18030_tables.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "iconv_handle.h"
#include "unicode.h"

namespace text {
namespace {

// Converts a run of fixed-size input units, one character each, in as few iconv calls as
// possible, and hands every unit's result to `sink` (empty for a unit the converter refuses).
// `lengthOf` tells how many output bytes the character at the front of the output took.
template <typename LengthOf, typename Sink>
void ConvertEach(const char* to, const char* from, const std::string& input, std::size_t unit, LengthOf lengthOf,
                 Sink sink)
{
    IconvHandle cd(to, from);
    if (!cd.Valid()) {
        return;
    }
    std::string out(input.size() * 4 + 16, '\0');
    std::size_t index = 0;
    const std::size_t count = input.size() / unit;
    while (index < count) {
        const char* in = input.data() + index * unit;
        std::size_t inLeft = input.size() - index * unit;
        char* dst = out.data();
        std::size_t outLeft = out.size();
        const auto result = cd.Convert(in, inLeft, dst, outLeft);
        const std::size_t converted = (static_cast<std::size_t>(in - input.data()) / unit) - index;
        std::string_view produced(out.data(), out.size() - outLeft);
        for (std::size_t k = 0; k < converted; ++k) {
            const std::size_t len = std::min(lengthOf(produced), produced.size());
            sink(index + k, produced.substr(0, len));
            produced.remove_prefix(len);
        }
        index += converted;
        if (result != IconvHandle::Result::Done && index < count) {
            cd.Reset();
            sink(index, std::string_view());
            ++index;
        }
    }
}

std::size_t GbLength(std::string_view s)
{
    if (s.empty() || static_cast<unsigned char>(s[0]) < 0x80) {
        return 1;
    }
    return s.size() >= 2 && s[1] >= 0x30 && s[1] <= 0x39 ? 4 : 2;
}

std::size_t Utf32Length(std::string_view)
{
    return 4;
}

void AppendUtf32(std::string& s, char32_t cp)
{
    for (int k = 0; k < 4; ++k) {
        s.push_back(static_cast<char>((cp >> (8 * k)) & 0xFF));
    }
}

char32_t ReadUtf32(std::string_view s)
{
    if (s.size() != 4) {
        return 0;
    }
    char32_t cp = 0;
    for (int k = 3; k >= 0; --k) {
        cp = (cp << 8) | static_cast<unsigned char>(s[static_cast<std::size_t>(k)]);
    }
    return cp;
}

std::unique_ptr<Gb18030Tables> Build()
{
    auto tables = std::make_unique<Gb18030Tables>();

    std::string bmp;
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        AppendUtf32(bmp, IsSurrogate(cp) ? 0 : cp);
    }
    ConvertEach("GB18030", "UTF-32LE", bmp, 4, GbLength, [&](std::size_t cp, std::string_view gb) {
        if (cp < 0x80 || gb.empty() || gb.size() > 4 || IsSurrogate(static_cast<char32_t>(cp))) {
            return;
        }
        std::uint32_t packed = 0;
        for (char c : gb) {
            packed = (packed << 8) | static_cast<unsigned char>(c);
        }
        tables->fromBmp[cp] = packed;
    });

    std::string doubles;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            doubles.push_back(static_cast<char>(lead));
            doubles.push_back(static_cast<char>(trail));
        }
    }
    ConvertEach("UTF-32LE", "GB18030", doubles, 2, Utf32Length, [&](std::size_t index, std::string_view u) {
        const char32_t cp = ReadUtf32(u);
        tables->fromDouble[index / 191][index % 191] = cp;
        std::uint32_t utf8 = 0;
        if (cp >= 0x80 && cp < 0x800) {
            utf8 = (2u << 24) | ((0x80 | (cp & 0x3F)) << 8) | (0xC0 | (cp >> 6));
        } else if (cp >= 0x800 && cp < 0x10000) {
            utf8 = (3u << 24) | ((0x80 | (cp & 0x3F)) << 16) | ((0x80 | ((cp >> 6) & 0x3F)) << 8) | (0xE0 | (cp >> 12));
        }
        tables->doubleUtf8[index / 191][index % 191] = utf8;
        if (cp >= 0x10000) {
            tables->supplementaryDoubles.emplace_back(
                cp, static_cast<std::uint16_t>(((0x81 + index / 191) << 8) | (0x40 + index % 191)));
        }
    });
    std::sort(tables->supplementaryDoubles.begin(), tables->supplementaryDoubles.end());

    std::string fours;
    for (std::uint32_t linear = 0; linear < 39420; ++linear) {
        fours.push_back(static_cast<char>(0x81 + linear / 12600));
        fours.push_back(static_cast<char>(0x30 + linear / 1260 % 10));
        fours.push_back(static_cast<char>(0x81 + linear / 10 % 126));
        fours.push_back(static_cast<char>(0x30 + linear % 10));
    }
    ConvertEach("UTF-32LE", "GB18030", fours, 4, Utf32Length,
                [&](std::size_t index, std::string_view u) { tables->fromFour[index] = ReadUtf32(u); });
    return tables;
}

} // namespace

const Gb18030Tables& GetGb18030Tables()
{
    static const std::unique_ptr<Gb18030Tables> tables = Build();
    return *tables;
}

} // namespace text
