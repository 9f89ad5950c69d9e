/*
 * Checks bytes against the well-formed UTF-8 sequences in one pass from left to right, copying
 * whole sequences and replacing the rest; validity is then a comparison with the input.
 */
#include "shell/utf8.hpp"

namespace kelvo::shell {

std::string utf8_lossy(std::string_view text) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += text[i++];
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (byte >= 0xc2 && byte <= 0xdf) {
      length = 2;
    } else if (byte >= 0xe0 && byte <= 0xef) {
      length = 3;
      // The narrowed ranges exclude overlong forms (after E0 and F0), surrogates (after ED) and
      // values above U+10FFFF (after F4).
      if (byte == 0xe0) low = 0xa0;
      if (byte == 0xed) high = 0x9f;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
      length = 4;
      if (byte == 0xf0) low = 0x90;
      if (byte == 0xf4) high = 0x8f;
    }
    // Starts at one so the loop always advances. ED A0 80 gives three replacements, while a
    // cut-off F0 9F 98 is skipped whole and gives one.
    size_t valid = 1;
    if (length != 0) {
      while (valid < length && i + valid < text.size()) {
        auto next = static_cast<unsigned char>(text[i + valid]);
        bool ok = valid == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xbf);
        if (!ok) break;
        ++valid;
      }
    }
    if (length != 0 && valid == length) {
      out.append(text.substr(i, length));
    } else {
      out += replacement;
    }
    i += valid;
  }
  return out;
}

// Replacing changes the bytes wherever they are not UTF-8, and nowhere else.
bool is_valid_utf8(std::string_view text) { return utf8_lossy(text) == text; }

}  // namespace kelvo::shell
