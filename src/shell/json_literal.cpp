#include "shell/json_literal.hpp"

#include <nlohmann/json.hpp>

namespace kelvo::shell {

std::string json_literal(std::string_view text) {
  // Bytes that are not UTF-8 become U+FFFD rather than failing: a literal can always be written.
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string fill_script(std::string_view script, std::string_view placeholder, std::string_view value) {
  std::string text(script);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

}  // namespace kelvo::shell
