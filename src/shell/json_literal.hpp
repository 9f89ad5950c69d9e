// Strings written into scripts as JSON string literals: quotes, backslashes and control characters
// escaped, every other character unchanged, so no value can change the structure of a script.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::shell {

std::string json_literal(std::string_view text);

// `script` with its one `placeholder` replaced by `value`.
std::string fill_script(std::string_view script, std::string_view placeholder, std::string_view value);

}  // namespace kelvo::shell
