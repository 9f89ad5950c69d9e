/*
 * Answers the calls a page makes over the bridge. The handlers defined here read what they need
 * from the JSON arguments, act on the shared App, and reply through the responder they were given.
 * An argument reader that fails has already sent the error, so a handler that gets nothing back
 * must return without replying. Handlers that depend on an instance take it from the calling
 * window's label, not from the arguments. add_shell_commands ties the bridge names to the handlers
 * and has to run before a page can call them.
 */
#include "shell/shell_commands.hpp"

#include <limits>

#include "bridge_events.hpp"
#include "shell/app.hpp"
#include "shell/avatar.hpp"
#include "shell/call_panel.hpp"
#include "shell/call_shortcuts.hpp"
#include "shell/dropped_files.hpp"
#include "shell/menu.hpp"
#include "shell/mobile_view.hpp"
#include "shell/page_script.hpp"
#include "shell/permissions.hpp"
#include "shell/registry.hpp"
#include "shell/returns.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {

namespace {

using nlohmann::json;
using platform::CommandReply;
using platform::Responder;

// Reads one argument; on a missing, null or mistyped value answers the bridge's invalid-argument error.
class Arguments {
 public:
  // Keeps a view and two references, no copies, so a reader must stay inside the handler call that
  // owns the arguments and the responder.
  Arguments(std::string_view command, const json& args, Responder& respond)
      : command_(command), args_(args), respond_(respond) {}

  std::optional<std::string> text(std::string_view key) {
    auto value = find(key);
    // The comma runs refuse first and then yields nullopt, so an empty result always means the
    // page has its answer.
    if (!value || !value->is_string()) return refuse(key), std::nullopt;
    return value->get<std::string>();
  }
  std::optional<bool> boolean(std::string_view key) {
    auto value = find(key);
    if (!value || !value->is_boolean()) return refuse(key), std::nullopt;
    return value->get<bool>();
  }
  // A whole number from 0 to 4294967295.
  std::optional<InstanceId> id(std::string_view key) {
    // 7 passes here as an unsigned integer; 4294967296 fails the limit, and -1 is a signed number
    // that neither branch takes, so both are refused.
    auto value = find(key);
    if (value && value->is_number_unsigned() && value->get<std::uint64_t>() <= std::numeric_limits<InstanceId>::max()) {
      return static_cast<InstanceId>(value->get<std::uint64_t>());
    }
    // A whole number may arrive written as a float: 7.0 gives 7, while 7.5 truncates to 7, differs
    // from itself and is refused. The range is tested before the cast because converting a double
    // outside the integer's range is undefined; NaN already fails the first comparison.
    if (value && value->is_number_float()) {
      double number = value->get<double>();
      if (number >= 0 && number <= std::numeric_limits<InstanceId>::max() && number == static_cast<double>(static_cast<std::uint64_t>(number))) {
        return static_cast<InstanceId>(number);
      }
    }
    return refuse(key), std::nullopt;
  }

 private:
  // Folds a missing key and an explicit null into one nullptr. The pointer leads into the caller's
  // JSON and is valid only as long as that is.
  const json* find(std::string_view key) const {
    auto it = args_.find(key);
    if (it == args_.end() || it->is_null()) return nullptr;
    return &*it;
  }
  void refuse(std::string_view key) { respond_(CommandReply::failure(invalid_argument(command_, key))); }

