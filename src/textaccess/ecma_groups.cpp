#include "ecma_translator.h"

#include <algorithm>

#include "pcre_syntax.h"

// The numbers of the translation's groups: marks while it is made, numbers once it is done.
namespace textaccess {

namespace {

// Marks in the translation, which PCRE2 syntax as written here (ASCII) never holds otherwise.
constexpr char16_t kAddedOpen = 0xE000;
constexpr char16_t kAddedClose = 0xE001;
constexpr char16_t kAddedReferenceOpen = 0xE002;
constexpr char16_t kAddedReferenceClose = 0xE003;
constexpr char16_t kGroupReferenceOpen = 0xE004;
constexpr char16_t kGroupReferenceClose = 0xE005;

std::u16string MarkedNumber(char16_t open, int number, char16_t close)
{
    std::u16string marked(1, open);
    AppendNumber(marked, static_cast<unsigned long>(number));
    marked.push_back(close);
    return marked;
}

// The number after the mark at `at` up to the mark `close`, moving `at` onto that mark.
int ReadMarked(std::u16string_view text, std::size_t& at, char16_t close)
{
    int number = 0;
    for (++at; at < text.size() && text[at] != close; ++at) {
        number = number * 10 + (text[at] - '0');
    }
    return number;
}

} // namespace

std::u16string Translator::Marked(char16_t mark, int number)
{
    return MarkedNumber(mark, number, static_cast<char16_t>(mark + 1));
}

void Translator::CopyGroups()
{
    if (copiedGroups_ == 0) {
        return;
    }
    // Inner groups were marked first, so a copy of an outer one holds their copies.
    for (int copy = 0; copy < copiedGroups_; ++copy) {
        const std::u16string start = Marked(kCopyStart, copy);
        const std::u16string end = Marked(kCopyEnd, copy);
        const std::u16string place = Marked(kCopy, copy);
        const std::size_t from = out_.find(start) + start.size();
        const std::size_t to = out_.find(end);
        std::u16string text = out_.substr(from, to - from);
        out_.replace(out_.find(place), place.size(), text);
    }
    std::u16string cleaned;
    cleaned.reserve(out_.size());
    for (std::size_t i = 0; i < out_.size(); ++i) {
        const char16_t c = out_[i];
        if (c == kCopyStart || c == kCopyEnd) {
            ReadMarked(out_, i, static_cast<char16_t>(c + 1));
        } else {
            cleaned.push_back(c);
        }
    }
    out_ = std::move(cleaned);
}

std::u16string Translator::GroupReference(int ecmaGroup)
{
    return MarkedNumber(kGroupReferenceOpen, ecmaGroup, kGroupReferenceClose);
}

std::u16string Translator::AddedGroup(int& id)
{
    id = addedGroups_++;
    return u"(" + MarkedNumber(kAddedOpen, id, kAddedClose) + u")";
}

std::u16string Translator::AddedReference(int id)
{
    return MarkedNumber(kAddedReferenceOpen, id, kAddedReferenceClose);
}

std::vector<int> Translator::NumberGroups()
{
    std::vector<int> ecma(static_cast<std::size_t>(groupCount_) + 1, 0);
    std::vector<int> added(static_cast<std::size_t>(addedGroups_), 0);
    int number = 0;
    int real = 0;
    // Open groups; for a branch reset, the numbers at its start and the highest an alternative reached.
    struct Open
    {
        bool reset;
        int number;
        int real;
        int highest;
        int highestReal;
    };
    std::vector<Open> open;
    for (std::size_t i = 0; i < out_.size(); ++i) {
        const char16_t c = out_[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '|' && !open.empty() && open.back().reset) {
            Open& reset = open.back();
            reset.highest = std::max(reset.highest, number);
            reset.highestReal = std::max(reset.highestReal, real);
            number = reset.number;
            real = reset.real;
            continue;
        }
        if (c == ')' && !open.empty()) {
            if (open.back().reset) {
                number = std::max(number, open.back().highest);
                real = std::max(real, open.back().highestReal);
            }
            open.pop_back();
            continue;
        }
        if (c != '(') {
            continue;
        }
        const bool reset = i + 2 < out_.size() && out_[i + 1] == '?' && out_[i + 2] == '|';
        open.push_back({reset, number, real, number, real});
        if (i + 1 >= out_.size() || (out_[i + 1] != '?' && out_[i + 1] != '*')) {
            ++number;
            if (i + 1 < out_.size() && out_[i + 1] == kAddedOpen) {
                std::size_t at = i + 1;
                added[static_cast<std::size_t>(ReadMarked(out_, at, kAddedClose))] = number;
            } else if (real < groupCount_) {
                ecma[static_cast<std::size_t>(++real)] = number;
            }
        }
    }
    if (addedGroups_ == 0 && !backReference_) {
        return ecma;
    }
    std::u16string numbered;
    numbered.reserve(out_.size());
    for (std::size_t i = 0; i < out_.size(); ++i) {
        const char16_t c = out_[i];
        if (c == kAddedOpen) {
            ReadMarked(out_, i, kAddedClose);
        } else if (c == kAddedReferenceOpen) {
            const int id = ReadMarked(out_, i, kAddedReferenceClose);
            AppendNumber(numbered, static_cast<unsigned long>(added[static_cast<std::size_t>(id)]));
        } else if (c == kGroupReferenceOpen) {
            const int group = ReadMarked(out_, i, kGroupReferenceClose);
            AppendNumber(numbered, static_cast<unsigned long>(ecma[static_cast<std::size_t>(group)]));
        } else {
            numbered.push_back(c);
        }
    }
    out_ = std::move(numbered);
    return ecma;
}

} // namespace textaccess
