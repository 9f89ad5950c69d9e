/*
 * Parses incoming links and turns them into actions on instance windows. A batch enters through
 * route_launch_links or receive_links; sign-in links are tried first, then a page link that names
 * an instance, then the remaining kinds. Work for a page that is not ready is left in the queues
 * of `app.links`, which on_page_load empties. A sign-in link for an unknown instance waits in
 * `unconfirmed_links` until the user answers, and only then is the instance added.
 */
#include "shell/links.hpp"

#include <algorithm>

#include "scripts/auth_link.hpp"
#include "shell/app.hpp"
#include "shell/menu.hpp"
#include "shell/page_script.hpp"
#include "shell/registry.hpp"
#include "shell/returns.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

namespace {

constexpr std::string_view kScheme = "kelvo";

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// These schemes follow stricter rules in parse_url: except for "file", they need a host, and an
// empty path after the host becomes "/".
bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

// Percent-encodes controls, bytes beyond ASCII and the characters of `extra`.
std::string encode(std::string_view text, std::string_view extra) {
  // Each byte is encoded on its own, so "é" in UTF-8 becomes "%C3%A9". None of the sets used here
  // contains '%', so an escape already present is not encoded twice.
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || extra.find(c) != std::string_view::npos) {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

constexpr std::string_view kQuerySet = " \"#<>";
constexpr std::string_view kPathSet = " \"#<>?`{}";
constexpr std::string_view kFragmentSet = " \"<>`";

bool equals_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}
// Dot segments count in their escaped spelling too, so "%2e%2e" climbs one level just as ".."
// does.
bool single_dot(std::string_view s) { return s == "." || equals_ci(s, "%2e"); }
bool double_dot(std::string_view s) {
  return s == ".." || equals_ci(s, ".%2e") || equals_ci(s, "%2e.") || equals_ci(s, "%2e%2e");
}

// A hierarchical path ("/a/b"), percent-encoded, with "." and ".." segments resolved.
std::string normalise_path(std::string_view raw) {
  if (raw.empty()) return {};
  std::vector<std::string> segments;
  raw.remove_prefix(1);
  while (true) {
    auto slash = raw.find('/');
    bool last = slash == std::string_view::npos;
    std::string_view segment = raw.substr(0, slash);
    // A ".." at the root has nothing to remove and is dropped. A dot segment in last place leaves
    // an empty segment, which keeps the final slash: "/a/../b/." becomes "/b/".
    if (double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(encode(segment, kPathSet));
    }
    if (last) break;
    raw.remove_prefix(slash + 1);
  }
  std::string path;
  for (const auto& segment : segments) path += "/" + segment;
  return path;
}

// The host of an authority ("user@host:port"); absent when the authority is not valid.
std::optional<std::string> authority_host(std::string_view authority, bool special) {
  // The last '@' ends the user part, which is discarded.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  auto bracket = authority.rfind(']');
  auto colon = authority.rfind(':');
  // A colon inside the brackets of an IPv6 address does not start a port; only one after the
  // closing bracket does.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    auto port = authority.substr(colon + 1);
    if (!std::ranges::all_of(port, is_digit)) return std::nullopt;
    // Leading zeros are dropped before the range check: "00080" counts as "80". With five digits
    // left, text order equals numeric order, so "65536" is refused. The port is checked but not
    // kept.
    auto digits = port.substr(std::min(port.find_first_not_of('0'), port.size()));
    if (digits.size() > 5 || (digits.size() == 5 && digits > "65535")) return std::nullopt;
  }
  if (host.starts_with('[')) {
    if (!host.ends_with(']')) return std::nullopt;
    return std::string(host);
  }
  // The explicit length is needed because the list begins with a null character, which would
  // otherwise end it at once.
  constexpr std::string_view forbidden{"\0\t\n\r #/:<>?@[\\]^|", 17};
  if (host.find_first_of(forbidden) != std::string_view::npos) return std::nullopt;
  if (special) {
    if (host.empty()) return std::nullopt;
    std::string lowered(host);
    std::ranges::transform(lowered, lowered.begin(), lower);
    return lowered;
  }
  return encode(host, "");
}

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  c = lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' without two hexadecimal digits after it is kept as it stands.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The instance a page link names: absent when it names none; an empty text when its `cloud` is invalid.
std::optional<std::string> named_cloud(const ParsedUrl& url, bool& invalid) {
  // `invalid` separates the two absent results: no `cloud` at all, or one that cloud_param
  // refuses. The first `cloud` decides, and later ones are not looked at.
  invalid = false;
  if (!url.query) return std::nullopt;
  for (const auto& [key, value] : query_pairs(*url.query)) {
    if (key != "cloud") continue;
    auto name = cloud_param(value);
    if (!name) invalid = true;
    return name;
  }
  return std::nullopt;
}

