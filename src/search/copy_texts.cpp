#include "search/copy_texts.h"

#include <algorithm>

#include "search/control_table.h"
#include "search/search_texts.h"

namespace search {

namespace {

// No GB18030 character holds a byte below 0x20 but the control it is, so bytes can be dropped.
template <typename Drop>
Text Without(std::string_view text, Drop drop)
{
    Text out;
    out.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(out), [&](char c) { return !drop(c); });
    return out;
}

bool IsC0Control(char c)
{
    return static_cast<unsigned char>(c) < 0x20;
}

} // namespace

Text CopiedLine(std::string_view text)
{
    return Without(text, IsC0Control);
}

Text CopiedLine(Text&& text)
{
    // Addresses almost never hold a control: look before rewriting.
    const auto first = std::find_if(text.begin(), text.end(), IsC0Control);
    if (first != text.end())
        text.erase(std::remove_if(first, text.end(), IsC0Control), text.end());
    return std::move(text);
}

Text CopiedName(std::string_view text)
{
    return Without(text, [](char c) { return IsC0Control(c) && c != '\t'; });
}

Text LinkWithPassword(const Text& link, const Text& password)
{
    Text line = CopiedLine(link);
    const Text pass = CopiedLine(password);
    if (line.empty() || pass.empty())
        return line;
    return line + Text(kPasswordLabel) + pass;
}

Text LinksWithPasswords(const std::vector<Row>& rows)
{
    constexpr auto link = static_cast<std::size_t>(LinkColumn::Link);
    constexpr auto password = static_cast<std::size_t>(LinkColumn::Password);
    Text lines;
    for (const Row& row : rows) {
        if (row.size() <= link)
            continue;
        const Text line = LinkWithPassword(row[link], row.size() > password ? row[password] : Text());
        if (line.empty())
            continue;
        if (!lines.empty())
            lines += '\n';
        lines += line;
    }
    return lines;
}

} // namespace search
