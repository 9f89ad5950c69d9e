// The assistant's face as the application's icon: every window's default icon shows the face the
// principal instance's page reported last, kept in the state file `avatar` for the next start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/state.hpp"
#include "shell/state_files.hpp"

namespace kelvo::shell {

struct App;

inline constexpr std::string_view AVATAR_FILE = "avatar";
// The seventh face has no picture: it gives the application its own icon back.
inline constexpr std::string_view OWN_ICON_AVATAR = "avatar-07";

// The 512 × 512 tile of a face (`avatar-01` to `avatar-06`); absent for any other name.
std::optional<std::span<const std::uint8_t>> avatar_picture(std::string_view name);

// The saved face: the trimmed file, absent when it is missing, unreadable or blank.
std::optional<std::string> read_avatar(const ConfigDirectory& directory);

// Shows the face as the icon unless it is already shown or unknown; `save` also writes the `avatar` file.
void apply_avatar(App& app, std::string_view name, bool save);

// A page reported its assistant's face: remembered for its instance, shown and saved for the principal.
void report_avatar(App& app, std::string_view window, const std::string& face);

// The face the principal instance's page reported in this run, or the application's own icon.
void follow_principal_avatar(App& app);

}  // namespace kelvo::shell
