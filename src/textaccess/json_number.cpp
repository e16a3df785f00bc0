#include "json_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "json_chars.h"

namespace textaccess::json {
namespace {

// A decimal literal whose value does not fit a double: Infinity when it is too large, 0 when too
// small, as a JavaScript engine rounds it.
double OutOfRangeValue(std::string_view lexeme)
{
    const bool negative = !lexeme.empty() && lexeme.front() == '-';
    long long integerDigits = 0;
    long long firstSignificant = -1;
    long long digitIndex = 0;
    bool inFraction = false;
    std::size_t i = 0;
    for (; i < lexeme.size(); ++i) {
        const char c = lexeme[i];
        if (IsDigit(c)) {
            if (firstSignificant < 0 && c != '0') {
                firstSignificant = digitIndex;
            }
            ++digitIndex;
            if (!inFraction) {
                ++integerDigits;
            }
        } else if (c == '.') {
            inFraction = true;
        } else if (c == 'e' || c == 'E') {
            break;
        }
    }
    long long exponent = 0;
    if (i < lexeme.size()) {
        ++i;
        bool negativeExponent = false;
        if (i < lexeme.size() && (lexeme[i] == '+' || lexeme[i] == '-')) {
            negativeExponent = lexeme[i] == '-';
            ++i;
        }
        for (; i < lexeme.size() && IsDigit(lexeme[i]); ++i) {
            exponent = std::min(exponent * 10 + (lexeme[i] - '0'), 1'000'000'000LL);
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    double magnitude = 0;
    if (firstSignificant >= 0 && integerDigits - firstSignificant + exponent > 0) {
        magnitude = std::numeric_limits<double>::infinity();
    }
    return negative ? -magnitude : magnitude;
}

} // namespace

double LexemeToDouble(std::string_view lexeme)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
    (void)end;
    if (ec == std::errc::result_out_of_range) {
        return OutOfRangeValue(lexeme);
    }
    return value;
}

std::string NumberToString(double number)
{
    if (std::isnan(number)) {
        return "NaN";
    }
    if (number == 0) {
        return "0";
    }
    if (std::isinf(number)) {
        return number < 0 ? "-Infinity" : "Infinity";
    }
    std::string out;
    if (number < 0) {
        out.push_back('-');
        number = -number;
    }
    // Shortest round-trip digits d.ddd and exponent; ECMAScript calls the digit count k and n = exponent + 1.
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (const char c : sci.substr(0, ePos)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+') {
        expText.remove_prefix(1);
    }
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out.push_back('.');
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out.push_back(digits[0]);
        if (k > 1) {
            out.push_back('.');
            out += digits.substr(1);
        }
        out.push_back('e');
        out.push_back(n - 1 < 0 ? '-' : '+');
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

bool StringToNumber(std::string_view text, double& number)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits with an optional fraction and exponent, nothing else.
    std::size_t i = 0;
    std::size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i;
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        const std::size_t expStart = i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i;
        }
        if (i == expStart) {
            return false;
        }
    }
    if (i != text.size()) {
        return false;
    }
    const double magnitude = LexemeToDouble(text);
    number = negative ? -magnitude : magnitude;
    return true;
}
} // namespace textaccess::json
