/*
 * Carries a sign-in or connection from the window that opened an outside address to the link that
 * comes back. open_oauth records the window and the start time in one shared wait. A returning
 * link is first reduced to a checked string by oauth_return_outcome or sso_return_query;
 * open_oauth_return or open_sso_return then uses up the wait, sends the string to a page as a DOM
 * event and brings its window forward. An SSO query whose page is not listening yet is held until
 * take_sso_return collects it.
 */
#include "shell/returns.hpp"

#include <algorithm>
#include <utility>

#include "bridge_events.hpp"
#include "shell/app.hpp"
#include "shell/links.hpp"
#include "shell/page_script.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

namespace {

bool every_char(std::string_view text, std::string_view extra) {
  return std::ranges::all_of(text, [extra](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || extra.find(c) != std::string_view::npos;
  });
}

// The value of the first pair named `key`; absent when there is none.
std::optional<std::string> first_value(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view key) {
  for (const auto& [name, value] : pairs) {
    if (name == key) return value;
  }
  return std::nullopt;
}

bool is_return_link(const ParsedUrl& url, std::string_view host) { return url.scheme == "kelvo" && url.host == host; }

void bring_forward(App& app, const std::string& window) {
  (void)app.platform.show(window);
  (void)app.platform.focus(window);
}

// The limit itself is excluded: a wait exactly OAUTH_WAIT_LIMIT old has expired.
bool is_live(const std::optional<OAuthWait>& wait, MonotonicTime now) { return wait && now - wait->start < OAUTH_WAIT_LIMIT; }

}  // namespace

std::optional<std::string> open_oauth(App& app, std::string_view window, std::string_view url, MonotonicTime now) {
  auto parsed = parse_url(url);
  if (!parsed || parsed->scheme != "https") return std::string(HTTPS_ONLY);
  return app.links.oauth_wait.with([&](std::optional<OAuthWait>& wait) -> std::optional<std::string> {
    // The window that already waits may start again, which restarts its time, and an expired wait
    // blocks nobody.
    if (is_live(wait, now) && wait->window_label != window) return std::string(OAUTH_BUSY);
    // The wait is replaced only after the address has opened, so a failure leaves an earlier one
    // as it was.
    if (auto opened = app.platform.open_url(url); !opened) return opened.error().message;
    wait = OAuthWait{std::string(window), now};
    return std::nullopt;
  });
}

void cancel_oauth_wait(App& app) { app.links.oauth_wait.set(std::nullopt); }

std::optional<std::string> oauth_return_outcome(const ParsedUrl& url) {
  if (!is_return_link(url, "oauth-return")) return std::nullopt;
  auto pairs = query_pairs(url.query.value_or(""));
  // A receipt that breaks its rule rejects the link, whatever `connect` says.
  if (auto receipt = first_value(pairs, "connection_result")) {
    if (receipt->empty() || receipt->size() > 8192 || !every_char(*receipt, "._-")) return std::nullopt;
    return "result:" + *receipt;
  }
  if (auto word = first_value(pairs, "connect")) {
    if (*word == "ok" || *word == "denied" || *word == "failed" || *word == "invalid") return word;
  }
  return std::nullopt;
}

std::optional<std::string> sso_return_query(const ParsedUrl& url) {
  if (!is_return_link(url, "sso-return")) return std::nullopt;
  auto pairs = query_pairs(url.query.value_or(""));
  if (auto code = first_value(pairs, "sso_code")) {
    // Letters, digits and "-._~" need no percent-encoding, so the code can go back into a query as
    // it stands. A bad code rejects the link even if a known sso_error is present.
    if (code->empty() || code->size() > 512 || !every_char(*code, "-._~")) return std::nullopt;
    return "sso_code=" + *code;
  }
  if (auto error = first_value(pairs, "sso_error")) {
    for (std::string_view known : {"refused", "cancelled", "idp_error", "wrong_tenant", "invitation_expired"}) {
      if (*error == known) return "sso_error=" + *error;
    }
  }
  return std::nullopt;
}

std::optional<ReturnTarget> take_oauth_wait_window(App& app, MonotonicTime now) {
  // Reading and clearing in one step lets a single link use the wait; a second finds none. An
  // expired wait is cleared too.
  auto wait = app.links.oauth_wait.with([](auto& wait) { return std::exchange(wait, std::nullopt); });
  if (!is_live(wait, now)) return std::nullopt;
  // If the waiting window has been closed, the principal window stands in, marked as not waiting.
  if (app.platform.window_exists(wait->window_label)) return ReturnTarget{wait->window_label, true};
  if (auto principal = ensure_principal_window(app)) return ReturnTarget{*principal, false};
  return std::nullopt;
}

void open_oauth_return(App& app, std::string_view outcome, MonotonicTime now) {
  auto target = take_oauth_wait_window(app, now);
  if (!target) return;
  // Another page than the one that waits would not know what the outcome is for.
  if (target->waiting) (void)app.platform.evaluate(target->window, dispatch_js(bridge_events::OAUTH_RETURN, outcome));
  bring_forward(app, target->window);
}

void open_sso_return(App& app, const std::string& query, MonotonicTime now) {
  std::optional<std::string> window;
  if (auto target = take_oauth_wait_window(app, now)) {
    window = target->window;
  } else {
    // Unlike open_oauth_return, which drops a link without a live wait, this delivers it to the
    // principal window.
    window = ensure_principal_window(app);
  }
  if (!window) return;
  // Checking for a listener and storing the query happen in one step, so a page that starts
  // listening meanwhile cannot miss it.
  bool listening = app.links.sso.with([&](SsoReturns& sso) { return offer_sso_return(sso, *window, query); });
  if (listening) (void)app.platform.evaluate(*window, dispatch_js(bridge_events::SSO_RETURN, query));
  bring_forward(app, *window);
}

bool awaits_oauth_return(App& app, std::string_view window) {
  return app.links.oauth_wait.with([&](const std::optional<OAuthWait>& wait) {
    return is_live(wait, std::chrono::steady_clock::now()) && wait->window_label == window;
  });
}

bool offer_sso_return(SsoReturns& sso, std::string_view window, std::string query) {
  if (std::ranges::find(sso.listeners, window) != sso.listeners.end()) return true;
  // There is one slot for all windows: a newer return replaces an uncollected one, even one meant
  // for another window.
  sso.pending = SsoReturn{std::string(window), std::move(query)};
  return false;
}

std::optional<std::string> take_sso_return(SsoReturns& sso, std::string_view window) {
  // Registered even when nothing is pending, so that later returns go straight to the page as
  // events.
  if (std::ranges::find(sso.listeners, window) == sso.listeners.end()) sso.listeners.emplace_back(window);
  // A return held for another window stays in place for that window.
  if (!sso.pending || sso.pending->window_label != window) return std::nullopt;
  std::string query = std::move(sso.pending->query);
  sso.pending.reset();
  return query;
}

}  // namespace kelvo::shell
