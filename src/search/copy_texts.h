#pragma once

#include <vector>

#include "search/controls.h"

// What the links list's copy items put on the clipboard.
namespace search {

// "link 提取码: password", or the link alone when there is no password.
Text LinkWithPassword(const Text& link, const Text& password);

// One line per row (link, password), each as LinkWithPassword; rows without a link are left out.
Text LinksWithPasswords(const std::vector<Row>& rows);

} // namespace search