// on_page_load adds an id when its page has finished loading and removes it when a new load
// begins.
bool is_ready(App& app, InstanceId id) {
  return app.links.ready.with([id](auto& ready) { return ready.contains(id); });
}

std::vector<ParsedUrl> parse_all(const std::vector<std::string>& links, bool& all_valid) {
  std::vector<ParsedUrl> parsed;
  // Links that do not parse are left out and the others keep their order. The flag lets
  // receive_links refuse the whole batch, while route_launch_links goes on with what remains.
  all_valid = true;
  for (const auto& link : links) {
    if (auto url = parse_url(link)) {
      parsed.push_back(std::move(*url));
    } else {
      all_valid = false;
    }
  }
  return parsed;
}

// The steps the launch intake and the listener share: the first sign-in link, else the first page link
// when it names an instance. True when one of them took the batch.
bool route_named_links(App& app, const std::vector<ParsedUrl>& urls) {
  for (const auto& url : urls) {
    if (auto link = auth_link(url)) {
      receive_auth_link(app, *link);
      return true;
    }
  }
  for (const auto& url : urls) {
    auto page = open_link(url);
    if (!page) continue;
    // The first page link settles the matter: if it names no instance, later ones that do are not
    // tried, and the caller handles the batch.
    if (!page->cloud) return false;
    route_open_link(app, *page->cloud, page->fragment);
    return true;
  }
  return false;
}

void keep_pending(App& app, const std::vector<ParsedUrl>& urls) {
  for (const auto& url : urls) {
    // Only the first link that can wait is kept, as there is a single pending slot.
    if (auto pending = launch_pending(url)) {
      app.links.pending.set(std::move(*pending));
      return;
    }
  }
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view input) {
  auto outside = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && outside(input.front())) input.remove_prefix(1);
  while (!input.empty() && outside(input.back())) input.remove_suffix(1);
  std::string text;
  // Tabs and line breaks are removed inside the link as well, so a link wrapped over two lines
  // still parses.
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }

  // An absolute link is required: without a scheme that starts with a letter there is no result.
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
  ParsedUrl url;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = text[i];
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    url.scheme += lower(c);
  }
  const bool special = is_special(url.scheme);
  std::string_view rest = std::string_view(text).substr(colon + 1);

  if (auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = encode(rest.substr(hash + 1), kFragmentSet);
    rest = rest.substr(0, hash);
  }
  if (auto question = rest.find('?'); question != std::string_view::npos) {
    url.query = encode(rest.substr(question + 1), special ? "'\"#<> " : kQuerySet);
    rest = rest.substr(0, question);
  }

  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    auto end = rest.find('/');
    auto host = authority_host(rest.substr(0, end), special && url.scheme != "file");
    if (!host) return std::nullopt;
    url.host = std::move(*host);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    url.path = normalise_path(rest);
    if (special && url.path.empty()) url.path = "/";
  } else if (special && url.scheme != "file") {
    return std::nullopt;  // a web address needs a host
  } else if (rest.starts_with('/')) {
    url.path = normalise_path(rest);
  } else {
    url.path = encode(rest, "");  // an opaque path, as in mailto:someone
  }
  return url;
}

