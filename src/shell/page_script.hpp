// Filling the templates of src/shell/scripts.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvo::shell {

// A script as the shell evaluates it: its one __KELVO_ARGS__ token replaced by `args` written as JSON
// (a valid script expression, so no value can change the script's structure; bytes that are not UTF-8
// become U+FFFD).
std::string fill_script(std::string_view script, const nlohmann::json& args);

}  // namespace kelvo::shell
