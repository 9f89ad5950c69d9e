// The application's build-time configuration: identity, the one declared window, the link scheme, the
// updater's settings and the embedded web client. Values live in app_configuration.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"

namespace kelvo::configuration {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  bool operator==(const SemanticVersion&) const = default;
};

// What the application reports about itself.
struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct DeclaredWindow {
  std::string label;
  std::string url;
  bool create = true;  // false: the shell opens every window itself
  std::optional<std::string> additional_browser_args;
  std::string title;
  double width = 800;
  double height = 600;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // HTTPS address of the release description
  std::string pubkey;                  // Base64 of the minisign public-key file
};

// The default service, as configuration/web.json names it for the shell and the web client alike: its
// API host (server addresses) and its web host (the pages people open) are shown under its own name.
struct DefaultService {
  std::string api_host;
  std::string instance_name;
  std::string web_host;  // where its web client is served
};

struct AppConfiguration {
  std::string product_name;
  std::string version;
  std::string identifier;  // names the per-user configuration directory of the state files
  std::vector<DeclaredWindow> windows;
  std::string frontend_dist;  // the built web client, relative to this folder
  std::vector<std::string> bundle_icons;
  std::optional<std::string> content_security_policy;  // none: index.html carries its own policy
  std::vector<std::string> deep_link_schemes;
  UpdaterSettings updater;
};

// What start-up hands to the application: the record, what it reports about itself and the files
// it serves on the local origin.
struct AppContext {
  AppConfiguration configuration;
  PackageInfo package;
  shell::AssetTable assets;
  std::vector<std::string> script_hashes;
};

inline constexpr std::string_view PRODUCT_NAME = "Kelvo";
inline constexpr std::string_view LINK_SCHEME = "kelvo";
inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// The default service's hosts and instance name, used to name instances.
const DefaultService& default_service();

AppConfiguration app_configuration();
PackageInfo package_info();

// Builds the context from the generated table of embedded files and the hashes of its scripts.
AppContext build_context(std::span<const shell::EmbeddedFile> files, std::span<const std::string_view> script_hashes);

// The additional browser arguments of the declared window `main`, when it has any.
std::optional<std::string> main_browser_args(const std::vector<DeclaredWindow>& windows);

}  // namespace kelvo::configuration
