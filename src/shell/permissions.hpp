// The permission check of facility commands (`plugin:<facility>|<command>`) against the permission set,
// before any of them runs; and the opener's scopes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvo::shell {

inline constexpr std::string_view FACILITY_PREFIX = "plugin:";

// A whole-text glob: "*" stands for any run of characters, "/" included; everything else is literal and
// case-sensitive.
bool glob_matches(std::string_view pattern, std::string_view text);

// The refusal of a call of `command` from a page of `window`: "Command … not allowed by ACL" when no grant
// covers the window, "Command … not found" for a facility the application does not know. nullopt when the
// call may run (and for the shell's own commands, which every page may call).
std::optional<std::string> refuse_call(std::string_view window, std::string_view command);

// True for the URLs the opener hands to other programs: those matching an allow pattern of the opener's
// scopes (http, https, mailto, tel, maps, geo and sms).
bool opener_allows(std::string_view url);

}  // namespace kelvo::shell
