/*
 * Counts reloads in a sliding window; a refused crash is not recorded, so refusals never prolong
 * the wait.
 */
#include "platform/crash_reloads.hpp"

namespace kelvo::platform {

bool CrashReloads::allow(Clock::time_point now) {
  while (!reloads_.empty() && now - reloads_.front() >= period) reloads_.pop_front();
  if (static_cast<int>(reloads_.size()) >= max_reloads) return false;
  reloads_.push_back(now);
  return true;
}

}  // namespace kelvo::platform
