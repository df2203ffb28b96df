// The access-control data: one permission manifest per plug-in or command group, the grant
// of the window "main", and what the grant resolves to (the allowed commands and the link
// opener's URL scope). Built once with the application context; constant afterwards.
#pragma once

#include "context/glob.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velto::context {

struct Scopes {
  std::vector<nlohmann::ordered_json> allow;
  std::vector<nlohmann::ordered_json> deny;
  bool operator==(const Scopes&) const = default;
};

struct Permission {
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<Scopes> scope;
};

struct PermissionManifest {
  std::string name;    // "core:event", "opener", ...: the prefix of qualified identifiers
  std::string plugin;  // the IPC plug-in name the page calls: "event" in "plugin:event|listen"
  std::vector<std::string> default_set;  // local or qualified identifiers
  std::map<std::string, Permission> permissions;
};

// Where a granted page may come from. Only the page served by the asset protocol is local.
enum class ExecutionContext { Local };

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over web-view labels
  ExecutionContext context = ExecutionContext::Local;
  std::vector<std::string> permissions;  // qualified identifiers
};

struct ResolvedGrant {
  ExecutionContext context = ExecutionContext::Local;
  std::vector<Glob> windows;
  std::vector<Glob> webviews;
};

// Command key: the IPC name of a plug-in command, "plugin:<plugin>|<command>".
std::string command_key(std::string_view plugin, std::string_view command);

using AllowedCommandList = std::map<std::string, std::vector<ResolvedGrant>>;
using GlobalScopes = std::map<std::string, Scopes>;  // by plug-in name

struct ResolvedAccess {
  AllowedCommandList allowed;
  AllowedCommandList denied;
  GlobalScopes global_scopes;
};

// The twelve manifests, in the order the context holds them.
std::vector<PermissionManifest> permission_manifests();

// The grant of the window "main".
Capability main_capability();

// Expands the capability's permissions (default sets recursively) into allowed and denied
// commands and global scopes. Throws std::runtime_error on an unknown identifier or a bad
// window pattern.
ResolvedAccess resolve_access(const std::vector<PermissionManifest>& manifests,
                              const Capability& capability);

// The access decision for a plug-in command from a page. `local` tells that the call came
// from the asset protocol's origin.
bool command_allowed(const ResolvedAccess& access, std::string_view key,
                     std::string_view window_label, std::string_view webview_label, bool local);

// Whether a URL passes a plug-in's global scope: matches an allowed `url` pattern and no
// denied one.
bool url_in_scope(const Scopes& scopes, std::string_view url);

}  // namespace velto::context
