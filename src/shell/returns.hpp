// Pages that leave for the system browser (OAuth consent, single sign-on) and the returns they wait for:
// one consent wait at a time, and single sign-on returns kept for the page that asks for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/state.hpp"

namespace kelvo::shell {

struct App;

inline constexpr auto OAUTH_WAIT_LIMIT = std::chrono::seconds(600);
inline constexpr std::string_view HTTPS_ONLY = "adresse refusée : seul https est autorisé";
inline constexpr std::string_view OAUTH_BUSY = "un consentement OAuth est déjà en cours dans une autre fenêtre";

// Opens an https address in the system browser for `window` and records its wait. The refusal text
// when the address is not https, another window's wait is younger than ten minutes, or the browser
// cannot be opened (nothing is recorded then).
std::optional<std::string> open_oauth(App& app, std::string_view window, std::string_view url);
void cancel_oauth_wait(App& app);
// True while `window` waits for a consent it opened less than ten minutes ago.
bool awaits_oauth_return(App& app, std::string_view window);

// A page that listens for returns gets them as events; true when `window` listens. Otherwise the return
// is kept, replacing an older one, for that window's page to take.
bool offer_sso_return(SsoReturns& sso, std::string_view window, std::string query);
// Marks `window` as listening and hands it the return kept for it, once.
std::optional<std::string> take_sso_return(SsoReturns& sso, std::string_view window);

}  // namespace kelvo::shell
