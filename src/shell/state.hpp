// The shell's shared state: five records, members of the application handle that the setup hook fills in
// from the state files, and three process-wide values.
// Each mutable field has its own lock (`Locked`), except the flags that are plain atomics. No handler
// holds two of these locks at once: `Locked::with` runs a short function under one lock and returns.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kelvo::shell {

// One field and the lock that guards it.
template <class T>
class Locked {
 public:
  Locked() = default;
  explicit Locked(T initial) : value_(std::move(initial)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  // Runs `use(value)` under the lock and returns its result. Take no other record's lock inside.
  template <class F>
  decltype(auto) with(F&& use) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(use)(value_);
  }

  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void set(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

using InstanceId = std::uint32_t;

struct CloudEntry {
  InstanceId id = 0;
  std::string host;  // bare server host: no scheme, no trailing "/"; may be empty
  bool operator==(const CloudEntry&) const = default;
};

struct CloudRegistry {
  std::vector<CloudEntry> clouds;  // in the order the instances were learned
  InstanceId next = 1;             // the id a new instance window gets
  InstanceId principal = 0;        // 0: the instance of the window `main`
  bool operator==(const CloudRegistry&) const = default;
};

// The registry is one unit under one lock; that lock is also held while its files are written.
struct Clouds {
  Locked<CloudRegistry> registry;
};

struct AuthLink {
  std::string cloud;   // instance name given by the sign-in link
  std::string secret;  // the link's one-time sign-in secret
  bool operator==(const AuthLink&) const = default;
};

// A link kept from launch (or received before the principal page was ready).
struct PendingHash {
  std::string fragment;
  bool operator==(const PendingHash&) const = default;
};
struct PendingSso {
  std::string query;
  bool operator==(const PendingSso&) const = default;
};
using PendingDeepLink = std::variant<PendingHash, PendingSso>;

struct OAuthWait {
  std::string window_label;
  std::chrono::steady_clock::time_point start;
};

struct SsoReturn {
  std::string window_label;
  std::string query;
  bool operator==(const SsoReturn&) const = default;
};

struct SsoReturns {
  std::vector<std::string> listeners;  // window labels whose pages asked for returns
  std::optional<SsoReturn> pending;    // one kept return; a newer one replaces it
};

struct DeepLinkState {
  Locked<std::set<InstanceId>> ready;                  // pages loaded and not loading again
  // Pages whose web client reported its `kelvo-call` listener since their last load started.
  Locked<std::set<InstanceId>> call_listeners;
  Locked<std::map<InstanceId, AuthLink>> auth_links;   // one queued sign-in link per instance
  Locked<std::map<InstanceId, std::string>> hashes;    // one queued fragment per instance
  Locked<std::map<InstanceId, std::vector<std::string>>> scripts;  // menu commands for a page still loading
  Locked<std::optional<PendingDeepLink>> pending;
  Locked<std::optional<OAuthWait>> oauth_wait;
  Locked<SsoReturns> sso;
  std::atomic<bool> principal_ready{false};  // set once the principal page has loaded; never cleared
  // Sign-in links naming an instance the shell does not know, asked about one at a time: the first is
  // the one on screen.
  Locked<std::deque<AuthLink>> unconfirmed_links;
  std::atomic<bool> auth_link_dialog_open{false};  // a page's sign-in question is on screen
};

struct AvatarState {
  Locked<std::map<InstanceId, std::string>> by_instance;  // face each instance's page last reported
  Locked<std::optional<std::string>> current;             // avatar last applied to the icon
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

// Menu items are named by their menu id; the platform layer finds the native item from it.
using MenuItemId = std::string;
inline constexpr std::string_view MOBILE_VIEW_ITEM = "mobile-view";
inline constexpr std::string_view TRAY_TEXT_ITEM = "tray-text";
inline constexpr std::string_view TRAY_VOICE_ITEM = "tray-voice";

struct MobileView {
  const MenuItemId item{MOBILE_VIEW_ITEM};
  Locked<LogicalSize> saved_size{LogicalSize{1280, 800}};  // desktop size to restore
};

struct TrayState {
  const MenuItemId text_item{TRAY_TEXT_ITEM};
  const MenuItemId voice_item{TRAY_VOICE_ITEM};
  Locked<bool> voice;  // click mode of the status item: true = voice; read from its file by the setup hook
  std::atomic<bool> signed_in{false};
};

// Process-wide values.
inline std::atomic<InstanceId> LAST_FOCUSED{0};           // instance window focused or brought forward last
inline std::atomic<std::uint64_t> LAST_UPDATE_CHECK{0};  // Unix seconds of the last update check
inline std::atomic<bool> UPDATE_INSTALLING{false};       // an update is being installed, or was: a restart is near
inline std::atomic<bool> CALL_REBUILD{false};            // the shell itself is destroying the call panel

}  // namespace kelvo::shell
