#include "page_charset.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "text/page_charsets.h"
#include "text/text.h"

namespace search {

namespace {

struct Label
{
    std::string_view name;
    PageCharset charset;
};

// The labels browsers give the charsets read here (the WHATWG Encoding Standard's table).
constexpr std::array kLabels = {
    Label{"unicode-1-1-utf-8", PageCharset::Utf8},
    Label{"unicode11utf8", PageCharset::Utf8},
    Label{"unicode20utf8", PageCharset::Utf8},
    Label{"utf-8", PageCharset::Utf8},
    Label{"utf8", PageCharset::Utf8},
    Label{"x-unicode20utf8", PageCharset::Utf8},
    Label{"chinese", PageCharset::Gb18030},
    Label{"csgb2312", PageCharset::Gb18030},
    Label{"csiso58gb231280", PageCharset::Gb18030},
    Label{"gb2312", PageCharset::Gb18030},
    Label{"gb_2312", PageCharset::Gb18030},
    Label{"gb_2312-80", PageCharset::Gb18030},
    Label{"gbk", PageCharset::Gb18030},
    Label{"iso-ir-58", PageCharset::Gb18030},
    Label{"x-gbk", PageCharset::Gb18030},
    Label{"gb18030", PageCharset::Gb18030},
    Label{"big5", PageCharset::Big5},
    Label{"big5-hkscs", PageCharset::Big5},
    Label{"cn-big5", PageCharset::Big5},
    Label{"csbig5", PageCharset::Big5},
    Label{"x-x-big5", PageCharset::Big5},
    Label{"unicodefffe", PageCharset::Utf16Be},
    Label{"utf-16be", PageCharset::Utf16Be},
    Label{"csunicode", PageCharset::Utf16Le},
    Label{"iso-10646-ucs-2", PageCharset::Utf16Le},
    Label{"ucs-2", PageCharset::Utf16Le},
    Label{"unicode", PageCharset::Utf16Le},
    Label{"unicodefeff", PageCharset::Utf16Le},
    Label{"utf-16", PageCharset::Utf16Le},
    Label{"utf-16le", PageCharset::Utf16Le},
};

// HTML's blanks.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The charset a meta's content attribute names: "charset", blanks, "=", blanks, then a quoted
// value or one up to a blank or ";".
std::optional<PageCharset> CharsetOfMetaContent(std::string_view content)
{
    constexpr std::string_view kName = "charset";
    std::size_t at = 0;
    while (true) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = at; i + kName.size() <= content.size(); ++i) {
            if (text::EqualsIgnoringCase(content.substr(i, kName.size()), kName)) {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos)
            return std::nullopt;
        std::size_t i = found + kName.size();
        while (i < content.size() && IsBlank(content[i]))
            ++i;
        if (i >= content.size() || content[i] != '=') {
            at = i;
            continue;
        }
        ++i;
        while (i < content.size() && IsBlank(content[i]))
            ++i;
        if (i >= content.size())
            return std::nullopt;
        if (content[i] == '"' || content[i] == '\'') {
            const std::size_t close = content.find(content[i], i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            return CharsetOfLabel(content.substr(i + 1, close - i - 1));
        }
        std::size_t end = i;
        while (end < content.size() && !IsBlank(content[end]) && content[end] != ';')
            ++end;
        return CharsetOfLabel(content.substr(i, end - i));
    }
}

// The browser's prescan over a page's first bytes; running out of bytes ends it with nothing.
class Prescan
{
public:
    explicit Prescan(std::string_view head) : head_(head) {}

