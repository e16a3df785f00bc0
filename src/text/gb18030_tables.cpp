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

// The private-use code points whose GB18030-2005 two-byte codes glibc reads as standard characters
// (the vertical forms U+FE10-FE19, U+9FB4-9FBB and six of CJK Extension B) and which it therefore
// refuses. Eighteen take the four-byte code GB18030-2022 gives them, the one GB18030-2005 gave the
// standard character their two-byte code now stands for. The six whose two-byte codes FE51, FE52,
// FE53, FE6C, FE76 and FE91 glibc reads as U+20087, U+20089, U+200CC, U+215D7, U+2298F and
// U+241FE keep those codes in both editions, so no code of either edition is free for them here:
// they take the first six unassigned four-byte codes after the BMP range, 8431A530-8431A535.
struct MovedPrivateUse
{
    char32_t cp;
    std::uint32_t code;
};
constexpr MovedPrivateUse kMovedPrivateUse[] = {
    {0xE78D, 0x84318236}, {0xE78E, 0x84318238}, {0xE78F, 0x84318237}, {0xE790, 0x84318239}, {0xE791, 0x84318330},
    {0xE792, 0x84318331}, {0xE793, 0x84318332}, {0xE794, 0x84318333}, {0xE795, 0x84318334}, {0xE796, 0x84318335},
    {0xE81E, 0x82359037}, {0xE826, 0x82359038}, {0xE82B, 0x82359039}, {0xE82C, 0x82359130}, {0xE832, 0x82359131},
    {0xE843, 0x82359132}, {0xE854, 0x82359133}, {0xE864, 0x82359134}, {0xE816, 0x8431A530}, {0xE817, 0x8431A531},
    {0xE818, 0x8431A532}, {0xE831, 0x8431A533}, {0xE83B, 0x8431A534}, {0xE855, 0x8431A535},
};

std::uint32_t FourByteLinear(std::uint32_t code)
{
    const std::uint32_t b1 = code >> 24;
    const std::uint32_t b2 = (code >> 16) & 0xFF;
    const std::uint32_t b3 = (code >> 8) & 0xFF;
    const std::uint32_t b4 = code & 0xFF;
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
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
    for (const MovedPrivateUse& moved : kMovedPrivateUse) {
        // Only where glibc maps neither side: a newer glibc that maps them keeps its own codes.
        const std::uint32_t linear = FourByteLinear(moved.code);
        if (tables->fromBmp[moved.cp] == 0 && tables->fromFour[linear] == 0) {
            tables->fromBmp[moved.cp] = moved.code;
            tables->fromFour[linear] = moved.cp;
        }
    }
    return tables;
}

} // namespace

const Gb18030Tables& GetGb18030Tables()
{
    static const std::unique_ptr<Gb18030Tables> tables = Build();
    return *tables;
}

} // namespace text
