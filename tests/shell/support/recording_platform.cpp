/*
 * Keeps a desktop's windows, menus and handlers in memory, so that the shell can be driven by a
 * test. Requests from the shell append a line to `calls` and change the maps that later queries
 * read; plain queries such as `is_visible` log nothing. Handlers installed during start-up are
 * stored, and the injecting methods call them with the event the test names. Posted and spawned
 * work waits in one queue until `run_posted()` drains it, on the caller's thread. The `fail_...`
 * fields are read at the moment of the call, so a test sets them before the shell makes it.
 */
#include "shell/support/recording_platform.hpp"

#include <algorithm>

namespace kelvo::test {

using platform::Error;
using platform::Status;

namespace {
// The maps and sets here are keyed by `std::string` with the default ordering, which cannot look
// up a view directly.
std::string text(std::string_view view) { return std::string(view); }
}  // namespace

std::vector<std::string> RecordingPlatform::evaluated(const std::string& label) const {
  std::vector<std::string> scripts;
  // The trailing space ends the label: with label "call" the line "evaluate call-2 x" does not
  // match, while "evaluate call x()" yields "x()". Refused scripts are logged as
  // "evaluate_unloaded" or "evaluate_ended" and fail the match too.
  const std::string prefix = "evaluate " + label + " ";
  for (const auto& call : calls) {
    if (call.starts_with(prefix)) scripts.push_back(call.substr(prefix.size()));
  }
  return scripts;
}

std::vector<std::string> RecordingPlatform::calls_starting(std::string_view prefix) const {
  std::vector<std::string> found;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
               [&](const std::string& call) { return call.starts_with(prefix); });
  return found;
}

// Only the handler hears the event; no window state changes here. Without a handler the answer is
// `proceed`.
platform::WindowEventReply RecordingPlatform::window_event(const std::string& label, platform::WindowEventKind kind) {
  if (!window_handler) return platform::WindowEventReply::proceed;
  return window_handler(label, platform::WindowEvent{kind});
}

void RecordingPlatform::page_load(const std::string& label, platform::PageLoad load) {
  // The page is marked before the handler runs, so a handler that evaluates a script in it already
  // gets the "ended" error. Other load values leave the flag as it was.
  if (FakeWindow* window = find(label); window && load == platform::PageLoad::ended) window->ended = true;
  if (page_load_handler) page_load_handler(label, load);
}

void RecordingPlatform::run_event(platform::RunEvent event) {
  if (run_handler) run_handler(event);
}

void RecordingPlatform::shortcut(const platform::Shortcut& pressed, platform::ShortcutState state) {
  if (shortcut_handler) shortcut_handler(pressed, state);
}

bool RecordingPlatform::navigate(const std::string& label, const platform::Navigation& navigation) {
  // Hooks run in the order they were added and stop at the first refusal, so later hooks do not
  // hear of a refused navigation. With no hooks the navigation is allowed.
  return std::all_of(navigation_hooks.begin(), navigation_hooks.end(),
                     [&](const platform::NavigationHook& hook) { return hook(label, navigation); });
}

platform::CommandReply RecordingPlatform::command(const std::string& label, const std::string& name,
                                                  const std::string& args_json) {
  // The answer callback writes into this local, so an answer has to come during the handler's call
  // or from work that `run_posted()` drains below. If several come, the last one wins.
  std::optional<platform::CommandReply> reply;
  bool handled = command_handler && command_handler(platform::CommandCall{label, name, args_json},
                                                    [&reply](platform::CommandReply answer) { reply = std::move(answer); });
  // Not handled covers both a missing handler and a handler that returned false; queued work is
  // then left in the queue.
  if (!handled) return platform::CommandReply::failure("Command " + name + " not found");
  run_posted();
  // A command that was accepted but still has no answer after the queue is empty becomes a failure
  // instead of blocking the test.
  return reply.value_or(platform::CommandReply::failure("no answer"));
}

void RecordingPlatform::focus_only(const std::string& label) {
  // At most one window ends up focused; an unknown label leaves none. The windows that lose focus
  // get no event, only the named label does.
  for (auto& [name, window] : windows) window.focused = name == label;
  window_event(label, platform::WindowEventKind::focused);
}

