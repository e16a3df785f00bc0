#include "search/copy_texts.h"

#include "search/control_table.h"
#include "search/search_texts.h"

namespace search {

Text LinkWithPassword(const Text& link, const Text& password)
{
    return password.empty() ? link : link + Text(kPasswordLabel) + password;
}

Text LinksWithPasswords(const std::vector<Row>& rows)
{
    constexpr auto link = static_cast<std::size_t>(LinkColumn::Link);
    constexpr auto password = static_cast<std::size_t>(LinkColumn::Password);
    Text lines;
    for (const Row& row : rows) {
        if (row.size() <= link || row[link].empty())
            continue;
        if (!lines.empty())
            lines += '\n';
        lines += LinkWithPassword(row[link], row.size() > password ? row[password] : Text());
    }
    return lines;
}

} // namespace search
