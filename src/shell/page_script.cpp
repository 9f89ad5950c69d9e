#include "shell/page_script.hpp"

namespace kelvo::shell {

std::string fill_script(std::string_view script, const nlohmann::json& args) {
  static constexpr std::string_view token = "__KELVO_ARGS__";
  std::string text(script);
  if (auto at = text.find(token); at != std::string::npos) {
    text.replace(at, token.size(), args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  return text;
}

}  // namespace kelvo::shell
