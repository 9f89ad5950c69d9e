// The update check: at most once an hour, a release description from the update server; a newer patch
// release is offered in a dialog, a newer minor or major release is installed without asking. The
// package is the new executable: downloaded beside the running one, its minisign signature checked, then
// renamed over it; every instance page shows a banner for four seconds and the program restarts.
// Failures end the check with one "updater: " line on standard error; nothing is shown to the user.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_configuration.hpp"
#include "platform/platform.hpp"
#include "shell/https.hpp"
#include "shell/state_files.hpp"

namespace kelvo::shell {

struct App;

inline constexpr std::string_view UPDATE_PLATFORM_KEY = "linux-x86_64";
inline constexpr std::uint64_t UPDATE_CHECK_INTERVAL = 3600;  // seconds
inline constexpr auto RESTART_PAUSE = std::chrono::seconds(4);
inline constexpr std::uint64_t RELEASE_MAX_BYTES = 1 << 20;
inline constexpr std::uint64_t PACKAGE_MAX_BYTES = std::uint64_t{512} << 20;
// Holds the Unix seconds of the last check, so that a restart (after an update) waits out the same hour.
inline constexpr std::string_view LAST_UPDATE_CHECK_FILE = "last-update-check";

// A semantic version with its pre-release and build parts, ordered as semantic versioning orders them
// (the build metadata breaks the last ties, so that two different versions never compare equal).
struct ReleaseVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers; empty: a release
  std::string build;
};
std::optional<ReleaseVersion> parse_release_version(std::string_view text);
std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b);

// The version a package's signed trusted comment names, as written there: a release is signed with the
// comment "kelvo <version>", optionally followed by a space and more ("kelvo 1.60.0 linux-x86_64").
// Absent for any other comment.
std::optional<std::string> signed_release_version(std::string_view trusted_comment);

// What the server's release description names for this platform.
struct Release {
  std::string version;  // as the server wrote it
  std::string notes;
  std::string url;
  std::string signature;  // Base64 of the minisign signature file
  bool operator==(const Release&) const = default;
};
// The release of a description (the package of `platforms[UPDATE_PLATFORM_KEY]`, or else the top-level
// `url` and `signature`); the error names what is missing.
platform::Result<Release> read_release(std::string_view json_text);

enum class UpdateStep { none, ask, install };
// none: the release is not newer; ask: a newer patch within the running major and minor version;
// install: a newer major or minor version.
UpdateStep update_step(const configuration::SemanticVersion& running, const ReleaseVersion& release);

// The dialog that offers a patch release.
platform::MessageDialog update_dialog(const Release& release);

// How the updater reaches the network, the disk and the clock; default_updater() gives the real ones.
struct Updater {
  std::string endpoint;
  std::string public_key;  // Base64 of the minisign public-key file
  configuration::SemanticVersion running;
  std::filesystem::path executable;  // the file a package replaces; empty when unknown
  std::function<platform::Result<HttpReply>(const std::string& url)> fetch;
  std::function<platform::Status(const std::string& url, const std::filesystem::path& file)> download;
  std::function<void()> pause;  // the banner's four seconds, on the worker
};
Updater default_updater(const configuration::AppContext& context);

// Takes the hour's check: false when the last one started less than an hour before `now_seconds`.
bool claim_update_check(std::uint64_t now_seconds);
// Start-up: `LAST_UPDATE_CHECK` becomes the time in its file when that is later. A time still to come (a
// clock that was wrong then) is not taken.
void load_last_update_check(const ConfigDirectory& directory);
// The throttle (main thread): when the hour allows, starts a check on a worker with the `Updater` record.
void maybe_check_update(App& app);
// A check, on a worker; an offered release is asked about on the main thread, then installed on a worker.
void run_update_check(App& app, const Updater& updater);
// Downloads the package beside the executable, checks its signature, that its signed trusted comment
// names the release's version and that this version is newer than the running one, then renames it over
// the executable. One install at a time: a second one while one runs (or has installed) is refused.
platform::Status install_update(const Updater& updater, const Release& release);
// The banner in every instance page (main thread).
void announce_restart(App& app);

}  // namespace kelvo::shell
