/*
 * Keeps the application's icon in step with the face reported for the principal instance.
 * `report_avatar` records a face per window instance and passes the principal's on to
 * `apply_avatar`, which changes the icon and can save the name. `follow_principal_avatar` picks
 * the icon again from those recorded faces, without saving.
 */
#include "shell/avatar.hpp"

#include <array>
#include <utility>

#include "resources/avatar_01.hpp"
#include "resources/avatar_02.hpp"
#include "resources/avatar_03.hpp"
#include "resources/avatar_04.hpp"
#include "resources/avatar_05.hpp"
#include "resources/avatar_06.hpp"
#include "shell/app.hpp"
#include "shell/registry.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

// The spans point at the compiled-in pictures, so a caller gets a view and no copy is made.
std::optional<std::span<const std::uint8_t>> avatar_picture(std::string_view name) {
  static const std::array<std::pair<std::string_view, std::span<const std::uint8_t>>, 6> pictures{{
      {"avatar-01", resources::avatar_01},
      {"avatar-02", resources::avatar_02},
      {"avatar-03", resources::avatar_03},
      {"avatar-04", resources::avatar_04},
      {"avatar-05", resources::avatar_05},
      {"avatar-06", resources::avatar_06},
  }};
  for (const auto& [known, bytes] : pictures) {
    if (known == name) return bytes;
  }
  return std::nullopt;
}

// The name is not checked against the known faces here; `apply_avatar` ignores one it does not
// know.
std::optional<std::string> read_avatar(const ConfigDirectory& directory) {
  auto text = read_state_file(directory.file(AVATAR_FILE));
  if (!text) return std::nullopt;
  auto name = trim_ascii_whitespace(*text);
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

void apply_avatar(App& app, std::string_view name, bool save) {
  app.avatar.current.with([&](std::optional<std::string>& current) {
    if (current == name) return;
    std::optional<std::vector<std::uint8_t>> picture;
    if (name != OWN_ICON_AVATAR) {
      auto bytes = avatar_picture(name);
      if (!bytes) return;  // an unknown face changes nothing
      picture.emplace(bytes->begin(), bytes->end());
    }
    (void)app.platform.set_app_icon(std::move(picture));
    current = std::string(name);
    if (save) (void)write_state_file(app.config_directory().file(AVATAR_FILE), name);
  });
}

void report_avatar(App& app, std::string_view window, const std::string& face) {
  auto id = window_index(window);
  if (!id) return;
  // Faces of other instances are recorded too, so that `follow_principal_avatar` finds them if one
  // becomes the principal.
  app.avatar.by_instance.with([&](auto& faces) { faces[*id] = face; });
  if (*id == principal_index(app.clouds)) apply_avatar(app, face, true);
}

void follow_principal_avatar(App& app) {
  const InstanceId principal = principal_index(app.clouds);
  std::string face = app.avatar.by_instance.with([&](auto& faces) {
    auto it = faces.find(principal);
    return it == faces.end() ? std::string(OWN_ICON_AVATAR) : it->second;
  });
  apply_avatar(app, face, false);
}

}  // namespace kelvo::shell