std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  auto decode = [](std::string_view part) {
    std::string spaced(part);
    // Plus signs become spaces before the escapes are decoded, so an escaped plus survives:
    // "a+b%2Bc" gives "a b+c".
    std::ranges::replace(spaced, '+', ' ');
    return percent_decode(spaced);
  };
  while (true) {
    auto amp = query.find('&');
    auto sequence = query.substr(0, amp);
    // Empty parts are skipped and a key without '=' gets an empty value: "a=1&&b" gives ("a", "1")
    // and ("b", "").
    if (!sequence.empty()) {
      auto eq = sequence.find('=');
      pairs.emplace_back(decode(sequence.substr(0, eq)),
                         eq == std::string_view::npos ? std::string() : decode(sequence.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return pairs;
}

std::optional<std::string> node_hash(const ParsedUrl& url) {
  std::vector<std::string_view> segments;
  std::string_view path = url.path;
  // Empty segments are skipped and reading stops after two. "/conversation/42" gives "conv:42",
  // "/42" gives "fiche:42", and any other first segment with a second one gives "fiche:" and the
  // second.
  while (!path.empty() && segments.size() < 2) {
    auto slash = path.find('/');
    if (auto segment = path.substr(0, slash); !segment.empty()) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (segments.empty()) return std::nullopt;
  if (segments.size() == 1) return "fiche:" + std::string(segments[0]);
  return (segments[0] == "conversation" ? "conv:" : "fiche:") + std::string(segments[1]);
}

std::optional<PageLink> open_link(const ParsedUrl& url) {
  // parse_url has already lowered the scheme, so an exact comparison is enough.
  if (url.scheme != kScheme || !url.host) return std::nullopt;
  PageLink link;
  const std::string& host = *url.host;
  if (host == "new") {
    // Leading slashes are removed; "/a/b" leads to "home/a/b", and an empty path or a lone "/" to
    // "home".
    auto view = std::string_view(url.path).substr(std::min(url.path.find_first_not_of('/'), url.path.size()));
    link.fragment = view.empty() ? "home" : "home/" + std::string(view);
  } else if (host == "node") {
    auto hash = node_hash(url);
    if (!hash) return std::nullopt;
    link.fragment = std::move(*hash);
  } else if (host == "docs" || host == "tasks") {
    link.fragment = host;
  } else {
    return std::nullopt;
  }
  bool invalid = false;
  link.cloud = named_cloud(url, invalid);
  // A link with a bad instance name is refused outright; without this it would look like a link
  // for the principal instance.
  if (invalid) return std::nullopt;
  return link;
}

std::optional<AuthLink> auth_link(const ParsedUrl& url) {
  // The match is exact: even "/login/" is refused, and both a query and a fragment must be
  // present.
  if (url.scheme != kScheme || url.host != "auth" || url.path != "/login" || !url.query || !url.fragment) {
    return std::nullopt;
  }
  auto pairs = query_pairs(*url.query);
  // Exactly one parameter is accepted, so a repeated `cloud` or an extra key refuses the link.
  if (pairs.size() != 1 || pairs[0].first != "cloud") return std::nullopt;
  auto cloud = cloud_param(pairs[0].second);
  if (!cloud) return std::nullopt;
  constexpr std::string_view prefix = "secret=";
  if (!url.fragment->starts_with(prefix)) return std::nullopt;
  std::string secret = url.fragment->substr(prefix.size());
  // The secret is the rest of the fragment, without percent-decoding. A further '&' or '=' would
  // mean more than one field, so it is refused.
  if (secret.empty() || secret.find_first_of("&=") != std::string::npos) return std::nullopt;
  return AuthLink{std::move(*cloud), std::move(secret)};
}

std::optional<PendingDeepLink> launch_pending(const ParsedUrl& url) {
  if (auto page = open_link(url)) {
    if (!page->cloud) return PendingHash{page->fragment};
    // A page link that names an instance does not use the pending slot; route_open_link queues its
    // route under that instance instead.
    return std::nullopt;
  }
  // Before the page has loaded, an OAuth return only opens the tools screen: its outcome is not kept.
  if (oauth_return_outcome(url)) return PendingHash{"outils"};
  if (auto query = sso_return_query(url)) return PendingSso{std::move(*query)};
  return std::nullopt;
}

std::string auth_link_js(std::string_view cloud, std::string_view secret) {
  // The first server is also passed on its own, so the list must not be empty.
  auto servers = instance_servers(cloud);
  return fill_script(scripts::auth_link, {{"cloud", cloud}, {"server", servers.front()}, {"servers", servers}, {"secret", secret}});
}

platform::MessageDialog unknown_instance_dialog(std::string_view cloud) {
  platform::MessageDialog dialog;
  dialog.title = "Confirmer l’instance";
  dialog.message = "Le lien vise une instance inconnue : " + std::string(cloud) +
                   ". L’ajouter et lui transmettre le secret de connexion ?";
  dialog.confirm_label = "Configurer et continuer";
  dialog.cancel_label = "Annuler";
  return dialog;
}

namespace {
// Opens the instance's window and sets the route now when its page is ready, or when it has loaded.
void set_route(App& app, InstanceId id, const std::string& fragment) {
  // The window is opened before readiness is checked; if there is still none afterwards, the route
  // is dropped.
  open_cloud(app, id);
  const std::string label = window_label(id);
  if (!app.platform.window_exists(label)) return;
  if (is_ready(app, id)) {
    (void)app.platform.evaluate(label, set_hash_js(fragment));
  } else {
    // One route is kept per instance, so a newer one replaces a route still waiting.
    app.links.hashes.with([&](auto& hashes) { hashes[id] = fragment; });
  }
  (void)app.platform.show(label);
  (void)app.platform.focus(label);
}
}  // namespace

void route_open_link(App& app, std::string_view name, const std::string& fragment) {
  // A name that matches no known instance does nothing: unlike a sign-in link, a page link never
  // adds one.
  if (auto id = find_instance_named(app.clouds, name)) set_route(app, *id, fragment);
}

void open_hash(App& app, const std::string& fragment) {
  set_route(app, principal_index(app.clouds), fragment);
}

namespace {

// Asks about the first unconfirmed link; a link whose instance became known meanwhile (an earlier answer
// added it) is routed without asking. Each answer leads to the next question, so the user sees one at a time,
// and one per instance: the answer goes for every link waiting for that instance, in order.
void ask_about_first_unconfirmed_link(App& app) {
  auto& waiting = app.links.unconfirmed_links;
  // The front link is copied and the lock released before it is routed or asked about. It stays in
  // the queue meanwhile, which is how receive_auth_link knows that a question is already open.
  while (auto link = waiting.with([](auto& links) { return links.empty() ? std::nullopt : std::optional(links.front()); })) {
    if (!find_instance_named(app.clouds, link->cloud)) {
      app.platform.show_dialog(unknown_instance_dialog(link->cloud), [&app, cloud = link->cloud](bool confirmed) {
        auto answered = app.links.unconfirmed_links.with([&](std::deque<AuthLink>& links) {
          // With links for A, B and A waiting, an answer about A takes both of its links and
          // leaves B. They leave the queue whether the user accepts or refuses; only acceptance
          // routes them.
          std::deque<AuthLink> same, others;
          for (auto& queued : links) (queued.cloud == cloud ? same : others).push_back(std::move(queued));
          links = std::move(others);
          return same;
        });
        if (confirmed) {
          for (const auto& each : answered) route_auth_link(app, each);
        }
        // This comes after the routing, so an instance just added is already known when the next
        // link is examined.
        ask_about_first_unconfirmed_link(app);
      });
      return;
    }
    // The link is removed only after routing, so an unknown one arriving meanwhile joins the queue
    // behind it and is handled by this same loop.
    route_auth_link(app, *link);
    waiting.with([](auto& links) { links.pop_front(); });
  }
}

}  // namespace

void receive_auth_link(App& app, const AuthLink& link) {
  if (find_instance_named(app.clouds, link.cloud)) {
    route_auth_link(app, link);
    return;
  }
  // Adding and counting happen under one lock, so only the link that finds the queue empty opens a
  // question; later ones wait for its answer.
  const bool first = app.links.unconfirmed_links.with([&](auto& links) {
    links.push_back(link);
    return links.size() == 1;
  });
  if (first) ask_about_first_unconfirmed_link(app);
}

void route_auth_link(App& app, const AuthLink& link) {
  // This may add the instance, so for an unknown name it must be reached only after the user's
  // confirmation, which receive_auth_link sees to.
  auto instance = find_or_add_instance(app.clouds, app.config_directory(), link.cloud);
  if (!instance) return;
  if (instance->added) rebuild_menu(app);
  const InstanceId id = instance->id;
  open_cloud(app, id);
  const std::string label = window_label(id);
  if (!app.platform.window_exists(label)) return;
  if (is_ready(app, id)) {
    (void)app.platform.evaluate(label, auth_link_js(link.cloud, link.secret));
  } else {
    // The newest sign-in link for an instance replaces one still waiting for its page.
    app.links.auth_links.with([&](auto& queued) { queued[id] = link; });
  }
  (void)app.platform.show(label);
  (void)app.platform.focus(label);
  LAST_FOCUSED = id;
}

void route_launch_links(App& app, const std::vector<std::string>& links) {
  bool all_valid = true;
  auto urls = parse_all(links, all_valid);
  if (route_named_links(app, urls)) return;
  keep_pending(app, urls);
}

void receive_links(App& app, const std::vector<std::string>& links) {
  bool all_valid = true;
  auto urls = parse_all(links, all_valid);
  // One link that does not parse stops the whole batch here, unlike at launch.
  if (!all_valid || route_named_links(app, urls)) return;
  // Until the principal page has loaded for the first time, the link is kept in `pending`, which
  // on_page_load takes and carries out.
  if (!app.links.principal_ready) {
    keep_pending(app, urls);
    return;
  }
  // One action is taken per batch, by kind before position: a page link wins over an OAuth return,
  // and that over a single sign-on return, even when it comes later in the list.
  for (const auto& url : urls) {
    if (auto page = open_link(url); page && !page->cloud) {
      open_hash(app, page->fragment);
      return;
    }
  }
  for (const auto& url : urls) {
    if (auto outcome = oauth_return_outcome(url)) {
      open_oauth_return(app, *outcome);
      return;
    }
  }
  for (const auto& url : urls) {
    if (auto query = sso_return_query(url)) {
      open_sso_return(app, *query);
      return;
    }
  }
}

}  // namespace kelvo::shell
