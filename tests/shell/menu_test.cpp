/*
 * Drives the application menu of a shell running on a recording platform and checks what each
 * click or event leads to. Most tests follow one path: put windows, focus and page state in place,
 * clear the recorded calls, act through menu_click, link_handler, command or an event, then
 * compare the calls, the installed menu or the stored files. Menus are compared as text lines made
 * by describe. The AppMenu fixture starts the shell with two known instances before each of its
 * tests; the platform delivers nothing by itself for page loads, so tests report those by hand.
 */
#include "shell/menu.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_configuration.hpp"
#include "shell/app.hpp"
#include "shell/call_panel.hpp"
#include "shell/mobile_view.hpp"
#include "shell/page_script.hpp"
#include "shell/setup.hpp"
#include "shell/support/started_shell.hpp"
#include "shell/windows.hpp"

namespace kelvo::shell {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using platform::LogicalPosition;
using platform::LogicalSize;
using platform::MenuItem;
using platform::PageLoad;
using platform::WindowEventKind;

// A menu as lines: "text [id]", "[x]" for a ticked check item, "(off)" when disabled, "---" for a
// separator, "<predefined n>" for other system items, and submenus indented under their title.
void describe(const std::vector<MenuItem>& items, std::vector<std::string>& lines, const std::string& indent = "") {
  // Lines are appended in menu order and nothing is cleared, so callers pass an empty vector. A
  // submenu's own line is pushed before its children, which come out two spaces deeper: a child of
  // "Instances:" starts with two spaces, a grandchild with four.
  for (const auto& item : items) {
    std::string line = indent;
    switch (item.kind) {
      case MenuItem::Kind::predefined:
        // The number is the enumerator's value, so reordering PredefinedItem changes the text that
        // the menu bar test matches, for example "<predefined 5> Quitter Kelvo".
        line += item.predefined == platform::PredefinedItem::separator
                    ? "---"
                    : "<predefined " + std::to_string(static_cast<int>(item.predefined)) + "> " + item.text;
        break;
      case MenuItem::Kind::submenu:
        line += item.text + ":";
        break;
      case MenuItem::Kind::check:
        // A check item with no state given reads as unticked. This is the state carried by the
        // menu item itself, which can differ from the mark held in platform.checked.
        line += std::string(item.checked.value_or(false) ? "[x] " : "[ ] ") + item.text + " [" + item.id + "]";
        break;
      case MenuItem::Kind::normal:
        // The accelerator is written for normal items only. One set on a check item would not
        // appear in the lines, so no test comparing lines would notice it.
        line += item.text + " [" + item.id + "]" + (item.accelerator ? " " + *item.accelerator : "");
        break;
    }
    if (!item.enabled) line += " (off)";
    lines.push_back(line);
    if (item.kind == MenuItem::Kind::submenu) describe(item.items, lines, indent + "  ");
  }
}
// Wraps the submenu in a one-item list, so its title becomes the first, unindented line and its
// entries start at two spaces, as they do in the whole bar.
std::vector<std::string> lines_of(const MenuItem& submenu) {
  std::vector<std::string> lines;
  describe({submenu}, lines);
  return lines;
}

TEST(CloudSubmenu, OneEntryPerHostInIdOrder) {
  struct Case {
    std::string name;
    CloudRegistry registry;
    std::vector<std::string> lines;
  };
  // In the second case instances 1 and 3 share a host and 3 is the principal, so 3 stands for both
  // and 1 disappears; 2 precedes it because entries go by id, not by input order. In the third, 0
  // and 4 share a host and 0 stands for it. As 0 cannot be forgotten, the last submenu holds just
  // its disabled placeholder. The "api." prefix is left out of the titles.
  const Case cases[] = {
      {"empty",
       {},
       {"Instances:", "  Nouvelle fenêtre [cloud-new]", "  ---", "  Configurer les instances:", "    Instance principale:",
        "      Aucune instance connue [principal:none] (off)", "    ---", "    Oublier une instance:",
        "      Aucune instance à oublier [cloud-forget:none] (off)"}},
      {"a shared host keeps the principal",
       {{{1, "api.a.example"}, {3, "api.a.example"}, {2, "b.example"}}, 4, 3},
       {"Instances:", "  b.example [cloud-open:2]", "  a.example [cloud-open:3]", "  ---", "  Nouvelle fenêtre [cloud-new]",
        "  ---", "  Configurer les instances:", "    Instance principale:", "      [ ] b.example [principal:2]",
        "      [x] a.example [principal:3]", "    ---", "    Oublier une instance:", "      b.example [cloud-forget:2]",
        "      a.example [cloud-forget:3]"}},
      {"instance 0 is never forgotten",
       {{{0, "a.example"}, {4, "a.example"}}, 5, 0},
       {"Instances:", "  a.example [cloud-open:0]", "  ---", "  Nouvelle fenêtre [cloud-new]", "  ---",
        "  Configurer les instances:", "    Instance principale:", "      [x] a.example [principal:0]", "    ---",
        "    Oublier une instance:", "      Aucune instance à oublier [cloud-forget:none] (off)"}},
  };
  for (const auto& [name, registry, lines] : cases) EXPECT_THAT(lines_of(cloud_submenu(registry)), ::testing::ElementsAreArray(lines)) << name;
}

// A started shell knowing instances 0 (alpha.example) and 3 (api.beta.example).
class AppMenu : public ::testing::Test {
 protected:
  // The instances are written before start so that the shell begins with them. The main page is
  // then reported as loaded, since scripts for a loading page are held back, and the calls are
  // cleared so that a test sees its own. If the assertion fails, googletest skips the test body.
  void SetUp() override {
    shell.dir.write("clouds", "0\talpha.example\n3\tapi.beta.example\n");
    shell.start();
    ASSERT_EQ(shell.exit_status, 0);
    platform.page_load("main", PageLoad::finished);
    platform.calls.clear();
  }
  App& app() { return *shell.app; }
  // Reads the menu installed at the time of the call, so lines taken before a change must be
  // fetched again after it. A menu must have been installed, because the optional is dereferenced
  // without a check.
  std::vector<std::string> menu_lines() {
    std::vector<std::string> lines;
    describe(*platform.app_menu, lines);
    return lines;
  }
  // Reporting the page as finished matters: without it a command for this window would wait for
  // the load instead of being evaluated at once.
  void open_loaded(InstanceId id) {
    open_cloud(app(), id);
    platform.page_load(window_label(id), PageLoad::finished);
  }
  test::StartedShell shell;
  // Refers into shell, so shell has to stay declared before it: members are initialised in
  // declaration order.
  test::RecordingPlatform& platform = shell.platform;
};

TEST_F(AppMenu, TheBarAsInstalledAtStartUp) {
  ASSERT_TRUE(platform.app_menu);
  EXPECT_EQ(platform.app_about->name, "Kelvo");
  EXPECT_EQ(platform.app_about->version, "1.59.0");
  auto lines = menu_lines();
  std::vector<std::string> tops;
  for (const auto& line : lines) {
    // Nested lines start with their indent, so the lines without a leading space are the titles of
    // the bar itself. ElementsAre then fixes both their number and their order.
    if (!line.starts_with(" ")) tops.push_back(line);
  }
  EXPECT_THAT(tops, ElementsAre("Kelvo:", "Aller:", "Édition:", "Affichage:", "Instances:", "Fenêtre:"));
  for (const char* expected : {"  Nouveau chat [new-chat] Cmd+N", "  Rechercher [search] Cmd+K", "  Tâches [tasks] Cmd+T",
                               "  Copier l’URL de la page [copy-page-url] Cmd+Shift+C",
                               "  Actualiser la page [refresh-page] Cmd+R", "  [ ] Format téléphone [mobile-view]",
                               "  Console développeur [devtools] Cmd+Alt+I", "  <predefined 1> À propos de Kelvo",
                               "  <predefined 3> Masquer Kelvo", "  <predefined 5> Quitter Kelvo",
                               "  <predefined 6> Annuler", "  <predefined 11> Tout sélectionner",
                               "  <predefined 12> Plein écran", "  <predefined 13> Réduire", "  <predefined 14> Agrandir",
                               "  <predefined 15> Fermer"}) {
    // The whole line has to match, including the indent, the id and the accelerator. Moving an
    // item to another depth fails here just as renaming it does.
    EXPECT_THAT(lines, Contains(expected));
  }
  // This desktop has no system services menu and no "hide others".
  for (const auto& line : lines) {
    EXPECT_THAT(line, ::testing::Not(HasSubstr("Services")));
    EXPECT_THAT(line, ::testing::Not(HasSubstr("Masquer les autres")));
  }
}

TEST_F(AppMenu, AMenuThatCannotBeInstalledStopsStartUp) {
  // The fixture's shell has already started, so a second one is needed, with the failure set
  // before its start. The exit status is 101 and the main window is never left open.
  test::StartedShell failing;
  failing.platform.fail_app_menu = "no menu";
  failing.start();
  EXPECT_EQ(failing.exit_status, 101);
  EXPECT_FALSE(failing.platform.window_exists("main"));
}

TEST_F(AppMenu, RebuiltWhenTheRegistryChangesKeepingThePhoneMark) {
  // Puts the mark on the platform's side, as a user's switch to phone format would. The item in
  // the menu description stays unticked, so the loop below can tell the two apart after each
  // rebuild.
  ASSERT_TRUE(platform.set_checked("mobile-view", true));
  struct Case {
    std::string name;
    std::function<void()> change;
    const char* listed;
  };
  // The cases build on each other and must keep this order. Instance 5 is learnt first, so the
  // sign-in link gives delta.example number 6, and the last case forgets 5. It looks for
  // delta.example to show that the other entries survive; gamma.example is checked after the loop.
  const Case cases[] = {
      {"learn_cloud", [&] { platform.command("cloud-5", "learn_cloud", R"({"index":5,"server":"https://gamma.example"})"); },
       "  gamma.example [cloud-open:5]"},
      {"sign-in link", [&] { platform.link_handler({"kelvo://auth/login?cloud=delta.example#secret=s"}); platform.dialogs.back().second(true); },
       "  delta.example [cloud-open:6]"},
      {"set_principal", [&] { platform.menu_click("principal:3"); }, "      [x] beta.example [principal:3]"},
      {"forget", [&] { platform.menu_click("cloud-forget:5"); platform.dialogs.back().second(true); },
       "  delta.example [cloud-open:6]"},
  };
  for (const auto& [name, change, listed] : cases) {
    platform.calls.clear();
    change();
    // Exactly one installation is expected per change: none would leave a stale list, and a second
    // would be needless work.
    EXPECT_THAT(platform.calls_starting("set_app_menu"), ElementsAre("set_app_menu")) << name;
    EXPECT_THAT(menu_lines(), Contains(listed)) << name;
    // The item carries no mark of its own: the one the user sees stays.
    EXPECT_THAT(menu_lines(), Contains("  [ ] Format téléphone [mobile-view]")) << name;
    EXPECT_TRUE(platform.checked["mobile-view"]) << name;
  }
  EXPECT_THAT(menu_lines(), ::testing::Not(Contains(HasSubstr("gamma.example"))));
}

TEST_F(AppMenu, InstanceItemsNeedAValidNumber) {
  struct Case {
    const char* id;
    std::vector<std::string> calls;
  };
  // The first two cases depend on their order: "+3" reads as 3 and creates the window, then "03"
  // reads as 3 too and finds it open, so it is shown and focused. 4294967296 is 2 to the power 32,
  // one more than 32 unsigned bits can hold. The ids for 0 and 9 are well formed, yet forgetting
  // them does nothing.
  const Case cases[] = {
      {"cloud-open:+3", {"create_window cloud-3"}},
      {"cloud-open:03", {"show cloud-3", "focus cloud-3"}},
      {"cloud-open:-3", {}},
      {"cloud-open:", {}},
      {"cloud-open:4294967296", {}},
      {"cloud-open:3x", {}},
      {"Cloud-open:3", {}},
      {"principal:none", {}},
      {"cloud-forget:none", {}},
      {"cloud-forget:0", {}},
      {"cloud-forget:9", {}},
      {"unknown", {}},
  };
  for (const auto& [id, calls] : cases) {
    platform.calls.clear();
    platform.menu_click(id);
    // The complete list of calls is compared, so an empty expectation means that the click has no
    // recorded effect, not even a dialog.
    EXPECT_THAT(platform.calls, ::testing::ElementsAreArray(calls)) << id;
  }
}

TEST_F(AppMenu, EveryItemReachesItsAction) {
  open_loaded(3);
  platform.focus_only("cloud-3");
  // Gives the page a fragment for the copy-page-url case, which must carry "#fiche:k1" over to the
  // address on beta.example.
  platform.windows["cloud-3"].url = "kelvo-app://localhost/index.html#fiche:k1";
  struct Case {
    const char* id;
    std::string expected_call;
  };
  // Later cases rely on earlier ones leaving the instances in place: cloud-forget:3 opens a dialog
  // that nobody answers, so instance 3 still exists when principal:3 is clicked. With 0 and 3
  // known, cloud-new takes number 4.
  const Case cases[] = {
      {"tasks", "evaluate cloud-3 " + set_hash_js("tasks")},
      {"search", "evaluate cloud-3 " + dispatch_js("kelvo-palette-open", "search")},
      {"new-chat", "evaluate cloud-3 " + dispatch_js("kelvo-palette-open", "discuss")},
      {"copy-page-url", "write_clipboard https://beta.example/#fiche:k1"},
      {"refresh-page", "evaluate cloud-3 location.reload()"},
      {"devtools", "open_inspector cloud-3"},
      {"mobile-view", "set_inner_size cloud-3"},
      {"cloud-new", "create_window cloud-4"},
      {"cloud-open:0", "focus main"},
      {"cloud-forget:3", "show_dialog Oublier beta.example ?"},
      {"principal:3", "set_app_menu"},
      {"tray-show", "focus cloud-3"},
      {"tray-voice", "set_checked tray-voice true"},
      {"tray-quit", "exit 0"},
  };
  for (const auto& [id, expected_call] : cases) {
    // Focus is set again for each case because some items bring another window to the front, such
    // as cloud-open:0 with main. Clearing comes afterwards, so calls caused by the focus change
    // are not counted.
    platform.focus_only("cloud-3");
    platform.calls.clear();
    platform.menu_click(id);
    EXPECT_THAT(platform.calls, Contains(expected_call)) << id;
  }
}

TEST_F(AppMenu, ViewCommandsNeverTargetTheCallPanel) {
  open_loaded(3);
  // Focusing the instance window before the panel gives the shell an instance window to fall back
  // on. The command then goes to cloud-3, which is first shown and focused because it is not the
  // one in front.
  platform.focus_only("cloud-3");
  platform.focus_only(std::string(CALL_LABEL));
  platform.calls.clear();
  platform.menu_click("devtools");
  EXPECT_THAT(platform.calls, ElementsAre("show cloud-3", "focus cloud-3", "open_inspector cloud-3"));
}

TEST_F(AppMenu, ACommandForAPageStillLoadingArrivesAfterItsListeners) {
  // No instance window at all: the principal window is opened for the command.
  ASSERT_TRUE(platform.destroy("main"));
  // The shell learns of the loss through this event, sent by hand after the window is destroyed.
  platform.window_event("main", WindowEventKind::destroyed);
  platform.calls.clear();
  platform.menu_click("new-chat");
  EXPECT_THAT(platform.calls_starting("create_window"), ElementsAre("create_window main"));
  // The window exists but its page has not finished, so nothing may be evaluated yet: a script
  // sent now would run before the page listens and be lost.
  EXPECT_THAT(platform.evaluated("main"), IsEmpty());
  platform.page_load("main", PageLoad::finished);
  auto scripts = platform.evaluated("main");
  ASSERT_FALSE(scripts.empty());
  EXPECT_EQ(scripts.back(), dispatch_js("kelvo-palette-open", "discuss"));
  EXPECT_GT(scripts.size(), 1u);  // the page-load scripts came first
  // Delivered once.
  platform.page_load("main", PageLoad::started);
  platform.page_load("main", PageLoad::finished);
  EXPECT_EQ(std::ranges::count(platform.evaluated("main"), dispatch_js("kelvo-palette-open", "discuss")), 1);
}

// A page that kept crashing is left ended, without reloads nobody asked for; what a person asks of its
// window loads it again, and what was meant for the page waits for it.
TEST_F(AppMenu, APageThatEndedLoadsAgainWhenThePersonAsks) {
  open_loaded(3);
  platform.focus_only("cloud-3");
  platform.page_load("cloud-3", PageLoad::ended);
  platform.calls.clear();
  platform.menu_click("refresh-page");
  // The script sent to the ended page is recorded as evaluate_ended and has no page to run in, so
  // the window is reloaded instead.
  EXPECT_THAT(platform.calls, ElementsAre("evaluate_ended cloud-3", "reload cloud-3"));
  platform.page_load("cloud-3", PageLoad::started);
  platform.page_load("cloud-3", PageLoad::finished);

  // A menu command, and a link routed to the window: shown and focused, which loads the page again, and
  // delivered once it has loaded.
  struct Case {
    std::string name;
    std::function<void()> ask;
    std::string script;
  };
  // Both ways lead to the same window: the link names beta.example, which is instance 3, and its
  // node k9 becomes the fragment fiche:k9.
  const Case cases[] = {
      {"menu command", [&] { platform.menu_click("tasks"); }, set_hash_js("tasks")},
      {"link", [&] { platform.link_handler({"kelvo://node/k9?cloud=beta.example"}); }, set_hash_js("fiche:k9")},
  };
  for (const auto& [name, ask, script] : cases) {
    platform.focus_only("cloud-3");
    platform.page_load("cloud-3", PageLoad::ended);
    platform.calls.clear();
    ask();
    // The prefix also matches evaluate_ended, so this rules out even an attempt on the ended page.
    // The script has to wait for the load that showing the window starts.
    EXPECT_THAT(platform.calls_starting("evaluate"), IsEmpty()) << name;
    EXPECT_THAT(platform.calls, Contains("focus cloud-3")) << name;
    EXPECT_FALSE(platform.windows["cloud-3"].ended) << name;
    platform.page_load("cloud-3", PageLoad::started);
    platform.page_load("cloud-3", PageLoad::finished);
    EXPECT_EQ(platform.evaluated("cloud-3").back(), script) << name;
  }
}

TEST_F(AppMenu, ChoosingThePrincipalInstance) {
  open_loaded(3);
  on_principal_signed_in(app(), true);  // signed in: there is a panel to rebuild
  platform.calls.clear();
  platform.menu_click("principal:3");
  // Part of the change is posted for later and runs only when the test asks for it, so the calls
  // are read after this line.
  platform.run_posted();
  EXPECT_EQ(shell.dir.read("principal"), "3");
  EXPECT_THAT(platform.calls, Contains("destroy call"));
  EXPECT_THAT(platform.calls, Contains(HasSubstr("evaluate cloud-3 ")));  // the signed-in re-check
  EXPECT_THAT(menu_lines(), Contains("      [x] beta.example [principal:3]"));

  // The instance that already is principal: only the ticks are restored.
  platform.calls.clear();
  platform.menu_click("principal:3");
  platform.run_posted();
  // The complete list shows that choosing the same principal again neither destroys the panel nor
  // evaluates a script.
  EXPECT_THAT(platform.calls, ElementsAre("set_app_menu"));
}

TEST_F(AppMenu, ForgettingAnInstanceAsksFirst) {
  open_loaded(3);
  platform.menu_click("cloud-forget:3");
  ASSERT_EQ(platform.dialogs.size(), 1u);
  const auto& dialog = platform.dialogs[0].first;
  EXPECT_EQ(dialog.title, "Oublier beta.example ?");
  EXPECT_EQ(dialog.message,
            "beta.example sera retirée de cette application et sa fenêtre sera fermée.\n\nAucune donnée de l’instance ne sera supprimée.");
  EXPECT_EQ(dialog.confirm_label, "Oublier");
  EXPECT_EQ(dialog.cancel_label, "Annuler");

  // Refusing must leave both the window and the stored list as they were. Accepting, further down,
  // closes the window and removes the line of instance 3 alone.
  platform.dialogs[0].second(false);
  EXPECT_TRUE(platform.window_exists("cloud-3"));
  EXPECT_EQ(shell.dir.read("clouds"), "0\talpha.example\n3\tapi.beta.example\n");

  platform.menu_click("cloud-forget:3");
  // Answered dialogs stay in the list, so the second question is at index 1.
  platform.dialogs[1].second(true);
  EXPECT_FALSE(platform.window_exists("cloud-3"));
  EXPECT_EQ(shell.dir.read("clouds"), "0\talpha.example\n");
  EXPECT_THAT(menu_lines(), ::testing::Not(Contains(HasSubstr("beta.example"))));
}

TEST_F(AppMenu, CopyPageUrl) {
  shell.dir.write("clouds", "");
  open_loaded(3);
  const auto& service = configuration::default_service();
  // The default service as the web client reports it, under its web host, and under its API host.
  const std::string learn = R"({"index":3,"server":"https://)" + service.web_host + R"("})";
  ASSERT_TRUE(platform.command("cloud-3", "learn_cloud", learn).result_json);
  open_loaded(5);
  const std::string learn_api = R"({"index":5,"server":"https://)" + service.api_host + R"("})";
  ASSERT_TRUE(platform.command("cloud-5", "learn_cloud", learn_api).result_json);
  // Opened without a learn_cloud command, so the shell has no server for window 4 and no address
  // to build.
  open_loaded(4);
  struct Case {
    std::string name;
    std::string focused;
    std::string url;
    std::optional<std::string> copied;
  };
  // Only the fragment of the local address is carried over, onto the server's root:
  // "index.html#fiche:k1" becomes "/#fiche:k1", while an empty fragment or an empty address gives
  // just "/". The default service is copied under its web host even when it was learnt by its API
  // host. With the call panel in front nothing is copied, although devtools falls back to an
  // instance window.
  const Case cases[] = {
      {"fragment, api. dropped", "main", "kelvo-app://localhost/index.html#fiche:k1", "https://alpha.example/#fiche:k1"},
      {"no fragment", "main", "kelvo-app://localhost/index.html", "https://alpha.example/"},
      {"empty fragment", "main", "kelvo-app://localhost/index.html#", "https://alpha.example/"},
      {"unreadable address", "main", "", "https://alpha.example/"},
      {"the default service by its web host", "cloud-3", "kelvo-app://localhost/index.html#tasks", "https://" + service.web_host + "/#tasks"},
      {"the default service by its API host", "cloud-5", "kelvo-app://localhost/index.html#docs", "https://" + service.web_host + "/#docs"},
      {"a window whose server is not known yet", "cloud-4", "kelvo-app://localhost/index.html#tasks", std::nullopt},
      {"the call panel in front", std::string(CALL_LABEL), "kelvo-app://localhost/index.html#call", std::nullopt},
  };
  for (const auto& [name, focused, url, copied] : cases) {
    platform.windows[focused].url = url;
    platform.focus_only(focused);
    platform.calls.clear();
    platform.menu_click("copy-page-url");
    if (copied) {
      EXPECT_THAT(platform.calls, ElementsAre("write_clipboard " + *copied)) << name;
    } else {
      EXPECT_THAT(platform.calls, IsEmpty()) << name;
    }
  }
}

// A monitor whose whole area windows may use, unless a part is given.
platform::Monitor screen(LogicalPosition position, LogicalSize size, double scale = 1,
                         std::optional<std::pair<LogicalPosition, LogicalSize>> work = std::nullopt) {
  // Without a given part, the work area takes the monitor's own position and size.
  auto [work_position, work_size] = work.value_or(std::pair{position, size});
  return platform::Monitor{position, size, scale, work_position, work_size};
}

TEST_F(AppMenu, PhoneFormatSwitchesAndFollowsTheWindowInFront) {
  struct Case {
    std::string name;
    std::optional<platform::Monitor> monitor;
    LogicalSize frame;  // what the window manager's frame adds
    LogicalSize start;
    LogicalPosition position;
    LogicalSize first;
    LogicalPosition first_moved;
    LogicalSize second;
    LogicalPosition moved;
  };
  // The frame counts towards the space a window needs. With a 30 high title bar, a 900 high window
  // takes 930: on a 1000 high screen its top can be at 70 at most, and at 30 when a panel leaves
  // 960. Under the top panel, 736 minus 30 leaves a height of 706. Switching back restores the
  // size, cut to fit the monitor (1600 by 1000 becomes 1440 by 800), but not the earlier position.
  const Case cases[] = {
      {"no monitor", std::nullopt, {}, {1280, 800}, {50, 40}, {420, 900}, {50, 40}, {1280, 800}, {50, 40}},
      {"large monitor", screen({0, 0}, {2560, 1440}), {}, {1280, 800}, {50, 40}, {420, 900}, {50, 40}, {1280, 800}, {50, 40}},
      // Logical sizes already: a scale of 2 changes nothing.
      // 900 high on a 900 high monitor: the window goes to its top.
      {"scale 2", screen({0, 0}, {1440, 900}, 2), {}, {1280, 800}, {50, 40}, {420, 900}, {50, 0}, {1280, 800}, {50, 0}},
      {"exactly 1180 is wide", screen({0, 0}, {2560, 1440}), {}, {1180, 700}, {0, 0}, {420, 900}, {0, 0}, {1180, 700}, {0, 0}},
      {"small monitor, off its left edge", screen({100, 0}, {1440, 800}), {}, {1600, 1000}, {-30, 0}, {420, 800}, {100, 0},
       {1440, 800}, {100, 0}},
      // The frame's title bar counts: the phone format's bottom stays on a 1000 high screen.
      {"title bar on a 1000 high screen", screen({0, 0}, {1600, 1000}), {0, 30}, {1280, 800}, {100, 150}, {420, 900},
       {100, 70}, {1280, 800}, {100, 70}},
      // A panel along the bottom: the window stays above it; along the top, below it.
      {"panel at the bottom", screen({0, 0}, {1600, 1000}, 1, std::pair{LogicalPosition{0, 0}, LogicalSize{1600, 960}}),
       {0, 30}, {1280, 800}, {100, 150}, {420, 900}, {100, 30}, {1280, 800}, {100, 30}},
      {"panel at the top, short screen", screen({0, 0}, {1366, 768}, 1, std::pair{LogicalPosition{0, 32}, LogicalSize{1366, 736}}),
       {0, 30}, {1280, 700}, {40, 0}, {420, 706}, {40, 32}, {1280, 700}, {40, 32}},
  };
  for (const auto& [name, monitor, frame, start, position, first, first_moved, second, moved] : cases) {
    platform.monitor = monitor;
    platform.windows["main"].frame = frame;
    platform.windows["main"].spec.inner_size = start;
    platform.windows["main"].position = position;
    // Focus comes after the new size and position, so the shell meets the window in its starting
    // state before the click.
    platform.focus_only("main");
    platform.menu_click("mobile-view");
    EXPECT_EQ(platform.windows["main"].spec.inner_size, first) << name;
    EXPECT_EQ(platform.windows["main"].position, first_moved) << name;
    // The tick is checked after a resized event, sent by hand here, because it follows the
    // window's size.
    platform.window_event("main", WindowEventKind::resized);
    EXPECT_EQ(platform.checked["mobile-view"], true) << name;
    platform.menu_click("mobile-view");
    EXPECT_EQ(platform.windows["main"].spec.inner_size, second) << name;
    EXPECT_EQ(platform.windows["main"].position, moved) << name;
    platform.window_event("main", WindowEventKind::resized);
    EXPECT_EQ(platform.checked["mobile-view"], false) << name;
  }
}

TEST_F(AppMenu, ANarrowWindowSwitchedFirstGoesToTheDefaultDesktopSize) {
  platform.windows["main"].spec.inner_size = {1000, 700};
  platform.focus_only("main");
  // At 1000 wide the window is under the 1180 limit and already counts as phone format. The click
  // therefore widens it, and with no earlier desktop size to return to, it gets 1280 by 800.
  EXPECT_EQ(platform.checked["mobile-view"], true);
  platform.menu_click("mobile-view");
  EXPECT_EQ(platform.windows["main"].spec.inner_size, (LogicalSize{1280, 800}));
  // Focusing a wide window unticks the item; the call panel does not count.
  platform.windows["call"].spec.inner_size = {420, 600};
  // Measured by the panel's width of 420, the item would be ticked. It stays unticked because
  // main, now 1280 wide, is what counts.
  platform.focus_only("call");
  EXPECT_EQ(platform.checked["mobile-view"], false);
}

}  // namespace
}  // namespace kelvo::shell
