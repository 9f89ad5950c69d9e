/*
 * Builds addresses on the local origin and recognises them, both from the same scheme and host
 * constants.
 */
#include <algorithm>
#include <cctype>

#include "platform/platform.hpp"

namespace kelvo::platform {

std::string local_url(std::string_view page) {
  std::string url;
  url.append(kLocalScheme).append("://").append(kLocalHost).append("/");
  url.append(page);
  return url;
}

bool is_local_url(std::string_view url) {
  std::string prefix;
  prefix.append(kLocalScheme).append("://").append(kLocalHost);
  // A shorter head could make the transform below run past its end.
  if (url.size() < prefix.size()) return false;
  std::string head(url.substr(0, prefix.size()));
  std::transform(head.begin(), head.begin() + kLocalScheme.size(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (head != prefix) return false;
  // The host must end here: "kelvo-app://localhost.evil" is another host.
  return url.size() == prefix.size() || url[prefix.size()] == '/' || url[prefix.size()] == '?' || url[prefix.size()] == '#';
}

}  // namespace kelvo::platform
