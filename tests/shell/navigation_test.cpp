#include "shell/navigation.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

using platform::Navigation;
using ::testing::Contains;
using ::testing::Not;

enum Frame { any_frame, top_frame };
enum Gesture { script, click };
constexpr auto load = NavigationVerdict::load;
constexpr auto outside = NavigationVerdict::open_outside;
constexpr auto refuse = NavigationVerdict::refuse;

struct NavigationCase {
  std::string_view url;
  Frame frame;
  Gesture gesture;
  NavigationVerdict verdict;
};

TEST(NavigationVerdict, KeepsTheTopFrameOnTheEmbeddedClient) {
  const NavigationCase cases[] = {
      // The local origin, in any frame.
      {"kelvo-app://localhost/index.html", top_frame, script, load},
      {"kelvo-app://localhost/index.html#conv:abc", any_frame, script, load},
      {"KELVO-APP://localhost/", top_frame, script, load},
      // Pages the web client builds for its frames pass while the frame is unknown, never in the top frame.
      {"about:blank", any_frame, script, load},
      {"about:srcdoc", any_frame, script, load},
      {"About:Blank#top", any_frame, script, load},
      {"blob:kelvo-app://localhost/5e1f", any_frame, click, load},  // a download link's own blob
      {"data:text/html,hello", any_frame, script, load},
      {"about:blank", top_frame, script, refuse},
      {"about:srcdoc", top_frame, click, refuse},
      {"blob:kelvo-app://localhost/5e1f", top_frame, script, refuse},
      {"data:text/html,hello", top_frame, script, refuse},
      // Addresses the opener accepts go outside when the person asked for them; a page's script alone opens nothing.
      {"https://example.com/", any_frame, click, outside},
      {"http://example.com/", top_frame, click, outside},
      {"mailto:a@b.c", any_frame, click, outside},
      {"tel:+33100000000", any_frame, click, outside},
      {"https://example.com/", any_frame, script, refuse},
      {"mailto:a@b.c", top_frame, script, refuse},
      {"https://localhost/index.html", any_frame, script, refuse},
      // Everything else is refused in every frame: another host, the link scheme, files, other schemes.
      {"kelvo-app://localhost.evil/index.html", any_frame, click, refuse},
      {"kelvo-app://other/index.html", any_frame, script, refuse},
      {"kelvo://node/abc", any_frame, click, refuse},
      {"ftp://example.com/file", any_frame, click, refuse},
      {"file:///home/user/photo.png", any_frame, click, refuse},  // a file dropped on the window
      {"file:///etc/passwd", top_frame, script, refuse},
      {"about:config", any_frame, script, refuse},
      {"javascript:alert(1)", any_frame, click, refuse},
      {"HTTPS://EXAMPLE.COM/", any_frame, click, refuse},  // not how the engine spells it: nothing to open
      {"https:", any_frame, script, refuse},
      {"", any_frame, script, refuse},
      {"index.html", any_frame, script, refuse},
  };
  for (const auto& [url, frame, gesture, verdict] : cases) {
    EXPECT_EQ(navigation_verdict(Navigation{url, frame == top_frame, gesture == click}), verdict)
        << url << (frame == top_frame ? " (top frame)" : "") << (gesture == click ? " (click)" : "");
  }
}

TEST(NavigationVerdict, IsTheWebGuardOfEveryWindow) {
  test::StartedShell shell;
  shell.start();
  EXPECT_TRUE(shell.platform.navigate("main", Navigation{"kelvo-app://localhost/index.html", true, false}));
  EXPECT_FALSE(shell.platform.navigate("main", Navigation{"about:blank", true, false}));
  EXPECT_FALSE(shell.platform.navigate("main", Navigation{"https://example.com/script", false, false}));
  EXPECT_THAT(shell.platform.calls, Not(Contains("open_url https://example.com/script")));
  // A clicked outside address is cancelled here and opened in the browser.
  EXPECT_FALSE(shell.platform.navigate("main", Navigation{"https://example.com/clicked", false, true}));
  EXPECT_THAT(shell.platform.calls, Contains("open_url https://example.com/clicked"));
}

}  // namespace
}  // namespace kelvo::shell
