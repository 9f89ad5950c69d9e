#include "shell/events.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "bridge_events.hpp"
#include "scripts/avatar_listener.hpp"
#include "scripts/instance_address.hpp"
#include "scripts/session_listener.hpp"
#include "scripts/session_marker.hpp"
#include "shell/app.hpp"
#include "shell/call_panel.hpp"
#include "shell/registry.hpp"
#include "shell/tray.hpp"
#include "shell/windows.hpp"
#include "shell/links.hpp"
#include "shell/page_script.hpp"
#include "shell/returns.hpp"
#include "shell/updater.hpp"
#include "shell/instances.hpp"
#include "shell/menu.hpp"
#include "shell/mobile_view.hpp"
#include "shell/setup.hpp"

namespace kelvo::shell {

namespace {

// The instance page in `window` is gone (loading anew or unloaded): work for it waits in the queues.
void forget_page(App& app, InstanceId id, std::string_view window) {
  auto& links = app.links;
  links.ready.with([&](auto& ready) { ready.erase(id); });
  links.call_listeners.with([&](auto& listening) { listening.erase(id); });
  links.sso.with([&](SsoReturns& sso) { std::erase(sso.listeners, std::string(window)); });
}

// A hidden instance window keeps ~45 MB in its page's web process: ended here, and the page loads again
// when the window is shown. The principal page stays: the call panel shares its process, and links and the
// panel's text reach it directly. So does a page waiting for a consent's return.
void unload_hidden_page(App& app, InstanceId id, std::string_view window) {
  if (id == principal_index(app.clouds) || awaits_oauth_return(app, window)) return;
  if (app.platform.unload_page(window)) forget_page(app, id, window);
}

}  // namespace

void on_page_load(App& app, std::string_view window, platform::PageLoad load) {
  auto id = window_index(window);
  auto& links = app.links;
  if (id) {
    if (load == platform::PageLoad::finished) {
      links.ready.with([&](auto& ready) { ready.insert(*id); });
    } else {
      forget_page(app, *id, window);
    }
  }
  if (load != platform::PageLoad::finished) return;
  if (window == CALL_LABEL) {
    (void)app.platform.evaluate(window, scripts::session_marker);
    return;
  }
  if (!id) return;

  (void)app.platform.evaluate(window, scripts::session_listener);
  (void)app.platform.evaluate(window, scripts::avatar_listener);
  (void)app.platform.evaluate(window, fill_script(scripts::instance_address, {{"index", *id}}));

  if (*id == principal_index(app.clouds)) {
    links.principal_ready = true;
    auto pending = links.pending.with([](auto& pending) { return std::exchange(pending, std::nullopt); });
    if (pending) {
      if (auto* hash = std::get_if<PendingHash>(&*pending)) {
        (void)app.platform.evaluate(window, set_hash_js(hash->fragment));
      } else if (auto* sso = std::get_if<PendingSso>(&*pending)) {
        bool listening = links.sso.with([&](SsoReturns& returns) { return offer_sso_return(returns, window, sso->query); });
        if (listening) (void)app.platform.evaluate(window, dispatch_js(bridge_events::SSO_RETURN, sso->query));
      }
    }
  }
  // Posting a script never waits for the page, so it is done under the queue's lock.
  links.auth_links.with([&](auto& queued) {
    if (auto node = queued.extract(*id)) (void)app.platform.evaluate(window, auth_link_js(node.mapped().cloud, node.mapped().secret));
  });
  links.hashes.with([&](auto& queued) {
    if (auto node = queued.extract(*id)) (void)app.platform.evaluate(window, set_hash_js(node.mapped()));
  });
  links.scripts.with([&](auto& queued) {
    if (auto node = queued.extract(*id)) {
      for (const auto& script : node.mapped()) (void)app.platform.evaluate(window, script);
    }
  });
}

platform::WindowEventReply on_window_event(App& app, std::string_view window, const platform::WindowEvent& event) {
  if (window == CALL_LABEL && event.kind == platform::WindowEventKind::destroyed) on_call_window_destroyed(app);
  auto id = window_index(window);
  if (!id) return platform::WindowEventReply::proceed;
  switch (event.kind) {
    case platform::WindowEventKind::close_requested:
      (void)app.platform.hide(window);
      unload_hidden_page(app, *id, window);
      return platform::WindowEventReply::prevent;
    case platform::WindowEventKind::focused:
      LAST_FOCUSED = *id;
      sync_mobile_view(app, window);
      maybe_check_update(app);
      break;
    case platform::WindowEventKind::resized:
      sync_mobile_view(app, window);
      maybe_check_update(app);
      break;
    case platform::WindowEventKind::destroyed: {
      auto& links = app.links;
      links.ready.with([&](auto& ready) { ready.erase(*id); });
      links.call_listeners.with([&](auto& listening) { listening.erase(*id); });
      break;
    }
    default:
      break;
  }
  return platform::WindowEventReply::proceed;
}

void on_run_event(App& app, platform::RunEvent event) {
  if (event != platform::RunEvent::reopen) return;
  if (auto window = ensure_last_window(app)) {
    (void)app.platform.show(*window);
    (void)app.platform.focus(*window);
  }
}

namespace {

// The instance id after `prefix`; absent for another item or a bad number.
std::optional<InstanceId> prefixed_id(std::string_view item_id, std::string_view prefix) {
  if (!item_id.starts_with(prefix)) return std::nullopt;
  return parse_id(item_id.substr(prefix.size()));
}

// The instance window a view command acts on; never the call panel.
std::optional<std::string> menu_target(App& app) {
  if (auto focused = focused_cloud_window(app)) return focused;
  return ensure_last_window(app);
}

std::string palette_js(std::string_view mode) { return dispatch_js(bridge_events::PALETTE_OPEN, mode); }

}  // namespace

void route_menu_event(App& app, std::string_view item_id) {
  if (route_tray_menu_event(app, item_id)) return;
  if (auto id = prefixed_id(item_id, CLOUD_OPEN_PREFIX)) return open_cloud(app, *id);
  if (auto id = prefixed_id(item_id, PRINCIPAL_PREFIX)) return set_principal(app, *id);
  if (auto id = prefixed_id(item_id, CLOUD_FORGET_PREFIX)) return confirm_forget_cloud(app, *id);
  if (item_id == CLOUD_NEW_ITEM) return new_cloud_window(app);
  if (item_id == TASKS_ITEM) return go_to(app, set_hash_js("tasks"));
  if (item_id == SEARCH_ITEM) return go_to(app, palette_js("search"));
  if (item_id == NEW_CHAT_ITEM) return go_to(app, palette_js("discuss"));
  if (item_id == COPY_PAGE_URL_ITEM) return copy_page_url(app);
  const bool view_command = item_id == DEVTOOLS_ITEM || item_id == REFRESH_PAGE_ITEM || item_id == MOBILE_VIEW_ITEM;
  if (!view_command) return;
  auto target = menu_target(app);
  if (!target) return;
  if (item_id == DEVTOOLS_ITEM) {
    (void)app.platform.open_inspector(*target);
  } else if (item_id == REFRESH_PAGE_ITEM) {
    // A page that ended (it kept crashing) runs no script: the person's reload loads it again.
    if (!app.platform.evaluate(*target, "location.reload()")) (void)app.platform.reload(*target);
  } else {
    swap_window_format(app, *target);
  }
}

}  // namespace kelvo::shell
