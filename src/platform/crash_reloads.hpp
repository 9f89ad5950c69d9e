#pragma once
// A page whose web process died loads again, but a page that keeps taking its process down is reloaded
// only a few times in a short while, then left: reloading it forever would keep a core busy for nothing.

#include <chrono>
#include <deque>

namespace kelvo::platform {

class CrashReloads {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int max_reloads = 3;
  static constexpr std::chrono::seconds period{60};

  // Whether the crash at `now` gets a reload; a reload given is counted for the next `period`.
  bool allow(Clock::time_point now);

 private:
  std::deque<Clock::time_point> reloads_;
};

}  // namespace kelvo::platform
