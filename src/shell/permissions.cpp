/*
 * Judges calls and addresses by comparing them with patterns from the configured permission set.
 * refuse_call tries the window against the patterns granted for a command, and opener_allows tries
 * a URL against the opener's scopes; both rest on glob_matches. No state is kept here, and a
 * refusal comes back as text.
 */
#include "shell/permissions.hpp"

#include <algorithm>
#include <vector>

#include "permission_set.hpp"

namespace kelvo::shell {

namespace {

std::string not_allowed(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }
std::string not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  // Greedy matching with one backtrack point: the position after the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // Tested before the literal case, so a "*" in the text cannot use up the pattern's star as an
    // ordinary character.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character and matching resumes after it. For "a*bc" on
      // "abbc", "c" fails on the second "b", the star takes the first "b", and "bc" then fits.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<std::string> refuse_call(std::string_view window, std::string_view command) {
  if (!command.starts_with(FACILITY_PREFIX)) return std::nullopt;
  const auto& set = configuration::permission_set();
  std::string_view key = command.substr(FACILITY_PREFIX.size());
  auto bar = key.find('|');
  if (bar == std::string_view::npos || std::ranges::find(set.facilities, key.substr(0, bar)) == set.facilities.end()) {
    return not_found(command);
  }
  // The key is the whole "facility|command", so an ungranted command of a known facility is "not
  // allowed", not "not found".
  auto grants = set.allowed.find(key);
  if (grants == set.allowed.end()) return not_allowed(command);
  for (const auto& grant : grants->second) {
    for (const auto& pattern : grant.windows) {
      if (glob_matches(pattern, window)) return std::nullopt;
    }
  }
  return not_allowed(command);
}

bool opener_allows(std::string_view url) {
  const auto& set = configuration::permission_set();
  auto matches = [url](const std::vector<std::string>& patterns) {
    return std::ranges::any_of(patterns, [url](const std::string& pattern) { return glob_matches(pattern, url); });
  };
  // at() throws when the key is absent: the set must hold "opener|open_url" and each scope its
  // grants name.
  for (const auto& grant : set.allowed.at("opener|open_url")) {
    if (grant.scope && matches(set.command_scopes.at(*grant.scope))) return true;
  }
  auto global = set.global_scopes.find("opener");
  return global != set.global_scopes.end() && matches(global->second);
}

}  // namespace kelvo::shell
