/*
 * Checks that invalid UTF-8 is replaced by U+FFFD and that is_valid_utf8 accepts exactly the texts
 * which utf8_lossy leaves unchanged.
 */
#include "shell/utf8.hpp"

#include <gtest/gtest.h>

namespace kelvo::shell {
namespace {

TEST(Utf8, ReplacesEachMaximalInvalidSubpart) {
  // In the overlong, surrogate and out-of-range cases no two bytes begin a valid sequence, so each
  // byte gets its own EF BF BD. E2 82 is a correct start cut short and gets one.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},  // é € 😀
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                          // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},          // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xE2\x82", "\xEF\xBF\xBD"},                                        // truncated: one subpart
      {"\xE2\x82x", "\xEF\xBF\xBDx"},
  };
  for (const auto& [text, lossy] : cases) {
    EXPECT_EQ(utf8_lossy(text), lossy);
    EXPECT_EQ(is_valid_utf8(text), text == lossy);
  }
}

}  // namespace
}  // namespace kelvo::shell
