/*
 * Fetches a release description, decides whether it is newer than the running program, and
 * replaces the executable with the signed package it points to. maybe_check_update claims the hour
 * and starts run_update_check on a worker, which goes through check and then either straight to
 * install_and_restart or through a dialog first. The network, the pause and the executable's path
 * come in through Updater. Two values are shared between calls: LAST_UPDATE_CHECK throttles checks
 * and UPDATE_INSTALLING admits one install. load_last_update_check has to run before the first
 * check for the hour to outlast a restart.
 */
#include "shell/updater.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include <nlohmann/json.hpp>

#include "scripts/update_banner.hpp"
#include "shell/app.hpp"
#include "shell/minisign.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

namespace {

using nlohmann::json;
using platform::Error;

bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part: digits without a leading zero, within 64 bits.
std::optional<std::uint64_t> number(std::string_view text) {
  // Nineteen digits is the cap because even 9999999999999999999 fits in 64 bits, so stoull cannot
  // throw out of range.
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0') || text.size() > 19) return std::nullopt;
  return std::stoull(std::string(text));
}

// Empty parts are kept: "a..b" gives "a", "" and "b", and empty text gives one empty part. The
// parsers rely on this to refuse "1.2.3-" and "1..3". The parts are views into the caller's text
// and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  bool a_numeric = is_digits(a), b_numeric = is_digits(b);
  if (a_numeric && b_numeric) {
    // Without leading zeros the longer number is the larger, so 9 sorts before 10 with no
    // conversion. This holds because parse_release_version refuses numeric identifiers such as
    // "01".
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier sorts before one with letters: 1.0.0-1 comes before 1.0.0-alpha.
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

void report_failure(const std::string& text) { std::fprintf(stderr, "updater: %s\n", text.c_str()); }

std::uint64_t unix_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // A clock set before 1970 gives a negative count, which the cast would turn into a huge time;
  // zero makes claim_update_check refuse instead.
  return seconds < 0 ? 0 : static_cast<std::uint64_t>(seconds);
}

// A missing key and a value that is not a string both come back as empty text, so callers need one
// emptiness test for the two cases.
std::string text_field(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The release newer than the running version, if there is one.
platform::Result<std::optional<Release>> check(const Updater& updater) {
  if (updater.endpoint.empty()) return Error{"no update endpoint"};
  auto reply = updater.fetch(updater.endpoint);
  if (!reply) return reply.error();
  // 204 is the server's way to say there is nothing to offer; it is a success without a release
  // and has no body to parse.
  if (reply->status == 204) return std::optional<Release>{};
  if (reply->status < 200 || reply->status > 299) {
    return Error{updater.endpoint + " answered with status " + std::to_string(reply->status)};
  }
  auto release = read_release(reply->body);
  if (!release) return release.error();
  auto version = parse_release_version(release->version);
  if (!version) return Error{"the release's version " + release->version + " is not a semantic version"};
  // The running version carries no pre-release part, so with 1.59.0 running, 1.59.0-rc.1 is older
  // and ignored while 1.60.0-rc.1 is newer.
  ReleaseVersion running{updater.running.major, updater.running.minor, updater.running.patch, {}, {}};
  if (compare_versions(*version, running) != std::strong_ordering::greater) return std::optional<Release>{};
  return std::optional<Release>{std::move(*release)};
}

// Runs on a worker, because the download and the pause both block. The order matters: the banner
// is posted only after the install succeeded, the pause leaves it time on screen, and the restart
// is posted last. The tasks hold app by reference, so it must outlive them.
void install_and_restart(App& app, const Updater& updater, const Release& release) {
  if (auto installed = install_update(updater, release); !installed) {
    report_failure(installed.error().message);
    return;
  }
  app.platform.post([&app] { announce_restart(app); });
  updater.pause();
  // The executable was replaced: restarting runs the new one.
  app.platform.post([&app] { app.platform.restart(); });
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  ReleaseVersion version;
  // Build metadata is cut off first because it may contain a dash itself: in 1.2.3+a-b, looking
  // for the dash first would take "b" for a pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!std::ranges::all_of(split(version.build, '.'), is_identifier)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The split is at the first dash only, since identifiers may contain more: 1.0.0-rc-1.2 has the
  // identifiers "rc-1" and "2".
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto identifier : split(text.substr(dash + 1), '.')) {
      if (!is_identifier(identifier) || (is_digits(identifier) && !number(identifier))) return std::nullopt;
      version.pre.emplace_back(identifier);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::optional<std::string> signed_release_version(std::string_view trusted_comment) {
  constexpr std::string_view product = "kelvo ";
  if (!trusted_comment.starts_with(product)) return std::nullopt;
  auto version = trusted_comment.substr(product.size());
  // When no space follows, find gives npos and substr keeps the whole rest. Two spaces after the
  // product name leave an empty version, which the parser refuses.
  version = version.substr(0, version.find(' '));
  if (!parse_release_version(version)) return std::nullopt;
  return std::string(version);
}

std::strong_ordering compare_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
  if (auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) return order;
  // A pre-release comes before its release.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  // The first differing identifier decides: rc.2 comes before rc.10, because both second parts are
  // numeric.
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    if (auto order = compare_identifiers(a.pre[i], b.pre[i]); order != 0) return order;
  }
  // When one list is the beginning of the other, the longer one is later: 1.0.0-rc comes before
  // 1.0.0-rc.1.
  if (auto order = a.pre.size() <=> b.pre.size(); order != 0) return order;
  // Equality therefore needs the same build text too, which lets replace_executable tell 1.2.3+a
  // from 1.2.3+b.
  return a.build.compare(b.build) <=> 0;
}

platform::Result<Release> read_release(std::string_view json_text) {
  // With exceptions turned off, malformed text yields a discarded value instead of a throw, and
  // the next line turns that into an Error.
  json description = json::parse(json_text, nullptr, false);
  if (description.is_discarded() || !description.is_object()) return Error{"the release description is not a JSON object"};
  Release release;
  release.version = text_field(description, "version");
  if (release.version.empty()) return Error{"the release description has no version"};
  release.notes = text_field(description, "notes");
  const json* package = &description;
  // Once `platforms` is an object, this platform must have an entry in it; the top-level fields
  // are then no fallback. They are used only when `platforms` is absent or is not an object.
  if (auto platforms = description.find("platforms"); platforms != description.end() && platforms->is_object()) {
    auto entry = platforms->find(UPDATE_PLATFORM_KEY);
    if (entry == platforms->end() || !entry->is_object()) {
      return Error{"the release has no package for " + std::string(UPDATE_PLATFORM_KEY)};
    }
    package = &*entry;
  }
  release.url = text_field(*package, "url");
  release.signature = text_field(*package, "signature");
  if (release.url.empty() || release.signature.empty()) {
    return Error{"the release has no package for " + std::string(UPDATE_PLATFORM_KEY)};
  }
  return release;
}

UpdateStep update_step(const configuration::SemanticVersion& running, const ReleaseVersion& release) {
  ReleaseVersion current{running.major, running.minor, running.patch, {}, {}};
  if (compare_versions(release, current) != std::strong_ordering::greater) return UpdateStep::none;
  // Only newer releases get here, so equal major and minor numbers mean a later patch: from
  // 1.59.0, 1.59.1 asks while 1.60.0 and 2.0.0 install.
  return release.major == running.major && release.minor == running.minor ? UpdateStep::ask : UpdateStep::install;
}

platform::MessageDialog update_dialog(const Release& release) {
  platform::MessageDialog dialog;
  dialog.title = "Kelvo " + release.version + " est disponible";
  dialog.message = release.notes;
  dialog.confirm_label = "Installer et redémarrer";
  dialog.cancel_label = "Plus tard";
  return dialog;
}

Updater default_updater(const configuration::AppContext& context) {
  Updater updater;
  const auto& endpoints = context.configuration.updater.endpoints;
  // Only the first configured endpoint is used. With none, the endpoint stays empty and check
  // reports that as an error.
  if (!endpoints.empty()) updater.endpoint = endpoints.front();
  updater.public_key = context.configuration.updater.pubkey;
  updater.running = context.package.version;
  // Read now: once a package is renamed over the executable, the link names the deleted file.
  std::error_code error;
  // On failure the path is empty, which replace_executable refuses before it downloads.
  updater.executable = std::filesystem::read_symlink("/proc/self/exe", error);
  updater.fetch = [](const std::string& url) { return https_get(url, RELEASE_MAX_BYTES); };
  updater.download = [](const std::string& url, const std::filesystem::path& file) {
    return https_download(url, file, PACKAGE_MAX_BYTES);
  };
  updater.pause = [] { std::this_thread::sleep_for(RESTART_PAUSE); };
  return updater;
}

bool claim_update_check(std::uint64_t now_seconds) {
  std::uint64_t last = LAST_UPDATE_CHECK.load();
  // A clock moved back counts as no time elapsed, so the check waits instead of wrapping to a huge
  // difference. With a last check at 10000, 13599 is refused and 13600 is accepted.
  std::uint64_t elapsed = now_seconds > last ? now_seconds - last : 0;
  if (elapsed < UPDATE_CHECK_INTERVAL) return false;
  // The load above and this store are separate steps, so claims must come from one thread. The
  // time is recorded before the check runs, so a failed check also uses up its hour.
  LAST_UPDATE_CHECK = now_seconds;
  return true;
}

void load_last_update_check(const ConfigDirectory& directory) {
  auto text = read_state_file(directory.file(LAST_UPDATE_CHECK_FILE));
  if (!text) return;
  std::string digits(trim_ascii_whitespace(*text));
  auto stored = number(digits);
  // A stored time in the future would hold back checks until the clock reached it. An earlier time
  // than the one in memory is ignored too, so the value only moves forward here.
  if (stored && *stored <= unix_seconds() && *stored > LAST_UPDATE_CHECK.load()) LAST_UPDATE_CHECK = *stored;
}

void maybe_check_update(App& app) {
  // The updater is tested first, so an app without one does not claim the hour. The claimed time
  // is written before the worker starts, and a failed write is ignored: the throttle in memory
  // still holds.
  if (!app.updater || !claim_update_check(unix_seconds())) return;
  (void)write_state_file(app.config_directory().file(LAST_UPDATE_CHECK_FILE), std::to_string(LAST_UPDATE_CHECK.load()));
  // The worker gets its own copy of the record and does not depend on app.updater staying
  // unchanged.
  app.platform.spawn([&app, copy = *app.updater] { run_update_check(app, copy); });
}

void run_update_check(App& app, const Updater& updater) {
  auto found = check(updater);
  if (!found) {
    report_failure(found.error().message);
    return;
  }
  if (!*found) return;
  Release release = std::move(**found);
  // The parse cannot come back empty, as check already parsed this same text. It also dropped
  // releases that are not newer, so what is not `install` here is `ask`.
  if (update_step(updater.running, *parse_release_version(release.version)) == UpdateStep::install) {
    install_and_restart(app, updater, release);
    return;
  }
  // The dialog belongs to the main thread; the install goes back to a worker once the user agrees.
  app.platform.post([&app, updater, release] {
    // Updater and release are captured by value because this function has returned long before the
    // user answers. Declining does nothing more; a later check may offer the release again.
    app.platform.show_dialog(update_dialog(release), [&app, updater, release](bool confirmed) {
      if (confirmed) app.platform.spawn([&app, updater, release] { install_and_restart(app, updater, release); });
    });
  });
}

namespace {

platform::Status replace_executable(const Updater& updater, const Release& release) {
  if (updater.executable.empty()) return Error{"the running executable is unknown"};
  // Key and signature are decoded before the download, so a malformed one fails without network
  // traffic or a file on disk.
  auto key = decode_base64(updater.public_key);
  if (!key) return Error{"the update public key is not Base64"};
  auto signature = decode_base64(release.signature);
  if (!signature) return Error{"the release's signature is not Base64"};

  // Beside the executable, so that the rename replaces it in one step on the same file system.
  const std::filesystem::path package =
      updater.executable.parent_path() / ("." + updater.executable.filename().string() + ".update-" + std::to_string(getpid()));
  // Each failure from here on goes through this, so that no partial or refused package stays
  // beside the executable. An error from the removal is dropped in favour of the one that caused
  // it.
  auto discard = [&package](Error error) -> platform::Status {
    std::error_code ignored;
    std::filesystem::remove(package, ignored);
    return error;
  };
  if (auto downloaded = updater.download(release.url, package); !downloaded) return discard(downloaded.error());
  // The signature covers the file on disk, so it is checked after the download and before the file
  // is made executable or renamed. On success the result is the trusted comment, the source of the
  // version below.
  auto comment = verify_minisign(*key, *signature, package);
  if (!comment) return discard(comment.error());
  // The description is not signed: the version installed is the one the signer vouched for with the
  // package, and it must be the one announced (a package address still serving another build, an old
  // build announced as new).
  auto signed_version = signed_release_version(*comment);
  if (!signed_version) return discard(Error{"the package's signed comment names no version: " + *comment});
  // Never empty: signed_release_version returns only text that parses.
  auto version = parse_release_version(*signed_version);
  auto announced = parse_release_version(release.version);
  if (!announced || compare_versions(*version, *announced) != 0) {
    return discard(Error{"the package is signed as version " + *signed_version + ", not the announced " + release.version});
  }
  // The check is repeated on the signed version because install_update can be called without check
  // having run, and time may have passed in the dialog.
  if (update_step(updater.running, *version) == UpdateStep::none) {
    return discard(Error{"the package's version " + *signed_version + " is not newer than the running one"});
  }
  std::error_code error;
  // Mode 0755 is set before the rename, so the executable's path does not name a file that cannot
  // be run.
  std::filesystem::permissions(package,
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec,
                               error);
  if (error) return discard(Error{"cannot make " + package.string() + " executable: " + error.message()});
  std::filesystem::rename(package, updater.executable, error);
  if (error) return discard(Error{"cannot replace " + updater.executable.string() + ": " + error.message()});
  return {};
}

}  // namespace

platform::Status install_update(const Updater& updater, const Release& release) {
  // The exchange sets the flag and reads its old value in one atomic step, so of two workers
  // arriving together only one goes on.
  if (UPDATE_INSTALLING.exchange(true)) return Error{"an update is already being installed"};
  auto installed = replace_executable(updater, release);
  // Once the program is replaced the install stays claimed: the restart is what comes next.
  if (!installed) UPDATE_INSTALLING = false;
  return installed;
}

void announce_restart(App& app) {
  for (const std::string& label : app.platform.window_labels()) {
    if (window_index(label)) (void)app.platform.evaluate(label, scripts::update_banner);
  }
}

}  // namespace kelvo::shell
