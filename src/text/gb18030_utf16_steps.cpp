#include "gb18030_utf16_steps.h"

#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUVARIN_AVX2_DECODER 1
#endif

#include "cpu_features.h"
#include "gb18030_decode.h"
#include "gb18030_tables.h"
#include "unicode.h"

namespace text {
namespace {

// GB18030 characters by their first two bytes: the unit of a BMP character whose code is two
// bytes long, or kSlowPair where the general path must look (four-byte and invalid codes, codes
// of supplementary characters). ASCII is looked up by its one byte alone, in the first row, so
// that it stays in the closest cache.
constexpr char16_t kSlowPair = 0xFFFF;

struct PairTable
{
    // One unit more than there are pairs: a four-byte gather at the last pair stays inside.
    std::unique_ptr<char16_t[]> units{new char16_t[0x10001]()};
    // By whether the first of eight bytes is the second byte of a character, and which of the
    // eight have the high bit set: the bytes that start characters (low eight bits), and bit 8
    // when the last of them starts a two-byte character.
    std::uint16_t starts[2][256] = {};
    // nthStart[m][j]: the position of the j-th lowest set bit of the byte m; startCount[m]: how
    // many bits m has set.
    std::uint8_t nthStart[256][8] = {};
    std::uint8_t startCount[256] = {};
    // A byte shuffle that packs the 16-bit lanes of eight whose bits are set in m to the front.
    alignas(16) std::uint8_t pack[256][16] = {};
};

const PairTable& GetPairTable()
{
    static const PairTable table = [] {
        PairTable built;
        const Gb18030Tables& tables = GetGb18030Tables();
        for (unsigned lead = 0; lead <= 0xFF; ++lead) {
            for (unsigned trail = 0; trail <= 0xFF; ++trail) {
                char32_t cp = lead == 0 && trail < 0x80 ? trail : kSlowPair;
                if (IsLeadByte(lead) && trail >= 0x40 && trail <= 0xFE) {
                    cp = DecodePair(tables, lead, trail);
                    if (cp == 0 || cp >= kSlowPair || IsSurrogate(cp)) {
                        cp = kSlowPair;
                    }
                }
                built.units[(lead << 8) | trail] = static_cast<char16_t>(cp);
            }
        }
        for (unsigned carry = 0; carry < 2; ++carry) {
            for (unsigned high = 0; high < 256; ++high) {
                unsigned p = carry;
                unsigned mask = 0;
                while (p < 8) {
                    mask |= 1u << p;
                    p += 1 + ((high >> p) & 1);
                }
                built.starts[carry][high] = static_cast<std::uint16_t>(mask | (p == 9 ? 0x100 : 0));
            }
        }
        for (unsigned m = 0; m < 256; ++m) {
            unsigned j = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if ((m >> bit) & 1) {
                    built.nthStart[m][j] = static_cast<std::uint8_t>(bit);
                    built.pack[m][2 * j] = static_cast<std::uint8_t>(2 * bit);
                    built.pack[m][2 * j + 1] = static_cast<std::uint8_t>(2 * bit + 1);
                    ++j;
                }
            }
            built.startCount[m] = static_cast<std::uint8_t>(j);
            for (unsigned k = 2 * j; k < 16; ++k) {
                built.pack[m][k] = 0x80;
            }
        }
        return built;
    }();
    return table;
}

#ifdef __SSE2__

// The bytes that start characters among sixteen, from their high bits alone and whether the
// first is the second byte of a character (carry); bit 16 when the last starts a two-byte
// character, whose second byte is then the next step's first.
inline unsigned StartsOf(const PairTable& table, unsigned high, unsigned carry)
{
    const unsigned low = table.starts[carry][high & 0xFF];
    const unsigned upper = table.starts[low >> 8][high >> 8];
    return (low & 0xFF) | ((upper & 0xFF) << 8) | ((upper >> 8) << 16);
}

// The byte that starts the j-th character of sixteen.
inline unsigned StartOf(const PairTable& table, unsigned starts, unsigned j)
{
    const unsigned lowCount = table.startCount[starts & 0xFF];
    return j < lowCount ? table.nthStart[starts & 0xFF][j] : 8u + table.nthStart[(starts >> 8) & 0xFF][j - lowCount];
}

// Sixteen ASCII bytes become sixteen units.
inline void WidenAscii(__m128i chunk, DecodeCursor& at, char16_t* units, std::uint32_t* checkpoints)
{
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + at.i), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + at.i + 8), _mm_unpackhi_epi8(chunk, zero));
    const std::size_t aligned = (at.i + kCheckpointEvery - 1) / kCheckpointEvery * kCheckpointEvery;
    checkpoints[aligned / kCheckpointEvery] = static_cast<std::uint32_t>(at.b + (aligned - at.i));
    at.i += 16;
    at.b += 16;
}

