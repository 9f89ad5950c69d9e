// The application's build-time configuration values.
#include "app_configuration.hpp"

#include <algorithm>

#include "default_service.hpp"
#include "product_version.hpp"

namespace kelvo::configuration {

namespace {

// The version as text, for the configuration record. package_info() reports it as the three
// numbers below, so both are taken from package_json to stay in step.
constexpr std::string_view VERSION = package_json::VERSION;
constexpr SemanticVersion SEMANTIC_VERSION{package_json::VERSION_MAJOR, package_json::VERSION_MINOR,
                                           package_json::VERSION_PATCH};
constexpr std::string_view IDENTIFIER = "com.tessaran.kelvo";

// Kept as the browser arguments of the declared window; every window the shell builds receives them.
constexpr std::string_view MAIN_BROWSER_ARGS =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,msSpeechRecognitionServiceUseCetoService";

constexpr std::string_view UPDATE_ENDPOINT = "https://updates.kelvo.app/latest.json";
// Base64 of the minisign public-key file that signs update packages (key id F63548BC9E0D2441).
constexpr std::string_view UPDATE_PUBKEY =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IEY2MzU0OEJDOUUwRDI0NDEKUldSQkpBMmV2RWcxOXNYaGYvOGp4alVa"
    "VnZsNmloTDFEaWxtZEJkYlY5b3V6eUdlS1hNZ1NtUHQK";

}  // namespace

// Built on the first call and shared by every later one. The returned reference stays valid until
// static objects are destroyed at exit, so callers may keep it without copying.
const DefaultService& default_service() {
  static const DefaultService service{std::string(web_json::DEFAULT_API_HOST),
                                      std::string(web_json::DEFAULT_SERVICE_NAME),
                                      std::string(web_json::DEFAULT_WEB_HOST)};
  return service;
}

// Makes a new record on each call, with the constants copied into strings it owns, so a caller can
// change or move its copy without touching another's. Fields must stay in their order of
// declaration: designated initializers do not compile otherwise.
AppConfiguration app_configuration() {
  return AppConfiguration{
      .product_name = std::string(PRODUCT_NAME),
      .version = std::string(VERSION),
      .identifier = std::string(IDENTIFIER),
      .windows = {DeclaredWindow{
          .label = std::string(MAIN_WINDOW_LABEL),
          .url = "index.html",
          .create = false,
          .additional_browser_args = std::string(MAIN_BROWSER_ARGS),
          .title = "",
          .width = 800,
          .height = 600,
      }},
      .frontend_dist = "../www",
      // Made by icons/generate. No .icns: a macOS format, of no use on Linux, and nothing here writes it.
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico"},
      .content_security_policy = std::nullopt,
      .deep_link_schemes = {std::string(LINK_SCHEME)},
      .updater = {.endpoints = {std::string(UPDATE_ENDPOINT)}, .pubkey = std::string(UPDATE_PUBKEY)},
  };
}

PackageInfo package_info() {
  return PackageInfo{
      .name = std::string(PRODUCT_NAME),
      .version = SEMANTIC_VERSION,
      .authors = "",
      .description = "Kelvo — le front web dans une coquille de bureau",
      .package_name = "kelvo-desktop",
  };
}

// Each script hash is copied into a string of its own, so the context does not depend on the
// `script_hashes` span once this returns.
AppContext build_context(std::span<const shell::EmbeddedFile> files, std::span<const std::string_view> script_hashes) {
  return AppContext{
      .configuration = app_configuration(),
      .package = package_info(),
      .assets = shell::AssetTable(files),
      .script_hashes = {script_hashes.begin(), script_hashes.end()},
  };
}

// Gives nullopt in two cases: no window bears the label, or the one that does has no arguments
// set. An empty string, by contrast, comes back as a value. If labels repeat, the first in the
// list counts.
std::optional<std::string> main_browser_args(const std::vector<DeclaredWindow>& windows) {
  auto main = std::ranges::find(windows, MAIN_WINDOW_LABEL, &DeclaredWindow::label);
  if (main == windows.end()) return std::nullopt;
  return main->additional_browser_args;
}

}  // namespace kelvo::configuration
