// A small program on the real GTK platform layer for the window tests: it serves fixture pages on the
// local origin, opens the windows a scenario asks for, answers two bridge commands and prints every
// command it receives, one line each: "<window> <command> <args JSON>".
//   probe [--done=N] [--seed=HOST] <fixtures folder> <window label>=<page>[@<store id>] ... [-- <link>...]
// Links after "--" go to the platform as launch arguments: the first probe prints its launch links
// ("launch <link>..."); a second probe hands them to the running one, which prints "links <link>..."
// and ends with status 0.
// --seed=HOST gives every window the shell's initialisation script that seeds the server address.
// Store id: a decimal instance number whose data store the window uses; none: the default store.
// Commands: "echo" answers its arguments; "open" {label, page, store?, hidden?, joins?} opens one more window
// (joins: the label of a window whose web process it shares); "unload" {label} unloads a window's page and
// "show" {label} shows a window; "seen" {label} answers whether that window has sent a command; "processes"
// answers how many web processes the probe runs; the N-th
// "done" (default 1) ends the program with status 0; "grab" / "ungrab" {key} register / unregister the
// global shortcut Control+Alt+<key> (pressed and released shortcuts print "shortcut <key> pressed|released",
// and a press shows the window labelled "panel" when there is one);
// "panel" {label} turns a window into a floating panel and shows it; "icon" {file?} makes the fixture file
// every window's icon, or without a file restores the probe's own (the fixture program-icon.png);
// every other command is left unhandled.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/gtk/gtk_platform.hpp"
#include "shell/windows.hpp"

using namespace kelvo::platform;

namespace {

std::string content_type(const std::string& path) {
  auto ends = [&](const char* suffix) { return path.ends_with(suffix); };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".wasm")) return "application/wasm";
  return "application/octet-stream";
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Running children of this process named after WebKit's web process.
int web_processes() {
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces, so read after its closing parenthesis.
    auto close = line.rfind(')');
    auto open = line.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    std::string name = line.substr(open + 1, close - open - 1);
    if (parent == getpid() && state != 'Z' && name.starts_with("WebKitWebProces")) ++count;
  }
  return count;
}