// The pair-table index of each of sixteen bytes: the byte itself when ASCII, else it and the
// byte after it; 0 (a NUL, never slow) for a byte that starts no character.
inline void PairIndexes(__m128i chunk, const unsigned char* next, unsigned starts, __m128i& low, __m128i& high)
{
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
    const __m128i isHigh = _mm_cmplt_epi8(chunk, _mm_setzero_si128());
    const __m128i lowBytes = _mm_or_si128(_mm_and_si128(isHigh, after), _mm_andnot_si128(isHigh, chunk));
    const __m128i highBytes = _mm_and_si128(isHigh, chunk);
    const __m128i startBits = _mm_set1_epi16(static_cast<short>(starts));
    const __m128i lowLanes = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    const __m128i highLanes = _mm_slli_epi16(lowLanes, 8);
    low = _mm_and_si128(_mm_unpacklo_epi8(lowBytes, highBytes),
                        _mm_cmpeq_epi16(_mm_and_si128(startBits, lowLanes), lowLanes));
    high = _mm_and_si128(_mm_unpackhi_epi8(lowBytes, highBytes),
                         _mm_cmpeq_epi16(_mm_and_si128(startBits, highLanes), highLanes));
}

// After sixteen bytes gave `count` good characters from unit `first` on (fewer than they hold
// when a slow one came next): keeps the checkpoint among them and moves past them. The next
// step starts sixteen bytes on whatever the characters were, so that where it reads does not
// wait for this one's result; a character this one finished may carry into it.
inline void FinishStep(const PairTable& table, unsigned starts, std::size_t first, std::size_t count, bool slow,
                       DecodeCursor& at, std::uint32_t* checkpoints)
{
    at.i = first + count;
    // At most one unit of sixteen bytes is a multiple of 16.
    const std::size_t aligned = (first + kCheckpointEvery - 1) / kCheckpointEvery * kCheckpointEvery;
    if (aligned < at.i) {
        checkpoints[aligned / kCheckpointEvery] =
            static_cast<std::uint32_t>(at.b + StartOf(table, starts, static_cast<unsigned>(aligned - first)));
    }
    at.b += slow ? StartOf(table, starts, static_cast<unsigned>(count)) : 16;
}

// Sixteen bytes that hold more than ASCII: where their characters start, and the pair-table
// index of each byte.
struct MixedStep
{
    unsigned starts = 0;
    __m128i low;
    __m128i upper;
};

// Widens ASCII steps until one holds more, which it describes; false when fewer than 32 bytes
// remain. `carry` tells whether the step begins with the second byte of a pair; it is left so
// for the caller to step past when the steps end.
[[gnu::always_inline]] inline bool NextMixedStep(const PairTable& table, const unsigned char* bytes, std::size_t size,
                                                 char16_t* units, std::uint32_t* checkpoints, DecodeCursor& at,
                                                 unsigned& carry, MixedStep& step)
{
    while (at.b + 32 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at.b));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(chunk));
        if ((high | carry) == 0) {
            WidenAscii(chunk, at, units, checkpoints);
            continue;
        }
        step.starts = StartsOf(table, high, carry);
        carry = step.starts >> 16;
        PairIndexes(chunk, bytes + at.b + 1, step.starts, step.low, step.upper);
        return true;
    }
    return false;
}

