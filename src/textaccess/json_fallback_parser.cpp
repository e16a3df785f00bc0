#include "json_fallback_parser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "json_arena.h"
#include "json_chars.h"
#include "json_key_cache.h"
#include "json_number.h"
#include "json_value.h"
#include "text/codepage.h"

namespace textaccess::json {
namespace {

// A stack of the parse's scratch on the heap, charged to the arena's budget as it grows.
template <typename T>
class ChargedStack
{
public:
    explicit ChargedStack(Arena& arena) : arena_(arena) {}
    ChargedStack(const ChargedStack&) = delete;
    ChargedStack& operator=(const ChargedStack&) = delete;
    ~ChargedStack() { arena_.Refund(items_.capacity() * sizeof(T)); }

    void Push(const T& item)
    {
        if (items_.size() == items_.capacity()) {
            const std::size_t grown = std::max<std::size_t>(16, items_.capacity() * 2);
            arena_.Charge((grown - items_.capacity()) * sizeof(T));
            items_.reserve(grown);
        }
        items_.push_back(item);
    }
    std::vector<T>& Items() { return items_; }

private:
    Arena& arena_;
    std::vector<T> items_;
};

class Parser
{
    struct Frame
    {
        Value* container;
        std::size_t firstValue;
        std::size_t firstKey;
    };

public:
    Parser(std::string_view text, Arena& arena, const CancelCheck& cancelled)
        : text_(text), arena_(arena), names_(arena), poll_(cancelled), values_(arena), keys_(arena), stack_(arena)
    {
    }

    Value* Run()
    {
        for (;;) {
            // Read one value; containers are opened and their first element read on later rounds.
            poll_.Tick();
            SkipBlanks();
            if (AtEnd()) {
                return nullptr;
            }
            Value* value = nullptr;
            const char c = text_[pos_];
            if (c == '{' || c == '[') {
                ++pos_;
                Value* container = arena_.New(c == '{' ? Kind::Object : Kind::Array);
                SkipBlanks();
                const char close = c == '{' ? '}' : ']';
                if (!AtEnd() && text_[pos_] == close) {
                    ++pos_;
                    value = container;
                } else {
                    stack_.Push(Frame{container, values_.Items().size(), keys_.Items().size()});
                    if (c == '{' && !ReadKey()) {
                        return nullptr;
                    }
                    continue;
                }
            } else {
                value = ReadScalar();
                if (!value) {
                    return nullptr;
                }
            }
            // Hand the value to the open containers, closing those that end here.
            for (;;) {
                if (stack_.Items().empty()) {
                    SkipBlanks();
                    return AtEnd() ? value : nullptr;
                }
                const Frame& top = stack_.Items().back();
                values_.Push(value);
                SkipBlanks();
                if (AtEnd()) {
                    return nullptr;
                }
                const char next = text_[pos_++];
                const bool isObject = top.container->kind == Kind::Object;
                if (next == ',') {
                    if (isObject && !ReadKey()) {
                        return nullptr;
                    }
                    break;
                }
                if (next != (isObject ? '}' : ']')) {
                    return nullptr;
                }
                value = Close(top);
                stack_.Items().pop_back();
            }
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }

    Value* Close(const Frame& frame)
    {
        Value* container = frame.container;
        std::vector<Value*>& values = values_.Items();
        const std::size_t count = values.size() - frame.firstValue;
        container->Reserve(arena_, count);
        if (container->kind == Kind::Array) {
            for (std::size_t i = frame.firstValue; i < values.size(); ++i) {
                container->Push(arena_, values[i]);
            }
        } else {
            const std::vector<std::string_view>& keys = keys_.Items();
            for (std::size_t i = 0; i < count; ++i) {
                container->SetMember(arena_, keys[frame.firstKey + i], values[frame.firstValue + i]);
            }
            keys_.Items().resize(frame.firstKey);
        }
        values.resize(frame.firstValue);
        return container;
    }

    void SkipBlanks()
    {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) {
            ++pos_;
        }
    }

    // A member name and its colon.
    bool ReadKey()
    {
        SkipBlanks();
        if (AtEnd() || text_[pos_] != '"') {
            return false;
        }
        buffer_.clear();
        if (!ReadString(buffer_)) {
            return false;
        }
        keys_.Push(names_.Intern(buffer_));
        SkipBlanks();
        if (AtEnd() || text_[pos_] != ':') {
            return false;
        }
        ++pos_;
        return true;
    }