    std::optional<PageCharset> Run()
    {
        while (at_ < head_.size()) {
            if (Ahead("<!--")) {
                const std::size_t end = head_.find("-->", at_ + 2);
                if (end == std::string_view::npos)
                    return std::nullopt;
                at_ = end + 2;
            } else if (AheadIgnoringCase("<meta") && at_ + 5 < head_.size() &&
                       (IsBlank(head_[at_ + 5]) || head_[at_ + 5] == '/')) {
                at_ += 6;
                PageCharset declared = PageCharset::Utf8;
                const MetaResult result = Meta(declared);
                if (result == MetaResult::OutOfBytes)
                    return std::nullopt;
                if (result == MetaResult::Declares)
                    return declared;
            } else if (head_[at_] == '<' && (IsLetterAt(at_ + 1) || (At(at_ + 1) == '/' && IsLetterAt(at_ + 2)))) {
                while (at_ < head_.size() && !IsBlank(head_[at_]) && head_[at_] != '>')
                    ++at_;
                Attribute attribute;
                while (true) {
                    const AttributeResult result = NextAttribute(attribute);
                    if (result == AttributeResult::OutOfBytes)
                        return std::nullopt;
                    if (result == AttributeResult::None)
                        break;
                }
            } else if (Ahead("<!") || Ahead("</") || Ahead("<?")) {
                const std::size_t end = head_.find('>', at_ + 1);
                if (end == std::string_view::npos)
                    return std::nullopt;
                at_ = end;
            }
            ++at_;
        }
        return std::nullopt;
    }

private:
    struct Attribute
    {
        std::string name;
        std::string value;
    };
    enum class AttributeResult { Found, None, OutOfBytes };
    enum class MetaResult { Declares, Nothing, OutOfBytes };

    char At(std::size_t i) const { return i < head_.size() ? head_[i] : '\0'; }
    bool IsLetterAt(std::size_t i) const
    {
        const char c = Lower(At(i));
        return c >= 'a' && c <= 'z';
    }
    bool Ahead(std::string_view s) const { return head_.substr(at_, s.size()) == s; }
    bool AheadIgnoringCase(std::string_view s) const
    {
        return text::EqualsIgnoringCase(head_.substr(at_, s.size()), s);
    }

    // One meta element's attributes: whether it declares a charset read here (then in `declared`);
    // when it does not, the prescan goes on.
    MetaResult Meta(PageCharset& declared)
    {
        std::vector<std::string> seen;
        bool gotPragma = false;
        std::optional<bool> needPragma;
        std::optional<PageCharset> charset;
        bool charsetFailed = false;
        Attribute attribute;
        while (true) {
            const AttributeResult result = NextAttribute(attribute);
            if (result == AttributeResult::OutOfBytes)
                return MetaResult::OutOfBytes;
            if (result == AttributeResult::None)
                break;
            if (std::find(seen.begin(), seen.end(), attribute.name) != seen.end())
                continue;
            seen.push_back(attribute.name);
            if (attribute.name == "http-equiv") {
                gotPragma = gotPragma || attribute.value == "content-type";
            } else if (attribute.name == "content") {
                if (!charset && !charsetFailed) {
                    if (const std::optional<PageCharset> named = CharsetOfMetaContent(attribute.value)) {
                        charset = named;
                        needPragma = true;
                    }
                }
            } else if (attribute.name == "charset") {
                charset = CharsetOfLabel(attribute.value);
                charsetFailed = !charset;
                needPragma = false;
            }
        }
        if (!needPragma || (*needPragma && !gotPragma) || !charset)
            return MetaResult::Nothing;
        // A page that names UTF-16 in its own bytes cannot be UTF-16: those bytes are ASCII.
        const bool utf16 = *charset == PageCharset::Utf16Le || *charset == PageCharset::Utf16Be;
        declared = utf16 ? PageCharset::Utf8 : *charset;
        return MetaResult::Declares;
    }

    // The next attribute of a tag, names and values in lower case; None at the tag's end.
    AttributeResult NextAttribute(Attribute& attribute)
    {
        attribute.name.clear();
        attribute.value.clear();
        while (at_ < head_.size() && (IsBlank(head_[at_]) || head_[at_] == '/'))
            ++at_;
        if (at_ >= head_.size())
            return AttributeResult::OutOfBytes;
        if (head_[at_] == '>')
            return AttributeResult::None;
        // The name.
        while (true) {
            if (at_ >= head_.size())
                return AttributeResult::OutOfBytes;
            const char c = head_[at_];
            if (c == '=' && !attribute.name.empty()) {
                ++at_;
                return Value(attribute);
            }
            if (IsBlank(c))
                break;
            if (c == '/' || c == '>')
                return AttributeResult::Found;
            attribute.name.push_back(Lower(c));
            ++at_;
        }
        while (at_ < head_.size() && IsBlank(head_[at_]))
            ++at_;
        if (at_ >= head_.size())
            return AttributeResult::OutOfBytes;
        if (head_[at_] != '=')
            return AttributeResult::Found;
        ++at_;
        return Value(attribute);
    }

