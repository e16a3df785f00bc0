#include "gb18030_pairs.h"

#include <array>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QUVARIN_AVX2_PAIRS 1
#endif

#include "cpu_features.h"
#include "gb18030_decode.h"
#include "gb18030_tables.h"
#include "unicode.h"

namespace text {
namespace {

constexpr std::uint64_t kEvenBits = 0x5555555555555555ull;
constexpr std::uint64_t kOddBits = ~kEvenBits;

// The two-byte codes with a high second byte that are not one BMP character: by first byte.
struct OddPairs
{
    std::array<bool, 256> lead{};
    // The one first byte they all share, or 0 when they do not share one (texts with any such
    // first byte are then refused whole).
    unsigned onlyLead = 0;
    bool any = false;
};

const OddPairs& GetOddPairs()
{
    static const OddPairs odd = [] {
        OddPairs built;
        const Gb18030Tables& tables = GetGb18030Tables();
        unsigned leads = 0;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x80; trail <= 0xFE; ++trail) {
                const char32_t cp = DecodePair(tables, lead, trail);
                if (cp == 0 || cp >= 0xFFFF || IsSurrogate(cp)) {
                    if (!built.lead[lead]) {
                        ++leads;
                        built.onlyLead = lead;
                    }
                    built.lead[lead] = true;
                    built.any = true;
                }
            }
        }
        if (leads != 1) {
            built.onlyLead = 0;
        }
        return built;
    }();
    return odd;
}

// A pair whose first byte ends a block is checked before the next block shows whether its
// second byte is high at all; a low one is refused there.
bool IsOddPair(unsigned lead, unsigned trail)
{
    if (trail < 0x80 || trail > 0xFE) {
        return false;
    }
    const char32_t cp = DecodePair(GetGb18030Tables(), lead, trail);
    return cp == 0 || cp >= 0xFFFF || IsSurrogate(cp);
}

// Bit k: byte k of the 64 is high / equals `value`.
struct BlockMasks
{
    std::uint64_t high = 0;
    std::uint64_t is80 = 0;
    std::uint64_t isFF = 0;
    std::uint64_t isOddLead = 0;
};

BlockMasks MasksOf(const unsigned char* bytes, unsigned oddLead)
{
    BlockMasks masks;
#ifdef __SSE2__
    const __m128i x80 = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i xFF = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i odd = _mm_set1_epi8(static_cast<char>(oddLead));
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const unsigned shift = 16 * part;
        masks.high |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(chunk))) << shift;
        masks.is80 |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, x80))))
                      << shift;
        masks.isFF |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, xFF))))
                      << shift;
        if (oddLead != 0) {
            masks.isOddLead |=
                static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, odd))))
                << shift;
        }
    }
#else
    for (unsigned k = 0; k < 64; ++k) {
        const std::uint64_t bit = 1ull << k;
        masks.high |= bytes[k] >= 0x80 ? bit : 0;
        masks.is80 |= bytes[k] == 0x80 ? bit : 0;
        masks.isFF |= bytes[k] == 0xFF ? bit : 0;
        masks.isOddLead |= oddLead != 0 && bytes[k] == oddLead ? bit : 0;
    }
#endif
    return masks;
}

#ifdef QUVARIN_AVX2_PAIRS
// The same masks from two 32-byte loads.
__attribute__((target("avx2"))) inline BlockMasks MasksOfAvx2(const unsigned char* bytes, unsigned oddLead)
{
    BlockMasks masks;
    const __m256i x80 = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i xFF = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i odd = _mm256_set1_epi8(static_cast<char>(oddLead));
    for (unsigned part = 0; part < 2; ++part) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * part));
        const unsigned shift = 32 * part;
        const auto bits = [](__m256i v) __attribute__((target("avx2")))
        {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
        };
        const std::uint64_t high = bits(chunk);
        masks.high |= high << shift;
        if (high == 0) {
            // ASCII only: no pair to check in this half.
            continue;
        }
        masks.is80 |= bits(_mm256_cmpeq_epi8(chunk, x80)) << shift;
        masks.isFF |= bits(_mm256_cmpeq_epi8(chunk, xFF)) << shift;
        if (oddLead != 0) {
            masks.isOddLead |= bits(_mm256_cmpeq_epi8(chunk, odd)) << shift;
        }
    }
    return masks;
}
#endif

// Sixty-four bytes at a time: in each run of high bytes the characters' first bytes are those
// at an even distance from the run's start. Adding a run's lowest bit to the run clears it, so
// adding the starts at even positions leaves exactly the runs that start at odd ones.
// Inlined into each caller, so that the masks inline with the caller's instruction set.
template <BlockMasks (*Masks)(const unsigned char*, unsigned)>
[[gnu::always_inline]] inline bool ReadBlocks(std::string_view gbk, unsigned oddLead,
                                              std::vector<std::uint64_t>& leadWords)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t size = gbk.size();
    leadWords.assign(size / 64 + 1, 0);
    std::uint64_t carry = 0; // the block's first byte is the second of a pair
    for (std::size_t block = 0; block * 64 < size || block == 0; ++block) {
        const std::size_t at = block * 64;
        unsigned char padded[64];
        const unsigned char* start = bytes + at;
        if (at + 64 > size) {
            // The last bytes, followed by ASCII that finishes no pair.
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, bytes + at, size - at);
            start = padded;
        }
        const BlockMasks masks = Masks(start, oddLead);
        if (carry != 0 && (masks.high & 1) == 0) {
            return false;
        }
        const std::uint64_t runs = masks.high & ~carry;
        const std::uint64_t runStarts = runs & ~(runs << 1);
        const std::uint64_t oddRuns = (runs + (runStarts & kEvenBits)) & runs;
        const std::uint64_t leads = ((runs & ~oddRuns) & kEvenBits) | (oddRuns & kOddBits);
        const std::uint64_t trails = (leads << 1) | carry;
        if ((leads | (leads << 1)) != runs || (leads & (masks.is80 | masks.isFF)) != 0 || (trails & masks.isFF) != 0) {
            return false;
        }
        std::uint64_t oddLeads = leads & masks.isOddLead;
        while (oddLeads != 0) {
            const std::size_t offset = at + static_cast<std::size_t>(std::countr_zero(oddLeads));
            oddLeads &= oddLeads - 1;
            if (offset + 1 < size && IsOddPair(bytes[offset], bytes[offset + 1])) {
                return false;
            }
        }
        leadWords[block] = leads;
        carry = leads >> 63;
        if (at + 64 >= size) {
            return carry == 0;
        }
    }
    return carry == 0;
}

#ifdef QUVARIN_AVX2_PAIRS
__attribute__((target("avx2"))) bool ReadAvx2(std::string_view gbk, unsigned oddLead, std::vector<std::uint64_t>& leads)
{
    return ReadBlocks<MasksOfAvx2>(gbk, oddLead, leads);
}
#endif

} // namespace

bool PairLayout::Read(std::string_view gbk, bool wideLoads)
{
    const OddPairs& odd = GetOddPairs();
    if (odd.any && odd.onlyLead == 0) {
        return false;
    }
#ifdef QUVARIN_AVX2_PAIRS
    if (wideLoads && HasAvx2()) {
        return ReadAvx2(gbk, odd.onlyLead, leads_);
    }
#else
    (void)wideLoads;
#endif
    return ReadBlocks<MasksOf>(gbk, odd.onlyLead, leads_);
}

} // namespace text