    Value* ReadScalar()
    {
        const char c = text_[pos_];
        if (c == '"') {
            buffer_.clear();
            if (!ReadString(buffer_)) {
                return nullptr;
            }
            return arena_.NewString(buffer_);
        }
        if (c == '-' || IsDigit(c)) {
            return ReadNumber();
        }
        static constexpr struct
        {
            std::string_view word;
            Kind kind;
        } kWords[] = {{"true", Kind::True}, {"false", Kind::False}, {"null", Kind::Null}};
        for (const auto& w : kWords) {
            if (text_.substr(pos_, w.word.size()) == w.word) {
                pos_ += w.word.size();
                return arena_.New(w.kind);
            }
        }
        return nullptr;
    }

    Value* ReadNumber()
    {
        const std::size_t start = pos_;
        if (text_[pos_] == '-') {
            ++pos_;
        }
        if (AtEnd() || !IsDigit(text_[pos_])) {
            return nullptr;
        }
        if (text_[pos_] == '0') {
            ++pos_;
        } else {
            SkipDigits();
        }
        if (!AtEnd() && text_[pos_] == '.') {
            ++pos_;
            if (AtEnd() || !IsDigit(text_[pos_])) {
                return nullptr;
            }
            SkipDigits();
        }
        if (!AtEnd() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
            ++pos_;
            if (!AtEnd() && (text_[pos_] == '+' || text_[pos_] == '-')) {
                ++pos_;
            }
            if (AtEnd() || !IsDigit(text_[pos_])) {
                return nullptr;
            }
            SkipDigits();
        }
        return arena_.NewNumber(LexemeToDouble(text_.substr(start, pos_ - start)));
    }

    void SkipDigits()
    {
        while (pos_ < text_.size() && IsDigit(text_[pos_])) {
            ++pos_;
        }
    }

    bool ReadHex4(std::uint32_t& unit)
    {
        if (text_.size() - pos_ < 4) {
            return false;
        }
        unit = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = text_[pos_++];
            unit <<= 4;
            if (IsDigit(h)) {
                unit |= static_cast<std::uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                unit |= static_cast<std::uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                unit |= static_cast<std::uint32_t>(h - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    // The string at the opening quote; a lone surrogate escape is kept as its own code unit.
    bool ReadString(std::string& out)
    {
        ++pos_;
        for (;;) {
            const std::size_t runStart = pos_;
            while (pos_ < text_.size()) {
                const auto b = static_cast<unsigned char>(text_[pos_]);
                if (b == '"' || b == '\\' || b < 0x20) {
                    break;
                }
                ++pos_;
            }
            out.append(text_.substr(runStart, pos_ - runStart));
            if (AtEnd()) {
                return false;
            }
            const char c = text_[pos_++];
            if (c == '"') {
                return true;
            }
            if (c != '\\' || AtEnd()) {
                return false;
            }
            const char e = text_[pos_++];
            switch (e) {
            case '"':
                out.push_back('"');
                break;
            case '\\':
                out.push_back('\\');
                break;
            case '/':
                out.push_back('/');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'u': {
                std::uint32_t unit;
                if (!ReadHex4(unit)) {
                    return false;
                }
                if (unit >= 0xD800 && unit <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
                    const std::size_t save = pos_;
                    pos_ += 2;
                    std::uint32_t low;
                    if (ReadHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        pos_ = save;
                    }
                }
                text::AppendUtf8(out, unit);
                break;
            }
            default:
                return false;
            }
        }
    }

    std::string_view text_;
    Arena& arena_;
    KeyCache names_;
    CancelPoll poll_;
    std::size_t pos_ = 0;
    std::string buffer_;
    // The children of the open containers, in order: each container is stored once it closes, in
    // one block of its exact size.
    ChargedStack<Value*> values_;
    ChargedStack<std::string_view> keys_;
    ChargedStack<Frame> stack_;
};

} // namespace

Value* ParseFallback(std::string_view text, Arena& arena, const CancelCheck& cancelled)
{
    return Parser(text, arena, cancelled).Run();
}

} // namespace textaccess::json
