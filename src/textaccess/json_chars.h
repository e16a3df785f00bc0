#pragma once

namespace textaccess::json {

// JSON's four blanks between tokens.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace textaccess::json
