// Pages that leave for the system browser (OAuth consent, single sign-on) and the returns they wait for:
// one consent wait at a time, and single sign-on returns kept for the page that asks for them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "shell/links.hpp"
#include "shell/state.hpp"

namespace kelvo::shell {

struct App;

inline constexpr auto OAUTH_WAIT_LIMIT = std::chrono::seconds(600);
inline constexpr std::string_view HTTPS_ONLY = "adresse refusée : seul https est autorisé";
inline constexpr std::string_view OAUTH_BUSY = "un consentement OAuth est déjà en cours dans une autre fenêtre";

using MonotonicTime = std::chrono::steady_clock::time_point;

// Opens an https address in the system browser for `window` and records its wait. The refusal text
// when the address is not https, another window's wait is younger than ten minutes, or the browser
// cannot be opened (nothing is recorded then).
std::optional<std::string> open_oauth(App& app, std::string_view window, std::string_view url,
                                      MonotonicTime now = std::chrono::steady_clock::now());
void cancel_oauth_wait(App& app);
// True while `window` waits for a consent it opened less than ten minutes ago.
bool awaits_oauth_return(App& app, std::string_view window);

// The outcome of an OAuth return link (`kelvo://oauth-return?…`): "result:" and the receipt of a valid
// `connection_result`, or else the word of a valid `connect`; absent for any other link.
std::optional<std::string> oauth_return_outcome(const ParsedUrl& url);
// The query of a single sign-on return link (`kelvo://sso-return?…`), rebuilt from its one accepted pair:
// "sso_code=…" or "sso_error=…"; absent for any other link.
std::optional<std::string> sso_return_query(const ParsedUrl& url);

// The window a return goes to: the waiting window while it exists (`waiting` true), else the principal
// window. Takes the wait; absent when there was none, or it is ten minutes old or older.
struct ReturnTarget {
  std::string window;
  bool waiting = false;
};
std::optional<ReturnTarget> take_oauth_wait_window(App& app, MonotonicTime now = std::chrono::steady_clock::now());
// Hands the outcome to the waiting page as `kelvo-oauth-return` and brings its window forward.
void open_oauth_return(App& app, std::string_view outcome, MonotonicTime now = std::chrono::steady_clock::now());
// Hands the query to the waiting window's page, or the principal one's, as `kelvo-sso-return` when the
// page listens, or keeps it for that page; brings the window forward.
void open_sso_return(App& app, const std::string& query, MonotonicTime now = std::chrono::steady_clock::now());

// A page that listens for returns gets them as events; true when `window` listens. Otherwise the return
// is kept, replacing an older one, for that window's page to take.
bool offer_sso_return(SsoReturns& sso, std::string_view window, std::string query);
// Marks `window` as listening and hands it the return kept for it, once.
std::optional<std::string> take_sso_return(SsoReturns& sso, std::string_view window);

}  // namespace kelvo::shell
