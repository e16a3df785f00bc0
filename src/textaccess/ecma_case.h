#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pcre_syntax.h"

// Ignoring case, ECMAScript compares characters by their upper-case forms (and never pairs a
// character beyond ASCII with one within it), while PCRE2's caseless code points follow Unicode
// case folding. The two part ways on a few characters: the Kelvin sign and the long s, which
// PCRE2 pairs with k and s, and the ohm and angstrom signs, U+03F4 and the capital sharp s, which
// it pairs with omega, a ring, theta and the sharp s. Over code points the translation matches
// the letters of these clusters exactly, as ECMAScript pairs them.
namespace textaccess {

// A literal that ignoring case must not follow PCRE2's folding: the exact form to write instead,
// empty for every other character.
std::u16string ExactCaseLiteral(char32_t cp);

// Which of those groups a character belongs to, -1 for every other character: a back reference
// ignoring case pairs two characters of the groups only within one group.
int ExactCaseGroup(char32_t cp);

// The callout a back reference to group `group` (as PCRE2 numbers it) ignoring case is followed by,
// so that the match can be refused where PCRE2's folding pairs what ECMAScript keeps apart.
std::u16string BackReferenceCheck(std::u16string_view group);

// A bracketed class written for PCRE2 (`written`, caseless) with the members it was made of:
// the same class with the characters of those clusters decided as ECMAScript decides them. `escapes` holds the
// class escapes among the members ("\d", "\W", ...). Unchanged when the class names none of them.
std::u16string ExactCaseClass(std::u16string written, bool negated, const std::vector<CodeRange>& ranges,
                              std::u16string_view escapes);

} // namespace textaccess
