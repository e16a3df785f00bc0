#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The document tree behind JsonDocument. Strings and member names are held as WTF-8: UTF-8 in which
// a lone surrogate (from a "\ud800" escape) keeps its own three-byte form, so nothing of a parsed
// string is lost before it is converted for output.
namespace textaccess::json {

enum class Kind : std::uint8_t { Undefined, Null, False, True, Number, String, Array, Object };

struct Value
{
    explicit Value(Kind k) : kind(k) {}
    static std::unique_ptr<Value> MakeNumber(double number);
    static std::unique_ptr<Value> MakeString(std::string string);
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // Releases the subtree without recursion, so any depth of nesting is safe.
    ~Value();

    Kind kind;
    double number = 0;
    std::string string;
    // Array elements (a null pointer is a hole) or object member values, in order.
    std::vector<std::unique_ptr<Value>> items;
    // Object member names, parallel to `items`.
    std::vector<std::string> keys;

    // The member's value, nullptr when the object has no such member.
    Value* Member(std::string_view key) const;
    // A repeated name keeps its first position and takes the new value.
    void SetMember(std::string_view key, std::unique_ptr<Value> value);

private:
    void BuildIndex();
    // Built once an object grows large, so that member lookup and insertion stay O(1).
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    std::unique_ptr<std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>>> index_;
};

// Parses one JSON text (UTF-8) of the strict grammar with a JavaScript engine's number and escape
// rules. Nothing but JSON blanks may surround the value. Returns nullptr when the text does not parse.
std::unique_ptr<Value> Parse(std::string_view utf8);

// The compact JSON text of the value, as a JavaScript engine's JSON.stringify writes it (WTF-8).
// An undefined value gives empty text.
std::string Serialize(const Value& value);

// ECMAScript Number::toString: shortest round-trip digits, "1e+21", "1.5e-7", "Infinity", "NaN".
std::string NumberToString(double number);

// The number a string holds when it is a plain decimal number (blanks around it allowed).
bool StringToNumber(std::string_view text, double& number);

// Number of UTF-16 code units of a WTF-8 string.
std::size_t Utf16Length(std::string_view wtf8);

} // namespace textaccess::json
