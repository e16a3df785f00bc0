#include "gb18030_utf16.h"

#include "gb18030_decode.h"
#include "gb18030_tables.h"
#include "gb18030_utf16_steps.h"
#include "unicode.h"

namespace text {
namespace {

// Every unit j stores its character's offset in checkpoint (j + 15) / 16 without a test: the
// last to store in checkpoint k is unit 16 k, and what the units after the last one stored
// beyond it is cut off at the end.
void Mark(std::uint32_t* checkpoints, std::size_t unit, std::size_t offset)
{
    checkpoints[(unit + kCheckpointEvery - 1) / kCheckpointEvery] = static_cast<std::uint32_t>(offset);
}

} // namespace

// One character at a time: the reference. Unless `steps` says one by one, the fast steps (see
// gb18030_utf16_steps.h) first take what they can sixteen bytes at a time, and the loop takes
// what they leave: the last bytes and the characters their table leaves alone.
bool DecodeGb18030WithOffsets(std::string_view gbk, Utf16WithOffsets& out, DecodeSteps steps)
{
    const Gb18030Tables& tables = GetGb18030Tables();
    out.utf16.Allocate(gbk.size());
    out.checkpoints.Allocate(gbk.size() / kCheckpointEvery + 2);
    out.hasSurrogates = false;
    char16_t* units = out.utf16.data();
    std::uint32_t* checkpoints = out.checkpoints.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t size = gbk.size();
    DecodeCursor at;
    while (at.b < size) {
        if (steps != DecodeSteps::OneByOne) {
            FastSteps(steps, bytes, size, units, checkpoints, at);
        }
        if (at.b >= size) {
            break;
        }
        const std::size_t b = at.b;
        const unsigned char b1 = bytes[b];
        if (b1 < 0x80) {
            Mark(checkpoints, at.i, b);
            units[at.i++] = b1;
            ++at.b;
            continue;
        }
        if (!IsLeadByte(b1) || b + 1 >= size) {
            return false;
        }
        const unsigned char b2 = bytes[b + 1];
        char32_t cp = 0;
        std::size_t length = 2;
        if (b2 >= 0x40 && b2 <= 0xFE) {
            cp = DecodePair(tables, b1, b2);
        } else if (IsFourByteDigit(b2) && b + 3 < size) {
            cp = DecodeFourBytes(tables, b1, b2, bytes[b + 2], bytes[b + 3]);
            length = 4;
        }
        if (cp == 0 || IsSurrogate(cp)) {
            return false;
        }
        if (cp < 0x10000) {
            Mark(checkpoints, at.i, b);
            units[at.i++] = static_cast<char16_t>(cp);
        } else {
            out.hasSurrogates = true;
            Mark(checkpoints, at.i, b);
            Mark(checkpoints, at.i + 1, b);
            units[at.i] = HighSurrogateOf(cp);
            units[at.i + 1] = LowSurrogateOf(cp);
            at.i += 2;
        }
        at.b += length;
    }
    if (at.i % kCheckpointEvery == 0) {
        checkpoints[at.i / kCheckpointEvery] = static_cast<std::uint32_t>(size);
    }
    out.utf16.Shrink(at.i);
    out.checkpoints.Shrink(at.i / kCheckpointEvery + 1);
    return true;
}

} // namespace text