void RecordingPlatform::run_posted() {
  while (!posted_.empty()) {
    // The item leaves the queue before it runs, because the work may post more or drain the queue
    // itself through `command()`. Running it in place would let a nested drain run it a second
    // time. Work added meanwhile runs in this same loop, after what was already waiting.
    auto work = std::move(posted_.front());
    posted_.pop_front();
    work();
  }
}

Status RecordingPlatform::add_navigation_plugin(std::string name, platform::NavigationHook hook) {
  log("add_navigation_plugin " + name);
  // Hooks accumulate, whereas each `set_...` method below replaces the handler installed before.
  navigation_hooks.push_back(std::move(hook));
  return {};
}
void RecordingPlatform::add_deep_links() { log("add_deep_links"); }
void RecordingPlatform::add_global_shortcuts(platform::ShortcutHandler handler) {
  log("add_global_shortcuts");
  shortcut_handler = std::move(handler);
}
void RecordingPlatform::set_command_handler(platform::CommandHandler handler) {
  log("set_command_handler");
  command_handler = std::move(handler);
}
void RecordingPlatform::set_menu_handler(platform::MenuHandler handler) {
  log("set_menu_handler");
  menu_handler = std::move(handler);
}
void RecordingPlatform::set_page_load_handler(platform::PageLoadHandler handler) {
  log("set_page_load_handler");
  page_load_handler = std::move(handler);
}
void RecordingPlatform::set_setup_hook(platform::SetupHook hook) {
  log("set_setup_hook");
  setup_hook = std::move(hook);
}
void RecordingPlatform::set_window_event_handler(platform::WindowEventHandler handler) {
  log("set_window_event_handler");
  window_handler = std::move(handler);
}

Status RecordingPlatform::build(platform::AppSettings app_settings) {
  log("build");
  // The attempt is already logged, but `settings` stays as it was when the build fails.
  if (fail_build) return Error{*fail_build};
  settings = std::move(app_settings);
  return {};
}

// The event loop of the double: the setup hook runs, then the run handler hears `ready`, then the
// loop "ends" with the exit code asked for so far (0 when none). The test injects later events itself.
platform::Result<int> RecordingPlatform::run(platform::RunEventHandler handler) {
  log("run");
  run_handler = std::move(handler);
  if (setup_hook) {
    // A failed setup ends the run before `ready` is delivered, and work the hook posted stays in
    // the queue.
    if (Status setup = setup_hook(); !setup) return setup.error();
  }
  run_event(platform::RunEvent::ready);
  // Work queued by the setup hook therefore runs only after the run handler has heard `ready`.
  run_posted();
  return exit_code.value_or(0);
}

// Unlike `spawn()`, posting leaves no line in `calls`; both feed the same queue, so their relative
// order is kept.
void RecordingPlatform::post(std::function<void()> work) { posted_.push_back(std::move(work)); }
void RecordingPlatform::spawn(std::function<void()> work) {
  log("spawn");
  posted_.push_back(std::move(work));
}
void RecordingPlatform::exit(int code) {
  log("exit " + std::to_string(code));
  // Nothing stops here: the code is only remembered, a later call overwrites it, and `run()`
  // returns it once the queue is empty.
  exit_code = code;
}
void RecordingPlatform::restart() { log("restart"); }

platform::Result<std::filesystem::path> RecordingPlatform::config_dir() {
  if (!config_directory) return Error{"no home directory"};
  return *config_directory;
}

Status RecordingPlatform::create_window(const platform::WindowSpec& spec) {
  log("create_window " + spec.label);
  if (fail_create.contains(spec.label)) return Error{"cannot create " + spec.label};
  // A second window with the same label has to be refused, since the assignment below would
  // overwrite the first and `window_order` would list the label twice.
  if (windows.contains(spec.label)) return Error{"exists: " + spec.label};
  // As the desktop does: a page joins only an existing window's process, on the same data store.
  if (spec.shares_process_with) {
    auto other = windows.find(*spec.shares_process_with);
    if (other == windows.end()) return Error{"no window " + *spec.shares_process_with};
    if (other->second.spec.data_store != spec.data_store) return Error{"another data store"};
  }
  // A new window is unfocused whatever its visibility, and its url is fixed from the page in the
  // spec; no method here changes it later.
  windows[spec.label] = FakeWindow{spec, spec.visible, false, platform::local_url(spec.page)};
  window_order.push_back(spec.label);
  return {};
}

