/*
 * Checks that local pages get addresses under the app's own scheme and host, and that is_local_url
 * tells those addresses from similar ones.
 */
#include <gtest/gtest.h>

#include "platform/platform.hpp"

namespace kelvo::platform {
namespace {

TEST(LocalOrigin, PagesLiveUnderTheOwnScheme) {
  EXPECT_EQ(local_url("index.html"), "kelvo-app://localhost/index.html");
  EXPECT_EQ(local_url("index.html#call"), "kelvo-app://localhost/index.html#call");
}

TEST(LocalOrigin, RecognisesOnlyItsOwnHost) {
  // The scheme matches in either case. After localhost may come a slash, a query or nothing;
  // ".evil" or "x" makes it another host.
  const std::pair<std::string_view, bool> cases[] = {
      {"kelvo-app://localhost/index.html", true},
      {"KELVO-APP://localhost/", true},
      {"kelvo-app://localhost", true},
      {"kelvo-app://localhost?x", true},
      {"kelvo-app://localhost.evil/", false},
      {"kelvo-app://localhostx/", false},
      {"kelvo-app://other/", false},
      {"https://localhost/", false},
      {"kelvo://localhost/", false},
      {"", false},
  };
  for (const auto& [url, local] : cases) EXPECT_EQ(is_local_url(url), local) << url;
}

}  // namespace
}  // namespace kelvo::platform