  std::string_view command_;
  const json& args_;
  Responder& respond_;
};

// Replies carry JSON text, so a command with nothing to return sends the word null.
void answer_null(Responder& respond) { respond(CommandReply::value("null")); }

void learn_cloud_command(App& app, const std::string& window, const json& args, Responder respond) {
  Arguments read("learn_cloud", args, respond);
  // The index must be present and valid or the call is refused, but it does not choose the
  // instance updated below.
  auto index = read.id("index");
  if (!index) return;
  auto server = read.text("server");
  if (!server) return;
  // The instance is the calling window's: a page reports its own server and cannot rewrite another's.
  if (auto id = window_index(window)) {
    // The title and the menu are refreshed only when a host comes back; otherwise the page still
    // gets its null answer.
    if (auto host = learn_instance_host(app.clouds, app.config_directory(), *id, *server)) {
      (void)app.platform.set_title(window, cloud_title(*host));
      rebuild_menu(app);
    }
  }
  answer_null(respond);
}

void set_signed_in_command(App& app, const std::string& window, const json& args, Responder respond) {
  Arguments read("set_signed_in", args, respond);
  auto signed_in = read.boolean("signedIn");
  if (!signed_in) return;
  auto id = window_index(window);
  // A report from a window other than the principal one is acknowledged and changes nothing.
  if (id && *id == principal_index(app.clouds)) on_principal_signed_in(app, *signed_in);
  answer_null(respond);
}

void send_from_call_command(App& app, const std::string&, const json& args, Responder respond) {
  Arguments read("send_from_call", args, respond);
  auto text = read.text("text");
  if (!text) return;
  // Asked for before the listening test, so even a call refused below has requested the window
  // that a retry will need.
  auto window = ensure_principal_window(app);
  const InstanceId principal = principal_index(app.clouds);
  // The lambda returns a plain bool, so the lock is already released when the window calls below
  // run.
  const bool listening =
      app.links.call_listeners.with([&](auto& listening) { return listening.contains(principal); });
  // The web client listens only once its boot has ended, after the page has loaded: until it says so
  // the text is refused, so the call screen keeps it.
  if (!window || !listening) {
    respond(CommandReply::failure(std::string(PRINCIPAL_NOT_READY)));
    return;
  }
  (void)app.platform.evaluate(*window, dispatch_js(bridge_events::CALL_MESSAGE, *text));
  (void)app.platform.show(*window);
  (void)app.platform.focus(*window);
  // Hidden only once the text has been handed over; after a refusal the panel stays up with the
  // text in it.
  if (app.platform.window_exists(CALL_LABEL)) (void)app.platform.hide_panel(CALL_LABEL);
  answer_null(respond);
}

// The web client's `kelvo-call` listener is attached in the calling window's page.
void call_listener_ready_command(App& app, const std::string& window, const json&, Responder respond) {
  // The listeners form a set, so a page that reports twice is held once. A window without an
  // instance is acknowledged but not recorded.
  if (auto id = window_index(window)) {
    app.links.call_listeners.with([&](auto& listening) { listening.insert(*id); });
  }
  answer_null(respond);
}

void set_avatar_icon_command(App& app, const std::string& window, const json& args, Responder respond) {
  Arguments read("set_avatar_icon", args, respond);
  auto face = read.text("face");
  if (!face) return;
  report_avatar(app, window, *face);
  answer_null(respond);
}

void open_oauth_command(App& app, const std::string& window, const json& args, Responder respond) {
  Arguments read("open_oauth", args, respond);
  auto url = read.text("url");
  if (!url) return;
  // The result is the refusal text, so a value here means failure and an empty optional means the
  // browser was opened.
  if (auto refusal = open_oauth(app, window, *url)) {
    respond(CommandReply::failure(*refusal));
    return;
  }
  answer_null(respond);
}

void take_sso_return_command(App& app, const std::string& window, const json&, Responder respond) {
  // Asking also marks the window as listening, so a call answered with null still has an effect:
  // later returns reach that page as events.
  auto query = app.links.sso.with([&](SsoReturns& sso) { return take_sso_return(sso, window); });
  // dump adds the quotes and escapes that make the query a JSON string: sso_code=abc is sent as
  // "sso_code=abc", quotes included.
  respond(CommandReply::value(query ? json(*query).dump() : "null"));
}

void cancel_oauth_wait_command(App& app, const std::string&, const json&, Responder respond) {
  cancel_oauth_wait(app);
  answer_null(respond);
}

// The title bar's button: the calling window goes to the phone format and back, as the menu's item does.
void toggle_mobile_view_command(App& app, const std::string& window, const json&, Responder respond) {
  swap_window_format(app, window);
  answer_null(respond);
}

// The sign-in link script asks (two buttons) or informs (one); the answer is true for the confirming
// button. The dialog does not block: the page gets its answer when the user has chosen. One at a time:
// no page can pile dialogs up.
void auth_link_dialog_command(App& app, const std::string&, const json& args, Responder respond) {
  Arguments read("auth_link_dialog", args, respond);
  auto message = read.text("message");
  if (!message) return;
  auto ask = read.boolean("ask");
  if (!ask) return;
  // exchange tests and sets in one step, so two calls cannot both find the flag clear. It comes
  // after the argument checks because only the dialog's callback clears it: an early return past
  // this point would block later dialogs.
  if (app.links.auth_link_dialog_open.exchange(true)) {
    respond(CommandReply::failure(std::string(AUTH_LINK_DIALOG_BUSY)));
    return;
  }
  platform::MessageDialog dialog;
  dialog.title = AUTH_LINK_DIALOG_TITLE;
  dialog.message = *message;
  // Only a question sets the two labels; a plain notice keeps the dialog's defaults.
  if (*ask) {
    dialog.confirm_label = "Continuer";
    dialog.cancel_label = "Annuler";
  }
  // The callback runs after this handler has returned, so it holds its own copy of the responder.
  // App is captured by reference and must outlive the dialog.
  app.platform.show_dialog(std::move(dialog), [&app, respond](bool confirmed) {
    // Cleared before the reply, so a page that asks again as soon as it has its answer is not told
    // the dialog is busy.
    app.links.auth_link_dialog_open = false;
    respond(CommandReply::value(confirmed ? "true" : "false"));
  });
}

void open_url_command(App& app, const std::string&, const json& args, Responder respond) {
  Arguments read(OPEN_URL_COMMAND, args, respond);
  auto url = read.text("url");
  if (!url) return;
  // The check comes before the platform call, so a refused address never reaches the system
  // browser.
  if (!opener_allows(*url)) {
    respond(CommandReply::failure("Not allowed to open url " + *url));
    return;
  }
  if (auto opened = app.platform.open_url(*url); !opened) {
    respond(CommandReply::failure(opened.error().message));
    return;
  }
  answer_null(respond);
}

void start_dragging_command(App& app, const std::string& window, const json&, Responder respond) {
  // Returning with the failure keeps the call from being answered a second time with null.
  if (auto started = app.platform.start_dragging(window); !started) return respond(CommandReply::failure(started.error().message));
  answer_null(respond);
}

void toggle_maximize_command(App& app, const std::string& window, const json&, Responder respond) {
  if (auto toggled = app.platform.toggle_maximize(window); !toggled) return respond(CommandReply::failure(toggled.error().message));
  answer_null(respond);
}

}  // namespace

// The names are what pages call. Where a handler passes its name to Arguments, the two must stay
// the same, since the invalid-argument error quotes the latter.
void add_shell_commands(CommandDispatcher& commands) {
  commands.add("open_oauth", open_oauth_command);
  commands.add("learn_cloud", learn_cloud_command);
  commands.add("set_signed_in", set_signed_in_command);
  commands.add("send_from_call", send_from_call_command);
  commands.add("call_listener_ready", call_listener_ready_command);
  commands.add("set_avatar_icon", set_avatar_icon_command);
  commands.add("take_sso_return", take_sso_return_command);
  commands.add("auth_link_dialog", auth_link_dialog_command);
  commands.add("cancel_oauth_wait", cancel_oauth_wait_command);
  commands.add("toggle_mobile_view", toggle_mobile_view_command);
  commands.add(std::string(OPEN_URL_COMMAND), open_url_command);
  commands.add(std::string(START_DRAGGING_COMMAND), start_dragging_command);
  commands.add(std::string(TOGGLE_MAXIMIZE_COMMAND), toggle_maximize_command);
  commands.add(std::string(TAKE_DROPPED_FILES_COMMAND), take_dropped_files_command);
}

}  // namespace kelvo::shell
