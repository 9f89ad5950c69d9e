#include "shell/navigation.hpp"

#include <gtest/gtest.h>

#include "shell/support/started_shell.hpp"

namespace kelvo::shell {
namespace {

struct NavigationCase {
  std::string_view url;
  bool allowed;
};

TEST(StaysInApp, KeepsWebViewsOnTheEmbeddedClient) {
  const NavigationCase cases[] = {
      // The local origin and every scheme other than http and https.
      {"kelvo-app://localhost/index.html", true},
      {"kelvo-app://localhost/index.html#conv:abc", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"blob:kelvo-app://localhost/5e1f", true},
      {"data:text/html,hello", true},
      {"mailto:a@b.c", true},
      {"tel:+33100000000", true},
      {"kelvo://node/abc", true},
      // No scheme at all.
      {"", true},
      {"index.html", true},
      {"/assets/x.js", true},
      // Outside http and https addresses, in any case and with any host, are cancelled.
      {"https://example.com/", false},
      {"http://example.com/", false},
      {"HTTPS://EXAMPLE.COM/", false},
      {"Http://localhost/", false},
      {"https://localhost/index.html", false},
      {"https://tauri.localhost/", false},
      {"https:", false},
      {"http:///nohost", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(stays_in_app(url), allowed) << url;
}

TEST(StaysInApp, IsTheWebGuardOfEveryWindow) {
  test::StartedShell shell;
  shell.start();
  EXPECT_FALSE(shell.platform.navigate("main", "https://example.com/"));
  EXPECT_TRUE(shell.platform.navigate("main", "kelvo-app://localhost/index.html"));
}

}  // namespace
}  // namespace kelvo::shell
