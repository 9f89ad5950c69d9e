/*
 * Looks up page commands by name and hands them their parsed arguments and the responder.
 */
#include "shell/commands.hpp"

namespace kelvo::shell {

// Adding a name again replaces the earlier command.
void CommandDispatcher::add(std::string name, Command command) { commands_[std::move(name)] = std::move(command); }

bool CommandDispatcher::dispatch(App& app, const platform::CommandCall& call, platform::Responder respond) const {
  auto found = commands_.find(call.command);
  if (found == commands_.end()) return false;
  // With exceptions off, malformed text gives a discarded value, which is not an object and so is
  // refused below like "[]".
  auto args = nlohmann::json::parse(call.args_json, nullptr, /*allow_exceptions=*/false);
  if (!args.is_object()) {
    respond(platform::CommandReply::failure("invalid args for command " + call.command + ": not a JSON object"));
    // True although the arguments were refused: the name was known and the reply has been sent.
    return true;
  }
  found->second(app, call.window, args, std::move(respond));
  return true;
}

std::string invalid_argument(std::string_view command, std::string_view key) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`");
  return text;
}

}  // namespace kelvo::shell
