/*
 * Checks that the registry keeps one record per type, returns that same object on later
 * registrations and stops the process when a type is fetched too early.
 */
#include "platform/state_registry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kelvo::platform {
namespace {

struct Counter {
  explicit Counter(int start) : value(start) {}
  int value;
};

TEST(StateRegistry, ARecordIsRegisteredOnceAndNeverReplaced) {
  StateRegistry registry;
  EXPECT_FALSE(registry.has<Counter>());
  Counter& first = registry.manage<Counter>(1);
  first.value = 5;
  // The 9 is ignored: the existing record comes back, still holding 5.
  Counter& again = registry.manage<Counter>(9);
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(registry.get<Counter>().value, 5);
  EXPECT_TRUE(registry.has<Counter>());
  EXPECT_FALSE(registry.has<std::string>());
}

TEST(StateRegistryDeath, FetchingARecordBeforeItIsRegisteredStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StateRegistry registry;
  EXPECT_DEATH(registry.get<Counter>(), "fetched before it was registered");
}

}  // namespace
}  // namespace kelvo::platform
