#pragma once

#include <optional>
#include <string>
#include <string_view>

// Rewrites an ECMAScript 3 regular expression (with the lenient syntax browsers accept:
// literal "{", "}" and "]", octal escapes, identity escapes such as "\<") into PCRE2 syntax
// for a pattern compiled with PCRE2_UTF and without PCRE2_UCP, so that PCRE2 matches what an
// ECMAScript engine matches: "." and "$"/"^" know only ECMAScript's four line terminators,
// "\s" is ECMAScript's Unicode white space while "\d" and "\w" stay ASCII, "[]" never matches
// and "[^]" matches anything.
namespace textaccess {

struct EcmaTranslation {
    std::u16string pcrePattern;
    int groupCount = 0;
};

// Nothing when the pattern is not a valid expression.
std::optional<EcmaTranslation> TranslateEcmaPattern(std::u16string_view pattern, bool multiline);

} // namespace textaccess