    AttributeResult Value(Attribute& attribute)
    {
        while (at_ < head_.size() && IsBlank(head_[at_]))
            ++at_;
        if (at_ >= head_.size())
            return AttributeResult::OutOfBytes;
        const char first = head_[at_];
        if (first == '"' || first == '\'') {
            const std::size_t close = head_.find(first, at_ + 1);
            if (close == std::string_view::npos)
                return AttributeResult::OutOfBytes;
            for (std::size_t i = at_ + 1; i < close; ++i)
                attribute.value.push_back(Lower(head_[i]));
            at_ = close + 1;
            return AttributeResult::Found;
        }
        if (first == '>')
            return AttributeResult::Found;
        while (at_ < head_.size() && !IsBlank(head_[at_]) && head_[at_] != '>')
            attribute.value.push_back(Lower(head_[at_++]));
        return at_ < head_.size() ? AttributeResult::Found : AttributeResult::OutOfBytes;
    }

    std::string_view head_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<PageCharset> CharsetOfLabel(std::string_view label)
{
    // Blanks and quotes around the label do not count.
    while (!label.empty() && (IsBlank(label.front()) || label.front() == '"' || label.front() == '\''))
        label.remove_prefix(1);
    while (!label.empty() && (IsBlank(label.back()) || label.back() == '"' || label.back() == '\''))
        label.remove_suffix(1);
    for (const Label& known : kLabels) {
        if (text::EqualsIgnoringCase(label, known.name))
            return known.charset;
    }
    return std::nullopt;
}

std::optional<PageCharset> CharsetOfContentType(std::string_view contentType)
{
    // The parameters after the type, split at semicolons outside quoted values; the first
    // charset parameter counts.
    std::size_t at = contentType.find(';');
    while (at != std::string_view::npos && at < contentType.size()) {
        ++at;
        const std::size_t equals = contentType.find_first_of("=;", at);
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view name = TrimBlanks(contentType.substr(at, equals - at));
        if (contentType[equals] == ';') {
            at = equals;
            continue;
        }
        std::size_t i = equals + 1;
        while (i < contentType.size() && IsBlank(contentType[i]))
            ++i;
        std::string value;
        if (i < contentType.size() && contentType[i] == '"') {
            for (++i; i < contentType.size() && contentType[i] != '"'; ++i) {
                if (contentType[i] == '\\' && i + 1 < contentType.size())
                    ++i;
                value.push_back(contentType[i]);
            }
            at = contentType.find(';', i);
        } else {
            const std::size_t end = contentType.find(';', i);
            value = std::string(contentType.substr(i, end == std::string_view::npos ? end : end - i));
            at = end;
        }
        if (text::EqualsIgnoringCase(name, "charset"))
            return CharsetOfLabel(value);
    }
    return std::nullopt;
}

std::optional<PageCharset> CharsetOfMeta(std::string_view head)
{
    return Prescan(head).Run();
}

PageCharset DetectPageCharset(std::string_view body, std::string_view contentType)
{
    if (const std::optional<PageCharset> declared = CharsetOfContentType(contentType))
        return *declared;
    if (body.starts_with("\xEF\xBB\xBF"))
        return PageCharset::Utf8;
    if (body.starts_with("\xFE\xFF"))
        return PageCharset::Utf16Be;
    if (body.starts_with("\xFF\xFE"))
        return PageCharset::Utf16Le;
    return CharsetOfMeta(body.substr(0, kPrescanBytes)).value_or(PageCharset::Utf8);
}

Text PageBodyToText(const Bytes& body, std::string_view contentType)
{
    const std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
    switch (DetectPageCharset(bytes, contentType)) {
    case PageCharset::Gb18030:
        return text::Gb18030PageToText(bytes);
    case PageCharset::Big5:
        return text::Big5PageToText(bytes);
    case PageCharset::Utf16Le:
        return text::Utf16PageToText(bytes, false);
    case PageCharset::Utf16Be:
        return text::Utf16PageToText(bytes, true);
    case PageCharset::Utf8:
        break;
    }
    return text::Utf8PageToText(bytes);
}

} // namespace search
