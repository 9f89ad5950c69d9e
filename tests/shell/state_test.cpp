/*
 * Checks the values that shared records hold before anything has happened, and that the lock
 * around a field keeps concurrent updates whole.
 */
#include "shell/state.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace kelvo::shell {
namespace {

TEST(SharedRecords, StartEmpty) {
  DeepLinkState links;
  EXPECT_TRUE(links.ready.get().empty());
  EXPECT_TRUE(links.auth_links.get().empty());
  EXPECT_TRUE(links.hashes.get().empty());
  EXPECT_FALSE(links.pending.get());
  EXPECT_FALSE(links.oauth_wait.get());
  EXPECT_TRUE(links.sso.get().listeners.empty());
  EXPECT_FALSE(links.sso.get().pending);
  EXPECT_FALSE(links.principal_ready.load());

  // This size is what the first switch back would use if none had been saved.
  MobileView mobile;
  EXPECT_EQ(mobile.item, "mobile-view");
  EXPECT_EQ(mobile.saved_size.get(), (LogicalSize{1280, 800}));

  TrayState tray;
  EXPECT_EQ(tray.text_item, "tray-text");
  EXPECT_EQ(tray.voice_item, "tray-voice");
  EXPECT_FALSE(tray.voice.get());
  EXPECT_FALSE(tray.signed_in.load());
}

// Each field has its own lock: updates from many threads are never lost.
TEST(Locked, SerialisesUpdatesOfOneField) {
  Locked<std::map<InstanceId, std::string>> hashes;
  std::vector<std::thread> threads;
  for (InstanceId id = 0; id < 8; ++id) {
    threads.emplace_back([&hashes, id] {
      for (int round = 0; round < 1000; ++round) {
        // The lookup may insert a key and the append reads before it writes, so both must happen
        // under one lock. Each thread has its own key, but all eight change the same map.
        hashes.with([&](auto& map) { map[id] += 'x'; });
      }
    });
  }
  // Joining first makes the copy below final: 8 entries of 1000 characters each.
  for (auto& thread : threads) thread.join();
  auto result = hashes.get();
  ASSERT_EQ(result.size(), 8u);
  for (const auto& [id, text] : result) EXPECT_EQ(text.size(), 1000u) << id;
}

}  // namespace
}  // namespace kelvo::shell