// Sixteen bytes at a time while 32 remain and the pair table knows every character. Every
// byte is looked up, and the lookups of bytes that start no character are overwritten by the
// next character's: no branch depends on the text.
void FastStepsSse2(const PairTable& table, const unsigned char* bytes, std::size_t size, char16_t* units,
                   std::uint32_t* checkpoints, DecodeCursor& at)
{
    const char16_t* pairs = table.units.get();
    unsigned carry = 0;
    MixedStep step;
    while (NextMixedStep(table, bytes, size, units, checkpoints, at, carry, step)) {
        const unsigned starts = step.starts;
        alignas(16) std::uint16_t index[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), step.low);
        _mm_store_si128(reinterpret_cast<__m128i*>(index + 8), step.upper);
        const std::size_t first = at.i;
        std::size_t i = first;
        // Bit 16 is set when some character was kSlowPair.
        unsigned slowSeen = 0;
        for (unsigned p = 0; p < 16; ++p) {
            const unsigned unit = pairs[index[p]];
            units[i] = static_cast<char16_t>(unit);
            slowSeen |= unit + 1;
            i += (starts >> p) & 1;
        }
        const bool slow = (slowSeen >> 16) != 0;
        std::size_t count = i - first;
        if (slow) {
            count = 0;
            while (units[first + count] != kSlowPair) {
                ++count;
            }
        }
        FinishStep(table, starts, first, count, slow, at, checkpoints);
        if (slow) {
            return;
        }
    }
    at.b += carry;
}

#endif

#ifdef QUVARIN_AVX2_DECODER

// The same steps with the lookups gathered and the characters packed by shuffles.
__attribute__((target("avx2"))) void FastStepsAvx2(const PairTable& table, const unsigned char* bytes, std::size_t size,
                                                   char16_t* units, std::uint32_t* checkpoints, DecodeCursor& at)
{
    const auto* pairs = reinterpret_cast<const int*>(table.units.get());
    const __m256i lowHalf = _mm256_set1_epi32(0xFFFF);
    const __m256i slowUnit = _mm256_set1_epi16(static_cast<short>(kSlowPair));
    unsigned carry = 0;
    MixedStep step;
    while (NextMixedStep(table, bytes, size, units, checkpoints, at, carry, step)) {
        const unsigned starts = step.starts;
        // Each gather reads two units from the pair's place; the first is the pair's.
        const __m256i first8 =
            _mm256_and_si256(_mm256_i32gather_epi32(pairs, _mm256_cvtepu16_epi32(step.low), 2), lowHalf);
        const __m256i last8 =
            _mm256_and_si256(_mm256_i32gather_epi32(pairs, _mm256_cvtepu16_epi32(step.upper), 2), lowHalf);
        const __m256i found = _mm256_permute4x64_epi64(_mm256_packus_epi32(first8, last8), 0xD8);
        const auto slowLanes = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(found, slowUnit)));
        const std::size_t first = at.i;
        const unsigned lowStarts = starts & 0xFF;
        const unsigned highStarts = (starts >> 8) & 0xFF;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + first),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(found),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(table.pack[lowStarts]))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + first + table.startCount[lowStarts]),
                         _mm_shuffle_epi8(_mm256_extracti128_si256(found, 1),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(table.pack[highStarts]))));
        std::size_t count = table.startCount[lowStarts] + table.startCount[highStarts];
        const bool slow = slowLanes != 0;
        if (slow) {
            // The characters that start before the first slow one are kept.
            const unsigned before = (1u << (std::countr_zero(slowLanes) / 2)) - 1;
            count = static_cast<std::size_t>(std::popcount(starts & before));
        }
        FinishStep(table, starts, first, count, slow, at, checkpoints);
        if (slow) {
            return;
        }
    }
    at.b += carry;
}

#endif

} // namespace

void FastSteps(DecodeSteps steps, const unsigned char* bytes, std::size_t size, char16_t* units,
               std::uint32_t* checkpoints, DecodeCursor& at)
{
    if (steps == DecodeSteps::OneByOne) {
        return;
    }
    const PairTable& table = GetPairTable();
#ifdef QUVARIN_AVX2_DECODER
    if (steps == DecodeSteps::Fastest && HasAvx2()) {
        FastStepsAvx2(table, bytes, size, units, checkpoints, at);
        return;
    }
#endif
#ifdef __SSE2__
    FastStepsSse2(table, bytes, size, units, checkpoints, at);
#else
    (void)table, (void)bytes, (void)size, (void)units, (void)checkpoints, (void)at;
#endif
}

} // namespace text
