#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Rewrites an ECMAScript 3 regular expression (with the lenient syntax browsers accept:
// literal "{", "}" and "]", octal escapes, identity escapes such as "\<") into PCRE2 syntax
// for a pattern compiled with PCRE2_UTF and without PCRE2_UCP, so that PCRE2 matches what an
// ECMAScript engine matches: "." and "$"/"^" know only ECMAScript's four line terminators,
// "\s" is ECMAScript's Unicode white space while "\d" and "\w" stay ASCII, "[]" never matches
// and "[^]" matches anything, a back reference to a group not yet closed is empty. A callout
// "(?C)" follows every unbounded quantifier, so that a callout function sees each step back
// through a repeat; ".*" before a single punctuation character steps from one such character
// to the next instead, and a repeat that can never give a character back is written possessive.
namespace textaccess {

// What one character of the subject is to the compiled pattern: a code point (PCRE2_UTF); a
// UTF-16 code unit (no PCRE2_UTF), which is ECMAScript's own view and matches about twice as
// fast, but folds case for ASCII letters only; or, for the 8-bit library, an ASCII byte or a
// pair of high bytes, in a subject made only of these (see gbk_byte_forms.h), where U+3000 is
// the one white space beyond ASCII. Over GBK bytes a repeated class that takes every pair
// takes bytes instead, and the callout after the repeat must refuse positions inside a pair;
// matches must begin on a character (see regex_matcher.cpp).
enum class SubjectUnits { CodePoints, CodeUnits, GbkBytes };

struct EcmaOptions
{
    bool multiline = true;
    // Compiled with PCRE2_CASELESS: over code points the translation then keeps PCRE2 from pairing
    // characters that ECMAScript keeps apart (see ecma_case.h).
    bool ignoreCase = false;
    SubjectUnits units = SubjectUnits::CodePoints;
    // Repeats that never give back written possessive; off only to compare the two forms.
    bool possessiveRepeats = true;
};

struct EcmaTranslation
{
    std::u16string pcrePattern;
    int groupCount = 0;
    // Every character the pattern names (literally, by escape or as a class bound) is ASCII.
    bool asciiOnly = true;
    // The pattern refers back to a group: ignoring case, it then compares characters beyond ASCII.
    bool backReference = false;
    // The PCRE2 number of each ECMAScript group (index 0, the whole match: 0): the translation adds
    // groups of its own.
    std::vector<int> groupNumbers;
};

// Why a pattern was refused: not an expression, or a counted repeat above 65,535 (which
// ECMAScript accepts but the engine cannot take).
enum class PatternError { None, Syntax, RepeatTooLarge };

// Nothing when the pattern is refused; `error` then says why.
std::optional<EcmaTranslation> TranslateEcmaPattern(std::u16string_view pattern, const EcmaOptions& options,
                                                    PatternError* error = nullptr);

} // namespace textaccess
