#include "json_writer.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "json_number.h"
#include "json_value.h"

namespace textaccess::json {
namespace {

bool NeedsUnicodeEscape(std::uint32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD || (cp >= 0x600 && cp <= 0x604) || cp == 0x70F ||
           cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x200C && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || (cp >= 0xFFF0 && cp <= 0xFFFF);
}

void AppendQuoted(std::string& out, std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t runStart = i;
        while (i < s.size()) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x20 || b == '"' || b == '\\' || b >= 0x7F) {
                break;
            }
            ++i;
        }
        out.append(s.substr(runStart, i - runStart));
        if (i >= s.size()) {
            break;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length = 1;
        std::uint32_t cp = b;
        if (b >= 0xF0 && i + 3 < s.size()) {
            length = 4;
            cp = ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
        } else if (b >= 0xE0 && i + 2 < s.size()) {
            length = 3;
            cp = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
        } else if (b >= 0xC0 && i + 1 < s.size()) {
            length = 2;
            cp = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
        }
        switch (cp) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (NeedsUnicodeEscape(cp)) {
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4) {
                    out.push_back(kHex[(cp >> shift) & 0xF]);
                }
            } else {
                out.append(s.substr(i, length));
            }
        }
        i += length;
    }
    out.push_back('"');
}

void AppendScalar(std::string& out, const Value* value)
{
    if (value == nullptr) {
        out += "null";
        return;
    }
    switch (value->kind) {
    case Kind::Number:
        if (std::isfinite(value->number)) {
            out += NumberToString(value->number);
        } else {
            out += "null";
        }
        break;
    case Kind::String:
        AppendQuoted(out, value->String());
        break;
    case Kind::True:
        out += "true";
        break;
    case Kind::False:
        out += "false";
        break;
    default:
        out += "null";
    }
}

} // namespace

std::string Serialize(const Value& root)
{
    std::string out;
    if (root.kind == Kind::Undefined) {
        return out;
    }
    struct Frame
    {
        const Value* container;
        std::size_t next;
    };
    std::vector<Frame> stack;
    auto open = [&](const Value* value) {
        if (value != nullptr && (value->kind == Kind::Array || value->kind == Kind::Object)) {
            out.push_back(value->kind == Kind::Array ? '[' : '{');
            stack.push_back(Frame{value, 0});
        } else {
            AppendScalar(out, value);
        }
    };
    open(&root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        const Value* container = top.container;
        if (container->kind == Kind::Array) {
            if (top.next == container->Size()) {
                out.push_back(']');
                stack.pop_back();
                continue;
            }
            if (top.next > 0) {
                out.push_back(',');
            }
            const Value* item = container->Item(top.next++);
            open(item != nullptr && item->kind == Kind::Undefined ? nullptr : item);
        } else {
            // Members without a value are left out.
            while (top.next < container->Size() && container->Item(top.next)->kind == Kind::Undefined) {
                ++top.next;
            }
            if (top.next == container->Size()) {
                out.push_back('}');
                stack.pop_back();
                continue;
            }
            if (out.back() != '{') {
                out.push_back(',');
            }
            const std::size_t i = top.next++;
            AppendQuoted(out, container->Key(i));
            out.push_back(':');
            open(container->Item(i));
        }
    }
    return out;
}
} // namespace textaccess::json
