// The permission set: which facility commands (`plugin:<facility>|<command>`) the pages of which windows
// may call, and the scopes of the opener. Commands of the shell itself are not listed: every page may call
// them. Values live in permission_set.cpp.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::configuration {

struct CommandGrant {
  std::vector<std::string> windows;  // glob patterns over window labels
  std::optional<int> scope;          // a command scope's id
};

struct PermissionSet {
  // Key: "<facility>|<command>". Every grant is for pages of the local origin only.
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;
  // Allow patterns (globs over the whole URL) by command scope id, and by facility for the global scopes.
  std::map<int, std::vector<std::string>> command_scopes;
  std::map<std::string, std::vector<std::string>, std::less<>> global_scopes;
  // The facilities the application knows; a command of another facility is not found.
  std::vector<std::string> facilities;
};

const PermissionSet& permission_set();

}  // namespace kelvo::configuration
