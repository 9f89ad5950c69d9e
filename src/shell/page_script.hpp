// Filling the templates of src/shell/scripts, the two generic scripts several parts of the shell send,
// and running a script in the instance window the user works in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kelvo::shell {

struct App;

// A script as the shell evaluates it: its one __KELVO_ARGS__ token replaced by `args` written as JSON
// (a valid script expression, so no value can change the script's structure; bytes that are not UTF-8
// become U+FFFD).
std::string fill_script(std::string_view script, const nlohmann::json& args);

// Dispatches the DOM event `name` with the text `detail` on the page's window.
std::string dispatch_js(std::string_view name, std::string_view detail);
// Sets `location.hash` to `fragment` (given without "#"); the web client's router follows.
std::string set_hash_js(std::string_view fragment);

// Runs the script in the focused instance window, or else in the last focused one (opened when
// needed), then brings that window forward. A page still loading runs it once it has loaded, after the
// page-load scripts that install its listeners. Dropped when there is no window.
void go_to(App& app, std::string_view script);

// The public address of the screen in the focused instance window: "https://", the instance's web host,
// "/" and the page's fragment; nothing when no instance window has the focus or its instance is unknown.
std::optional<std::string> page_address(App& app);
// Writes page_address() to the clipboard.
void copy_page_url(App& app);

}  // namespace kelvo::shell
