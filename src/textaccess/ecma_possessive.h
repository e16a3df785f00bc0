#pragma once

#include <cstddef>
#include <string_view>

// Whether a greedy repeat may be made possessive without changing what the pattern matches:
// when nothing that can follow the repeat can begin with a character the repeat takes, giving
// a character back can never lead to a match. PCRE2 finds this itself, but not past the callout
// that follows each metered repeat; a possessive repeat also never steps back through the
// callout one character at a time.
namespace textaccess {

// `atom` is where the repeated atom starts in the ECMAScript pattern, `after` where its
// quantifier ends. False whenever the answer is not certain: the sets are over-estimated, and
// an escape, a back reference or a nesting the reading does not know gives up.
bool RepeatNeedsNoGiveBack(std::u16string_view pattern, std::size_t atom, std::size_t after, bool ignoreCase);

} // namespace textaccess
