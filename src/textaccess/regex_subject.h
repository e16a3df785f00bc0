#pragma once

#include <memory>
#include <string_view>

#include "regex_matcher.h"
#include "text/gb18030_pairs.h"
#include "text/gb18030_utf16.h"

namespace textaccess {

// The subject as the engine searches it, and in GBK for the callers. Either UTF-16, where every
// 16th unit has its GBK byte offset recorded, so that any offset is a few characters' walk away
// and texts are cut out of the GBK subject without converting again; or, for a text of ASCII
// and high pairs only, the GBK bytes themselves, where positions are byte offsets.
struct RegexMatcher::Subject : text::Utf16WithOffsets
{
    Subject() = default;
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    // The GBK subject: the caller's own text where it was lent (see SetSubjectLent), else this
    // object's copy.
    std::string_view gbk;
    // Decoded by our own table walk, which never yields a lone surrogate.
    bool knownValid = false;
    // Searched as GBK bytes; utf16 is then empty.
    bool bytes = false;
    text::PairLayout pairs;

    std::u16string_view Utf16() const { return {utf16.data(), utf16.size()}; }
    // Positions the engine can stand on: units or bytes.
    std::size_t Length() const { return bytes ? gbk.size() : utf16.size(); }
    // Byte offset of the character that starts at `position`.
    std::size_t ByteOffset(std::size_t position) const;
    // The first character boundary at or after byte offset `from` (below the GBK size).
    std::size_t BoundaryAtOrAfter(std::size_t from) const;
    // Where the search goes on after an empty match at `position`: one character further.
    std::size_t NextCharacter(std::size_t position) const;

    // Takes the GBK text as its own, or refers to the caller's.
    void Keep(Text text)
    {
        ownGbk_ = std::move(text);
        gbk = ownGbk_;
    }
    void Refer(std::string_view text) { gbk = text; }
    void Take(std::string_view text, bool lent) { lent ? Refer(text) : Keep(Text(text)); }

private:
    void Advance(std::size_t& u, std::size_t& b) const;

    Text ownGbk_;
};

// The UTF-16 form; bytes that are not GB18030 become U+FFFD, and the GBK form is then the
// converted-back text.
// lent: the text stays alive and unchanged as long as the subject does.
std::shared_ptr<RegexMatcher::Subject> MakeUtf16Subject(std::string_view gbk, bool lent = false);

} // namespace textaccess
