#include "shell/returns.hpp"

#include <algorithm>

#include "shell/app.hpp"
#include "shell/links.hpp"

namespace kelvo::shell {

namespace {
bool is_live(const std::optional<OAuthWait>& wait, std::chrono::steady_clock::time_point now) {
  return wait && now - wait->start < OAUTH_WAIT_LIMIT;
}
}  // namespace

std::optional<std::string> open_oauth(App& app, std::string_view window, std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || parsed->scheme != "https") return std::string(HTTPS_ONLY);
  return app.state.get<DeepLinkState>().oauth_wait.with([&](std::optional<OAuthWait>& wait) -> std::optional<std::string> {
    const auto now = std::chrono::steady_clock::now();
    if (is_live(wait, now) && wait->window_label != window) return std::string(OAUTH_BUSY);
    if (auto opened = app.platform.open_url(url); !opened) return opened.error().message;
    wait = OAuthWait{std::string(window), now};
    return std::nullopt;
  });
}

void cancel_oauth_wait(App& app) { app.state.get<DeepLinkState>().oauth_wait.set(std::nullopt); }

bool awaits_oauth_return(App& app, std::string_view window) {
  return app.state.get<DeepLinkState>().oauth_wait.with([&](const std::optional<OAuthWait>& wait) {
    return is_live(wait, std::chrono::steady_clock::now()) && wait->window_label == window;
  });
}

bool offer_sso_return(SsoReturns& sso, std::string_view window, std::string query) {
  if (std::ranges::find(sso.listeners, window) != sso.listeners.end()) return true;
  sso.pending = SsoReturn{std::string(window), std::move(query)};
  return false;
}

std::optional<std::string> take_sso_return(SsoReturns& sso, std::string_view window) {
  if (std::ranges::find(sso.listeners, window) == sso.listeners.end()) sso.listeners.emplace_back(window);
  if (!sso.pending || sso.pending->window_label != window) return std::nullopt;
  std::string query = std::move(sso.pending->query);
  sso.pending.reset();
  return query;
}

}  // namespace kelvo::shell
