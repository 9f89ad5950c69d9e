// Links of the application's `kelvo` scheme: page links (a screen of the web client, optionally in a
// named instance) and sign-in links (a one-time secret for an instance); how a link reaches its window,
// at once or queued until the window's page has loaded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "shell/state.hpp"

namespace kelvo::shell {

struct App;

// A URL as the URL standard parses it, for the parts the shell reads. For a scheme that is not special
// (such as `kelvo`) the host is kept as written and the path, query and fragment stay percent-encoded.
struct ParsedUrl {
  std::string scheme;  // lower-cased
  std::optional<std::string> host;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};
std::optional<ParsedUrl> parse_url(std::string_view text);

// The name-value pairs of an urlencoded query, decoded ("+" is a space), empty sequences skipped.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query);

struct PageLink {
  std::string fragment;             // the web client's route: home, home/<view>, conv:<key>, fiche:<key>, docs, tasks
  std::optional<std::string> cloud;  // the instance name the link names, when it names one
  bool operator==(const PageLink&) const = default;
};
std::optional<PageLink> open_link(const ParsedUrl& url);
// The route of a `node` link: conv:<key> or fiche:<key>.
std::optional<std::string> node_hash(const ParsedUrl& url);
std::optional<AuthLink> auth_link(const ParsedUrl& url);
// What a link received before the principal page has loaded leaves for it.
std::optional<PendingDeepLink> launch_pending(const ParsedUrl& url);

// The sign-in script for an instance page, filled with the link's instance name, the server address it
// stands for and the secret.
std::string auth_link_js(std::string_view cloud, std::string_view secret);

// The confirmation asked before a sign-in link adds an instance the shell does not know.
platform::MessageDialog unknown_instance_dialog(std::string_view cloud);

// Opens the window of the instance named `name` (dropped when none has that name) and sets the route
// now when its page is ready, or when it has loaded.
void route_open_link(App& app, std::string_view name, const std::string& fragment);
// Sets the route in the principal window and brings it forward: now when its page is ready, or when it has
// loaded (a principal chosen among closed windows has an unloaded page).
void open_hash(App& app, const std::string& fragment);
// A sign-in link for a known instance is routed at once; for an unknown one the user confirms first, one
// link at a time in the order they came.
void receive_auth_link(App& app, const AuthLink& link);
// Adds the instance when it is new, opens its window and runs the sign-in script there, now or once
// its page has loaded.
void route_auth_link(App& app, const AuthLink& link);

// The links the application was launched with (setup hook), and the batches that arrive while it runs.
void route_launch_links(App& app, const std::vector<std::string>& links);
void receive_links(App& app, const std::vector<std::string>& links);

}  // namespace kelvo::shell
