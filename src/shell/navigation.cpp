#include "shell/navigation.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace kelvo::shell {

namespace {

// The scheme of an absolute URL, lower-cased; empty for a relative reference.
std::string scheme_of(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  std::string scheme(url.substr(0, colon));
  bool valid = std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
  if (!valid) return {};
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

}  // namespace

bool stays_in_app(std::string_view url) {
  const std::string scheme = scheme_of(url);
  // The embedded web client is served only on the platform's own local scheme, never over http or
  // https, so no http or https address belongs to the application: outside pages open in the browser.
  return scheme != "http" && scheme != "https";
}

}  // namespace kelvo::shell
