#pragma once

#include <string_view>
#include <vector>

#include "search/controls.h"

// What the links list's copy items put on the clipboard.
namespace search {

// What is copied as a link or an address: one line, every C0 control (CR, LF and tab among them)
// left out, as a browser drops them from an address, so a paste never runs a second line.
Text CopiedLine(std::string_view text);
// The same in place: a text that holds no control is kept as it is, without a copy.
Text CopiedLine(Text&& text);

// What is copied as a name or a password: NUL and the other C0 controls left out, tab kept.
Text CopiedName(std::string_view text);

// "link 提取码: password", or the link alone when there is no password; one line (CopiedLine of
// both). Empty when the link is.
Text LinkWithPassword(const Text& link, const Text& password);

// One line per row (link, password), each as LinkWithPassword; rows without a link are left out.
Text LinksWithPasswords(const std::vector<Row>& rows);

} // namespace search
