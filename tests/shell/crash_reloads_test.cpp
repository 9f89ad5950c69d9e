#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crash_reloads.hpp"

namespace kelvo::platform {
namespace {

using std::chrono::seconds;

struct CrashesCase {
  std::string name;
  std::vector<int> crash_seconds;  // when each crash happens, from the first page load
  std::vector<bool> reloaded;      // whether each crash gets a reload
};

class CrashReloadsTest : public testing::TestWithParam<CrashesCase> {};

TEST_P(CrashReloadsTest, ReloadsAFewTimesInAPeriodThenLeavesThePage) {
  const auto& crashes = GetParam();
  CrashReloads reloads;
  const auto start = CrashReloads::Clock::time_point{} + seconds(1000);
  std::vector<bool> reloaded;
  for (int at : crashes.crash_seconds) reloaded.push_back(reloads.allow(start + seconds(at)));
  EXPECT_EQ(reloaded, crashes.reloaded);
}

INSTANTIATE_TEST_SUITE_P(
    Crashes, CrashReloadsTest,
    testing::Values(
        CrashesCase{"OneCrash", {0}, {true}},
        CrashesCase{"FourInASecond", {0, 0, 0, 0}, {true, true, true, false}},
        // Left after the fourth, the page stays left while the three reloads are recent...
        CrashesCase{"LeftWhileRecent", {0, 1, 2, 3, 59}, {true, true, true, false, false}},
        // ...and a crash once the oldest reload is a period old is reloaded again.
        CrashesCase{"AgainOncePeriodPassed", {0, 1, 2, 3, 60, 60}, {true, true, true, false, true, false}},
        // Refused crashes count for nothing: only reloads given fill the period.
        CrashesCase{"RefusedNotCounted", {0, 1, 2, 30, 31, 60, 61, 62}, {true, true, true, false, false, true, true, true}},
        CrashesCase{"SpreadOut", {0, 30, 70, 100, 140}, {true, true, true, true, true}}),
    [](const testing::TestParamInfo<CrashesCase>& info) { return info.param.name; });

}  // namespace
}  // namespace kelvo::platform
