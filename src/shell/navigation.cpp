/*
 * Decides what happens when a page tries to navigate. `navigation_verdict` classifies the address
 * by an ordered set of checks, and `guard_navigation` acts on the verdict, returning true when the
 * web view may load the address itself.
 */
#include "shell/navigation.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include "shell/permissions.hpp"

namespace kelvo::shell {

namespace {

// The lambda takes `unsigned char` because `std::tolower` is undefined for negative values, which
// a plain `char` can hold.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
  return result;
}

// about:blank and about:srcdoc, with or without a query or fragment, in any case.
bool is_frame_document(std::string_view url) {
  std::string head = lower(url.substr(0, url.find_first_of("?#")));
  return head == "about:blank" || head == "about:srcdoc";
}

bool is_built_page(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme = lower(url.substr(0, colon));
  return scheme == "blob" || scheme == "data";
}

}  // namespace

// The order decides: local pages load in any frame, then addresses the opener permits go outside
// on a user gesture and are refused without one. Blank, `blob:` and `data:` documents load in
// subframes but not in the top frame; everything else is refused.
NavigationVerdict navigation_verdict(const platform::Navigation& navigation) {
  const std::string_view url = navigation.url;
  if (platform::is_local_url(url)) return NavigationVerdict::load;
  if (opener_allows(url)) return navigation.user_gesture ? NavigationVerdict::open_outside : NavigationVerdict::refuse;
  if (!navigation.top_frame && (is_frame_document(url) || is_built_page(url))) return NavigationVerdict::load;
  return NavigationVerdict::refuse;
}

bool guard_navigation(platform::Platform& platform, const platform::Navigation& navigation) {
  switch (navigation_verdict(navigation)) {
    case NavigationVerdict::load:
      return true;
    case NavigationVerdict::open_outside:
      (void)platform.open_url(navigation.url);  // without a browser the click does nothing, as in any page
      return false;
    case NavigationVerdict::refuse:
      return false;
  }
  // Reached for a value outside the enumerators; the navigation is then refused.
  return false;
}

}  // namespace kelvo::shell