DataStoreId store_of(unsigned long id) {
  DataStoreId store{};
  for (int b = 0; b < 4; ++b) store[b] = static_cast<std::uint8_t>(id >> (8 * b));
  return store;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1, done_needed = 1;
  if (argc > 1 && std::string(argv[1]).starts_with("--done=")) {
    done_needed = std::stoi(argv[1] + 7);
    ++first;
  }
  std::optional<std::string> seed;
  if (argc > first && std::string(argv[first]).starts_with("--seed=")) {
    seed = kelvo::shell::server_seed_script(argv[first] + 7);
    ++first;
  }
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: probe [--done=N] [--seed=HOST] <fixtures> <label>=<page>[@<store>] ...\n");
    return 2;
  }
  std::string fixtures = argv[first];
  std::vector<WindowSpec> windows;
  std::vector<char*> platform_args{argv[0]};
  for (int i = first + 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      platform_args.insert(platform_args.end(), argv + i + 1, argv + argc);
      break;
    }
    auto eq = arg.find('='), at = arg.find('@');
    WindowSpec spec;
    spec.label = arg.substr(0, eq);
    spec.page = arg.substr(eq + 1, at == std::string::npos ? std::string::npos : at - eq - 1);
    spec.title = "probe " + spec.label;
    spec.inner_size = {640, 480};
    spec.init_script = seed;
    if (at != std::string::npos) spec.data_store = store_of(std::stoul(arg.substr(at + 1)));
    windows.push_back(spec);
  }

  platform_args.push_back(nullptr);
  auto platform = kelvo::platform::gtk::make_platform(static_cast<int>(platform_args.size() - 1), platform_args.data());
  Platform& p = *platform;
  int done_seen = 0;
  std::set<std::string> callers;
  p.set_command_handler([&](const CommandCall& call, Responder respond) {
    std::printf("%s %s %s\n", call.window.c_str(), call.command.c_str(), call.args_json.c_str());
    std::fflush(stdout);
    callers.insert(call.window);
    if (call.command == "echo") {
      respond(CommandReply::value(call.args_json));
      return true;
    }
    if (call.command == "open") {
      auto args = nlohmann::json::parse(call.args_json);
      WindowSpec spec;
      spec.label = args.at("label");
      spec.page = args.at("page");
      spec.title = "probe " + spec.label;
      spec.inner_size = {640, 480};
      if (args.contains("store")) spec.data_store = store_of(args["store"].get<unsigned long>());
      if (args.contains("joins")) spec.shares_process_with = args["joins"].get<std::string>();
      spec.visible = !args.value("hidden", false);
      Status created = p.create_window(spec);
      respond(created ? CommandReply::value("null") : CommandReply::failure(created.error().message));
      return true;
    }
    if (call.command == "unload" || call.command == "show") {
      std::string label = nlohmann::json::parse(call.args_json).at("label");
      Status status = call.command == "unload" ? p.unload_page(label) : p.show(label);
      respond(status ? CommandReply::value("null") : CommandReply::failure(status.error().message));
      return true;
    }
    if (call.command == "seen") {
      bool seen = callers.contains(nlohmann::json::parse(call.args_json).at("label").get<std::string>());
      respond(CommandReply::value(seen ? "true" : "false"));
      return true;
    }
    if (call.command == "processes") {
      respond(CommandReply::value(std::to_string(web_processes())));
      return true;
    }
    if (call.command == "grab" || call.command == "ungrab" || call.command == "panel") {
      auto args = nlohmann::json::parse(call.args_json);
      Status status;
      if (call.command == "panel") {
        std::string label = args.at("label");
        status = p.make_panel(label);
        if (status) status = p.show_panel(label);
      } else {
        Shortcut shortcut{kControl | kAlt, args.at("key").get<std::string>().at(0)};
        status = call.command == "grab" ? p.register_shortcut(shortcut) : p.unregister_shortcut(shortcut);
      }
      respond(status ? CommandReply::value("null") : CommandReply::failure(status.error().message));
      return true;
    }
    if (call.command == "icon") {
      auto args = nlohmann::json::parse(call.args_json);
      std::optional<std::vector<std::uint8_t>> png;
      if (args.contains("file")) png = read_file(fixtures + "/" + args["file"].get<std::string>());
      Status status = p.set_app_icon(std::move(png));
      respond(status ? CommandReply::value("null") : CommandReply::failure(status.error().message));
      return true;
    }
    if (call.command == "done") {
      respond(CommandReply::value("null"));
      if (++done_seen == done_needed) p.exit(0);
      return true;
    }
    return false;
  });
  auto print_links = [](const char* what, const std::vector<std::string>& links) {
    std::printf("%s", what);
    for (auto& link : links) std::printf(" %s", link.c_str());
    std::printf("\n");
    std::fflush(stdout);
  };
  p.add_deep_links();
  p.add_global_shortcuts([&p](const Shortcut& shortcut, ShortcutState state) {
    std::printf("shortcut %c %s\n", shortcut.key, state == ShortcutState::pressed ? "pressed" : "released");
    std::fflush(stdout);
    if (state == ShortcutState::pressed && p.window_exists("panel")) (void)p.show_panel("panel");
  });
  p.set_setup_hook([&] {
    if (auto launch = p.launch_links(); launch && !launch->empty()) print_links("launch", *launch);
    p.listen_links([&](const std::vector<std::string>& links) {
      print_links("links", links);
      p.exit(0);
    });
    for (auto& spec : windows) {
      if (Status created = p.create_window(spec); !created) return created;
    }
    return Status{};
  });
  AppSettings settings;
  settings.name = "probe";
  settings.identifier = "test.kelvo.probe";
  settings.link_scheme = "kelvo";
  settings.window_icons = {read_file(fixtures + "/program-icon.png")};
  settings.assets = [fixtures](std::string_view path) -> std::optional<Asset> {
    std::string file = fixtures + std::string(path);
    if (path.find("..") != std::string_view::npos || !std::filesystem::is_regular_file(file)) return std::nullopt;
    return Asset{read_file(file), content_type(file)};
  };
  if (Status built = p.build(std::move(settings)); !built) {
    std::fprintf(stderr, "probe: %s\n", built.error().message.c_str());
    return 1;
  }
  Result<int> code = p.run([](RunEvent) {});
  if (!code) {
    std::fprintf(stderr, "probe: %s\n", code.error().message.c_str());
    return 1;
  }
  return code.value();
}
