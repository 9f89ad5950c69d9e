// The page bridge's command dispatcher: named commands with a JSON object of arguments, answered once
// with a JSON result or an error text. Commands are added by name; a name that matches none is left to
// the bridge, which rejects it with its own not-found error.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/platform.hpp"

namespace kelvo::shell {

struct App;

class CommandDispatcher {
 public:
  // `window` is the label of the calling window, supplied by the bridge.
  using Command =
      std::function<void(App& app, const std::string& window, const nlohmann::json& args, platform::Responder)>;

  void add(std::string name, Command command);
  // False when no command has this name (compared byte for byte); otherwise the command has been
  // handed the call and answers through `respond`.
  bool dispatch(App& app, const platform::CommandCall& call, platform::Responder respond) const;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// The bridge's invalid-argument error: names the key and the command.
std::string invalid_argument(std::string_view command, std::string_view key);

}  // namespace kelvo::shell