// The pointer refers into the map, so it stays valid while other windows come and go, until this
// window itself is erased.
RecordingPlatform::FakeWindow* RecordingPlatform::find(std::string_view label) {
  auto it = windows.find(text(label));
  return it == windows.end() ? nullptr : &it->second;
}

Status RecordingPlatform::on_window(std::string_view label, const char* name,
                                    const std::function<void(FakeWindow&)>& change) {
  // Logging comes before the lookup, so a call on a missing window still leaves its line. Only the
  // method name and label are written: a new title appears in the window's spec, not in `calls`.
  log(std::string(name) + " " + text(label));
  FakeWindow* window = find(label);
  if (!window) return Error{"no window " + text(label)};
  change(*window);
  return {};
}

bool RecordingPlatform::window_exists(std::string_view label) { return find(label) != nullptr; }
std::vector<std::string> RecordingPlatform::window_labels() { return window_order; }
Status RecordingPlatform::show(std::string_view label) {
  return on_window(label, "show", [](FakeWindow& w) {
    w.visible = true;
    w.unloaded = false;  // the page starts loading again
    w.ended = false;
  });
}
Status RecordingPlatform::hide(std::string_view label) {
  return on_window(label, "hide", [](FakeWindow& w) { w.visible = false; });
}
Status RecordingPlatform::focus(std::string_view label) {
  // This does not set `focused`: that flag follows the user's focus, injected with `focus_only()`.
  // An unloaded page stays unloaded too, since only `show()` clears that mark.
  return on_window(label, "focus", [](FakeWindow& w) { w.ended = false; });
}
Status RecordingPlatform::destroy(std::string_view label) {
  Status status = on_window(label, "destroy", [](FakeWindow&) {});
  if (status) {
    // Erasing waits until `on_window()` has returned, because the window is passed to the change
    // by reference. Both containers must drop the label, or `window_labels()` would go on naming a
    // window that no longer exists.
    windows.erase(text(label));
    std::erase(window_order, text(label));
  }
  return status;
}
Status RecordingPlatform::set_title(std::string_view label, std::string_view title) {
  return on_window(label, "set_title", [&](FakeWindow& w) { w.spec.title = text(title); });
}
Status RecordingPlatform::set_inner_size(std::string_view label, platform::LogicalSize size) {
  // The size is kept in the spec, which is where `inner_size()` and `outer_size()` read it.
  return on_window(label, "set_inner_size", [&](FakeWindow& w) { w.spec.inner_size = size; });
}
Status RecordingPlatform::set_position(std::string_view label, platform::LogicalPosition position) {
  return on_window(label, "set_position", [&](FakeWindow& w) { w.position = position; });
}
platform::Result<bool> RecordingPlatform::is_focused(std::string_view label) {
  FakeWindow* window = find(label);
  if (!window) return Error{"no window " + text(label)};
  return window->focused;
}
platform::Result<bool> RecordingPlatform::is_visible(std::string_view label) {
  FakeWindow* window = find(label);
  if (!window) return Error{"no window " + text(label)};
  return window->visible;
}
platform::Result<platform::LogicalSize> RecordingPlatform::inner_size(std::string_view label) {
  FakeWindow* window = find(label);
  if (!window) return Error{"no window " + text(label)};
  return window->spec.inner_size;
}
platform::Result<platform::LogicalSize> RecordingPlatform::outer_size(std::string_view label) {
  FakeWindow* window = find(label);
  if (!window) return Error{"no window " + text(label)};
  // For example, an inner size of 800 by 600 with a frame of 0 by 28 gives 800 by 628.
  return platform::LogicalSize{window->spec.inner_size.width + window->frame.width,
                               window->spec.inner_size.height + window->frame.height};
}
platform::Result<platform::LogicalPosition> RecordingPlatform::outer_position(std::string_view label) {
  FakeWindow* window = find(label);
  if (!window) return Error{"no window " + text(label)};
  return window->position;
}
platform::Result<std::optional<platform::Monitor>> RecordingPlatform::current_monitor(std::string_view label) {
  if (!find(label)) return Error{"no window " + text(label)};
  // An empty optional here is a successful answer meaning that no monitor is known; the error is
  // kept for a missing window.
  return monitor;
}
platform::Result<std::string> RecordingPlatform::page_url(std::string_view label) {
  FakeWindow* window = find(label);
  if (!window) return Error{"no window " + text(label)};
  return window->url;
}
Status RecordingPlatform::evaluate(std::string_view label, std::string_view script) {
  // A script posted to an unloaded page reaches nobody: it is not counted among the evaluated ones.
  if (FakeWindow* window = find(label); window && window->unloaded) {
    log("evaluate_unloaded " + text(label));
    return Error{"unloaded: " + text(label)};
  }
  if (FakeWindow* window = find(label); window && window->ended) {
    log("evaluate_ended " + text(label));
    return Error{"ended: " + text(label)};
  }
  // The line is written before the window's existence is checked, so a script sent to a missing
  // label is also returned by `evaluated()`.
  log("evaluate " + text(label) + " " + text(script));
  if (!find(label)) return Error{"no window " + text(label)};
  return {};
}
Status RecordingPlatform::reload(std::string_view label) {
  return on_window(label, "reload", [](FakeWindow& w) { w.ended = false; });
}
Status RecordingPlatform::unload_page(std::string_view label) {
  log("unload_page " + text(label));
  FakeWindow* window = find(label);
  if (!window) return Error{"no window " + text(label)};
  // Sharing counts in both directions: if "b" was created to share with "a", neither "a" nor "b"
  // can be unloaded, as that would take the other's page with it.
  bool shared = window->spec.shares_process_with ||
                std::ranges::any_of(windows, [&](const auto& entry) { return entry.second.spec.shares_process_with == label; });
  if (shared) return Error{"shared process: " + text(label)};
  window->unloaded = true;
  return {};
}
Status RecordingPlatform::open_inspector(std::string_view label) {
  return on_window(label, "open_inspector", [](FakeWindow&) {});
}
Status RecordingPlatform::start_dragging(std::string_view label) {
  return on_window(label, "start_dragging", [](FakeWindow&) {});
}
Status RecordingPlatform::toggle_maximize(std::string_view label) {
  return on_window(label, "toggle_maximize", [](FakeWindow&) {});
}
Status RecordingPlatform::make_panel(std::string_view label) {
  Status status = on_window(label, "make_panel", [](FakeWindow&) {});
  // Only an existing window becomes a panel; `show_panel()` and `hide_panel()` refuse labels that
  // are not in this set.
  if (status) panels.insert(text(label));
  return status;
}
Status RecordingPlatform::show_panel(std::string_view label) {
  // This refusal comes before any logging, so `calls` shows no line for a window that was not made
  // a panel.
  if (!panels.contains(text(label))) return Error{"no panel " + text(label)};
  return on_window(label, "show_panel", [](FakeWindow& w) { w.visible = true; });
}
Status RecordingPlatform::hide_panel(std::string_view label) {
  if (!panels.contains(text(label))) return Error{"no panel " + text(label)};
  return on_window(label, "hide_panel", [](FakeWindow& w) { w.visible = false; });
}
Status RecordingPlatform::set_app_menu(const platform::Menu& menu, const platform::AboutInfo& about) {
  log("set_app_menu");
  // Failing here leaves the previous menu and the check states untouched.
  if (fail_app_menu) return Error{*fail_app_menu};
  // A check item given no state keeps the one it has (unchecked when new).
  std::function<void(const platform::Menu&)> add_checks = [&](const platform::Menu& items) {
    for (const auto& item : items) {
      if (item.kind == platform::MenuItem::Kind::check) {
        // An item new to the map gets its given state or false. For a known one nothing is
        // inserted: an item that is ticked and comes back without a state stays ticked, and one
        // that comes back with false is unticked.
        auto [state, added] = checked.try_emplace(item.id, item.checked.value_or(false));
        if (!added && item.checked) state->second = *item.checked;
      }
      // Submenus can nest, so the walk goes down until an item has no children.
      add_checks(item.items);
    }
  };
  add_checks(menu);
  app_menu = menu;
  app_about = about;
  return {};
}
platform::Result<bool> RecordingPlatform::is_checked(std::string_view item_id) {
  auto it = checked.find(text(item_id));
  if (it == checked.end()) return Error{"no check item " + text(item_id)};
  return it->second;
}
Status RecordingPlatform::set_checked(std::string_view item_id, bool value) {
  log("set_checked " + text(item_id) + (value ? " true" : " false"));
  // An unknown id is added, after which `is_checked()` answers for it.
  checked[text(item_id)] = value;
  return {};
}
Status RecordingPlatform::create_status_item(platform::StatusItemSpec spec) {
  log("create_status_item");
  if (fail_status_item) return Error{*fail_status_item};
  // Check items start with the state the menu gives them, as a toolkit's menus do.
  std::function<void(const platform::Menu&)> add_checks = [&](const platform::Menu& menu) {
    for (const auto& item : menu) {
      // In contrast to the application menu, an item without a state is reset to unchecked even if
      // its id was known.
      if (item.kind == platform::MenuItem::Kind::check) checked[item.id] = item.checked.value_or(false);
      add_checks(item.items);
    }
  };
  // The states are collected first, because the spec is moved away on the next line.
  add_checks(spec.menu);
  status_item = std::move(spec);
  return {};
}
void RecordingPlatform::menu_click(const std::string& item_id) {
  // Ids without a check state skip the flip and go straight to the handler.
  if (auto it = checked.find(item_id); it != checked.end()) it->second = !it->second;
  if (menu_handler) menu_handler(item_id);
}
void RecordingPlatform::status_click(platform::MouseButton button, platform::ButtonState state) {
  if (status_item && status_item->on_click) status_item->on_click({button, state});
}
Status RecordingPlatform::set_app_icon(std::optional<std::vector<std::uint8_t>> png) {
  log(png ? "set_app_icon png" : "set_app_icon default");
  return {};
}
void RecordingPlatform::show_dialog(platform::MessageDialog dialog, platform::DialogAnswer answer) {
  log("show_dialog " + dialog.title);
  // The answer callback is stored, not called: the dialog stays open until the test takes it from
  // `dialogs` and answers.
  dialogs.emplace_back(std::move(dialog), std::move(answer));
}
Status RecordingPlatform::write_clipboard(std::string_view value) {
  log("write_clipboard " + text(value));
  return {};
}
Status RecordingPlatform::register_shortcut(const platform::Shortcut& shortcut) {
  // Registration is only logged; `shortcut()` delivers a key press whether or not it was
  // registered.
  log("register_shortcut " + std::to_string(shortcut.id()));
  return {};
}
Status RecordingPlatform::unregister_shortcut(const platform::Shortcut& shortcut) {
  log("unregister_shortcut " + std::to_string(shortcut.id()));
  return {};
}
platform::Result<std::vector<std::string>> RecordingPlatform::launch_links() {
  log("launch_links");
  return launch_result;
}
void RecordingPlatform::listen_links(platform::LinkHandler handler) {
  log("listen_links");
  link_handler = std::move(handler);
}
Status RecordingPlatform::open_url(std::string_view url) {
  log("open_url " + text(url));
  if (fail_open_url) return Error{*fail_open_url};
  return {};
}

std::vector<std::filesystem::path> RecordingPlatform::take_dropped_files(std::string_view label) {
  log("take_dropped_files " + text(label));
  // Indexing creates an empty entry for a label without a drop, so the result is then an empty
  // list. The entry is erased afterwards, and a second call for the same drop returns nothing.
  auto files = std::move(dropped[text(label)]);
  dropped.erase(text(label));
  return files;
}

}  // namespace kelvo::test
