// UTF-8 checks for text that comes from files and request paths.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::shell {

// The text with each maximal invalid UTF-8 subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace kelvo::shell
