// The manifests as data and their expansion into the grant of the window "main".
#include "context/access_control.h"

#include <functional>
#include <stdexcept>

namespace velto::context {
namespace {

// One plugin's commands as data; make_manifest turns them into allow and deny permissions.
struct Group {
  const char* name;
  const char* plugin;
  std::vector<std::string> commands;
  // Empty: the whole group is the default set.
  std::vector<std::string> defaults;
};

// Permission names use hyphens where command names use underscores: "emit_to" gives "emit-to".
std::string hyphenate(std::string_view command) {
  std::string out(command);
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

// Each command yields two scope-less permissions, "allow-x" granting it and "deny-x" denying it;
// the default set lists the allow permission of each default command, or of every command when
// defaults is empty. E.g. event_group gives eight permissions and a four-entry default set.
PermissionManifest make_manifest(const Group& group) {
  PermissionManifest manifest;
  manifest.name = group.name;
  manifest.plugin = group.plugin;
  for (const auto& command : group.commands) {
    manifest.permissions["allow-" + hyphenate(command)] = Permission{{command}, {}, std::nullopt};
    manifest.permissions["deny-" + hyphenate(command)] = Permission{{}, {command}, std::nullopt};
  }
  const auto& defaults = group.defaults.empty() ? group.commands : group.defaults;
  for (const auto& command : defaults)
    manifest.default_set.push_back("allow-" + hyphenate(command));
  return manifest;
}

// The first seven commands form the default set; the rest are reachable only through their own
// allow permission.
Group app_group() {
  return {
      "core:app",
      "app",
      {"name", "version", "framework_version", "identifier", "bundle_type", "register_listener",
       "remove_listener", "app_hide", "app_show", "default_window_icon",
       "fetch_data_store_identifiers", "remove_data_store", "set_app_theme", "set_dock_visibility"},
      {"name", "version", "framework_version", "identifier", "bundle_type", "register_listener",
       "remove_listener"}};
}

// Empty defaults, so all four event commands are in core:event:default.
Group event_group() {
  return {"core:event", "event", {"listen", "unlisten", "emit", "emit_to"}, {}};
}

Group image_group() {
  return {"core:image", "image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}};
}

// Empty defaults, so every menu command, the changing ones included, is in core:menu:default.
Group menu_group() {
  return {"core:menu",
          "menu",
          {"new",
           "append",
           "prepend",
           "insert",
           "remove",
           "remove_at",
           "items",
           "get",
           "popup",
           "create_default",
           "set_as_app_menu",
           "set_as_window_menu",
           "text",
           "set_text",
           "is_enabled",
           "set_enabled",
           "set_accelerator",
           "set_as_windows_menu_for_nsapp",
           "set_as_help_menu_for_nsapp",
           "is_checked",
           "set_checked",
           "set_icon"},
          {}};
}

Group path_group() {
  return {"core:path",
          "path",
          {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
           "is_absolute"},
          {}};
}

Group resources_group() { return {"core:resources", "resources", {"close"}, {}}; }

Group tray_group() {
  return {
      "core:tray",
      "tray",
      {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
       "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"},
      {}};
}

// Only the first four commands are defaults; creating, showing or changing webviews needs its own
// permission.
Group webview_group() {
  return {"core:webview",
          "webview",
          {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools",
           "create_webview", "create_webview_window", "webview_close", "webview_show",
           "webview_hide", "set_webview_position", "set_webview_size", "set_webview_focus",
           "set_webview_zoom", "print", "reparent", "set_webview_background_color",
           "set_webview_auto_resize", "clear_all_browsing_data"},
          {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}};
}

// Built once on first call; window_group uses it both as the start of the command list and as the
// default set.
const std::vector<std::string>& window_queries() {
  static const std::vector<std::string> queries = {"get_all_windows",
                                                   "scale_factor",
                                                   "inner_position",
                                                   "outer_position",
                                                   "inner_size",
                                                   "outer_size",
                                                   "is_fullscreen",
                                                   "is_minimized",
                                                   "is_maximized",
                                                   "is_focused",
                                                   "is_decorated",
                                                   "is_resizable",
                                                   "is_maximizable",
                                                   "is_minimizable",
                                                   "is_closable",
                                                   "is_visible",
                                                   "is_enabled",
                                                   "is_always_on_top",
                                                   "title",
                                                   "theme",
                                                   "current_monitor",
                                                   "primary_monitor",
                                                   "available_monitors",
                                                   "monitor_from_point",
                                                   "cursor_position",
                                                   "internal_toggle_maximize"};
  return queries;
}

// The command list is the queries followed by the changes, while the default set is the queries
// alone, so no state-changing window command is in core:window:default.
Group window_group() {
  std::vector<std::string> commands = window_queries();
  const std::vector<std::string> changes = {"create",
                                            "show",
                                            "hide",
                                            "close",
                                            "destroy",
                                            "maximize",
                                            "unmaximize",
                                            "toggle_maximize",
                                            "minimize",
                                            "unminimize",
                                            "set_size",
                                            "set_min_size",
                                            "set_max_size",
                                            "set_size_constraints",
                                            "set_position",
                                            "set_title",
                                            "set_icon",
                                            "set_resizable",
                                            "set_maximizable",
                                            "set_minimizable",
                                            "set_closable",
                                            "set_decorations",
                                            "set_shadow",
                                            "set_effects",
                                            "set_always_on_top",
                                            "set_always_on_bottom",
                                            "set_visible_on_all_workspaces",
                                            "set_content_protected",
                                            "set_fullscreen",
                                            "set_simple_fullscreen",
                                            "set_focus",
                                            "set_focusable",
                                            "set_enabled",
                                            "set_skip_taskbar",
                                            "set_cursor_grab",
                                            "set_cursor_visible",
                                            "set_cursor_icon",
                                            "set_cursor_position",
                                            "set_ignore_cursor_events",
                                            "set_progress_bar",
                                            "set_overlay_icon",
                                            "set_badge_count",
                                            "set_badge_label",
                                            "set_title_bar_style",
                                            "set_theme",
                                            "set_background_color",
                                            "center",
                                            "start_dragging",
                                            "start_resize_dragging",
                                            "request_user_attention"};
  commands.insert(commands.end(), changes.begin(), changes.end());
  return {"core:window", "window", commands, window_queries()};
}

// Not named by core's default set or by main_capability, so its permissions apply only where a
// capability names them.
Group updater_group() {
  return {"updater", "updater", {"check", "download", "install", "download_and_install"}, {}};
}

// Holds no permissions of its own; its default set only names the "default" of nine core groups,
// such as "core:path:default", which expand resolves through those manifests.
PermissionManifest core_manifest() {
  PermissionManifest manifest;
  manifest.name = "core";
  manifest.plugin = "core";
  for (const char* group :
       {"path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"}) {
    manifest.default_set.push_back(std::string("core:") + group + ":default");
  }
  return manifest;
}

// Besides the allow and deny pair of each command, one scope-only permission, allow-default-urls,
// carries an allow list with a {"url": pattern} object per pattern. The default set is replaced
// outright, leaving allow-open-path out of it.
PermissionManifest opener_manifest() {
  PermissionManifest manifest =
      make_manifest({"opener", "opener", {"open_url", "reveal_item_in_dir", "open_path"}, {}});
  Scopes urls;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    nlohmann::ordered_json entry;
    entry["url"] = pattern;
    urls.allow.push_back(entry);
  }
  manifest.permissions["allow-default-urls"] = Permission{{}, {}, urls};
  manifest.default_set = {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"};
  return manifest;
}

}  // namespace

// "plugin:", the plugin, "|", the command: ("event", "listen") gives "plugin:event|listen".
std::string command_key(std::string_view plugin, std::string_view command) {
  std::string key = "plugin:";
  key += plugin;
  key += '|';
  key += command;
  return key;
}

// resolve_access looks manifests up by name and takes the first match, so a repeated name would
// hide the later manifest.
std::vector<PermissionManifest> permission_manifests() {
  std::vector<PermissionManifest> out;
  out.push_back(core_manifest());
  out.push_back(make_manifest(app_group()));
  out.push_back(make_manifest(event_group()));
  out.push_back(make_manifest(image_group()));
  out.push_back(make_manifest(menu_group()));
  out.push_back(make_manifest(path_group()));
  out.push_back(make_manifest(resources_group()));
  out.push_back(make_manifest(tray_group()));
  out.push_back(make_manifest(webview_group()));
  out.push_back(make_manifest(window_group()));
  out.push_back(opener_manifest());
  out.push_back(make_manifest(updater_group()));
  return out;
}

// Grants the window labelled main, for local callers only. The event listen and unlisten entries
// repeat what core:event:default already reaches through core:default, so those keys receive the
// grant twice.
Capability main_capability() {
  Capability capability;
  capability.identifier = "main-capability";
  capability.windows = {"main"};
  capability.context = ExecutionContext::Local;
  capability.permissions = {"core:default", "core:event:default", "core:event:allow-listen",
                            "core:event:allow-unlisten", "opener:default"};
  return capability;
}

// All window and webview patterns are parsed first, so one invalid pattern throws before any
// permission is expanded; every allowed or denied key then receives a copy of the same grant.
ResolvedAccess resolve_access(const std::vector<PermissionManifest>& manifests,
                              const Capability& capability) {
  ResolvedGrant grant;
  grant.context = capability.context;
  for (const auto& pattern : capability.windows) {
    auto glob = Glob::parse(pattern);
    if (!glob) throw std::runtime_error("invalid window pattern " + pattern);
    grant.windows.push_back(*glob);
  }
  for (const auto& pattern : capability.webviews) {
    auto glob = Glob::parse(pattern);
    if (!glob) throw std::runtime_error("invalid webview pattern " + pattern);
    grant.webviews.push_back(*glob);
  }

  // Linear search by exact name; an unknown name throws instead of skipping the permission.
  auto find_manifest = [&](std::string_view name) -> const PermissionManifest& {
    for (const auto& manifest : manifests) {
      if (manifest.name == name) return manifest;
    }
    throw std::runtime_error("unknown permission manifest " + std::string(name));
  };

  ResolvedAccess out;
  // Qualified identifier: "<manifest>:<permission>", where the manifest name may itself hold
  // colons ("core:event"), so the permission is the part after the last colon.
  std::function<void(const PermissionManifest&, const std::string&, int)> expand;
  // E.g. "core:event:default" splits into manifest "core:event" and "default"; its members, such
  // as "allow-listen", have no colon and so resolve in that same manifest, adding the grant under
  // "plugin:event|listen".
  expand = [&](const PermissionManifest& owner, const std::string& id, int depth) {
    // The depth limit stops a default set that refers back to itself from recursing without end.
    if (depth > 16) throw std::runtime_error("permission sets nest too deep at " + id);
    const PermissionManifest* manifest = &owner;
    std::string local = id;
    std::size_t colon = id.rfind(':');
    // An unqualified id is resolved in owner, the manifest whose default set named it.
    if (colon != std::string::npos) {
      manifest = &find_manifest(id.substr(0, colon));
      local = id.substr(colon + 1);
    }
    // "default" always means the manifest's default set, never a permission of that name.
    if (local == "default") {
      for (const auto& member : manifest->default_set) expand(*manifest, member, depth + 1);
      return;
    }
    auto it = manifest->permissions.find(local);
    // An unknown local name throws, so one bad entry in a default set fails the whole resolution.
    if (it == manifest->permissions.end()) throw std::runtime_error("unknown permission " + id);
    const Permission& permission = it->second;
    for (const auto& command : permission.commands_allow) {
      out.allowed[command_key(manifest->plugin, command)].push_back(grant);
    }
    for (const auto& command : permission.commands_deny) {
      out.denied[command_key(manifest->plugin, command)].push_back(grant);
    }
    // Scopes gather per plugin, apart from the grant's windows, and each repeated expansion
    // appends the same entries again.
    if (permission.scope) {
      Scopes& global = out.global_scopes[manifest->plugin];
      global.allow.insert(global.allow.end(), permission.scope->allow.begin(),
                          permission.scope->allow.end());
      global.deny.insert(global.deny.end(), permission.scope->deny.begin(),
                         permission.scope->deny.end());
    }
  };
  // An empty manifest is the top-level owner; it is never searched, because each top-level id must
  // contain a colon, as checked below.
  static const PermissionManifest none;
  for (const auto& id : capability.permissions) {
    if (id.find(':') == std::string::npos) throw std::runtime_error("unqualified permission " + id);
    expand(none, id, 0);
  }
  return out;
}

namespace {

// A Local grant never matches a non-local caller. Otherwise the window label is tested against the
// window patterns and the webview label against the webview patterns; one match of either kind
// suffices, and a grant with no patterns matches nothing.
bool grant_matches(const ResolvedGrant& grant, std::string_view window, std::string_view webview,
                   bool local) {
  if (grant.context == ExecutionContext::Local && !local) return false;
  for (const auto& glob : grant.windows) {
    if (glob.matches(window)) return true;
  }
  for (const auto& glob : grant.webviews) {
    if (glob.matches(webview)) return true;
  }
  return false;
}

bool any_grant_matches(const AllowedCommandList& list, std::string_view key,
                       std::string_view window, std::string_view webview, bool local) {
  auto it = list.find(std::string(key));
  // A key with no entry matches nothing.
  if (it == list.end()) return false;
  for (const auto& grant : it->second) {
    if (grant_matches(grant, window, webview, local)) return true;
  }
  return false;
}

}  // namespace

bool command_allowed(const ResolvedAccess& access, std::string_view key,
                     std::string_view window_label, std::string_view webview_label, bool local) {
  // Deny wins: a matching deny grant refuses the command even when an allow grant matches too, and
  // a key with neither is refused. E.g. with main_capability, "plugin:event|listen" from window
  // "main" and a local caller is allowed, from window "other" refused.
  if (any_grant_matches(access.denied, key, window_label, webview_label, local)) return false;
  return any_grant_matches(access.allowed, key, window_label, webview_label, local);
}

bool url_in_scope(const Scopes& scopes, std::string_view url) {
  auto matches = [&](const std::vector<nlohmann::ordered_json>& entries) {
    for (const auto& entry : entries) {
      auto it = entry.find("url");
      if (it == entry.end() || !it->is_string()) continue;
      auto glob = Glob::parse(it->get<std::string>());
      if (glob && glob->matches(url)) return true;
    }
    return false;
  };
  return !matches(scopes.deny) && matches(scopes.allow);
}

}  // namespace velto::context
