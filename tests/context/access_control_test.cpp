// The access-control data: manifest shapes, the resolved grant of "main", and decisions.
#include "context/access_control.h"

#include <gtest/gtest.h>

#include <set>

namespace velto::context {
namespace {

// Collects every allowed and denied command name of all permissions into a set, so a command named
// by both its allow- and its deny- permission counts once.
std::size_t command_count(const PermissionManifest& manifest) {
  std::set<std::string> commands;
  for (const auto& [id, permission] : manifest.permissions) {
    commands.insert(permission.commands_allow.begin(), permission.commands_allow.end());
    commands.insert(permission.commands_deny.begin(), permission.commands_deny.end());
  }
  return commands.size();
}

// Rows must follow the order permission_manifests returns. Each command has one allow- and one
// deny- permission, so permissions are twice the commands (core:app: 14 gives 28). "core" has no
// permissions but a default set of 9, and "opener" has 7 = 2×3 plus allow-default-urls. The totals
// 166 and 333 are the column sums.
TEST(PermissionManifests, GroupsHaveTheirCommandAndPermissionCounts) {
  struct Row {
    const char* name;
    std::size_t commands, permissions, defaults;
  };
  const Row rows[] = {
      {"core", 0, 0, 9},           {"core:app", 14, 28, 7},
      {"core:event", 4, 8, 4},     {"core:image", 5, 10, 5},
      {"core:menu", 22, 44, 22},   {"core:path", 8, 16, 8},
      {"core:resources", 1, 2, 1}, {"core:tray", 11, 22, 11},
      {"core:webview", 18, 36, 4}, {"core:window", 76, 152, 26},
      {"opener", 3, 7, 3},         {"updater", 4, 8, 4},
  };
  auto manifests = permission_manifests();
  // The size check is fatal so the loop never indexes past the end of rows.
  ASSERT_EQ(manifests.size(), std::size(rows));
  std::size_t commands = 0, permissions = 0;
  for (std::size_t i = 0; i < manifests.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(manifests[i].name, rows[i].name);
    EXPECT_EQ(command_count(manifests[i]), rows[i].commands);
    EXPECT_EQ(manifests[i].permissions.size(), rows[i].permissions);
    EXPECT_EQ(manifests[i].default_set.size(), rows[i].defaults);
    commands += command_count(manifests[i]);
    permissions += manifests[i].permissions.size();
  }
  EXPECT_EQ(commands, 166u);
  EXPECT_EQ(permissions, 333u);
}

// allow-default-urls is the one exception: it names no command but carries a scope. Every other
// permission has no scope and is either allow- or deny- with exactly one command. An allow- id is
// its command with '_' turned into '-' (for example emit_to gives allow-emit-to) and needs a deny-
// twin; deny- ids are not checked for an allow- twin.
TEST(PermissionManifests, EveryCommandHasOneAllowingAndOneDenyingPermission) {
  for (const auto& manifest : permission_manifests()) {
    for (const auto& [id, permission] : manifest.permissions) {
      SCOPED_TRACE(manifest.name + ":" + id);
      if (id == "allow-default-urls") {
        EXPECT_TRUE(permission.commands_allow.empty() && permission.commands_deny.empty());
        ASSERT_TRUE(permission.scope);
        continue;
      }
      EXPECT_FALSE(permission.scope);
      std::string command;
      if (id.starts_with("allow-")) {
        ASSERT_EQ(permission.commands_allow.size(), 1u);
        EXPECT_TRUE(permission.commands_deny.empty());
        command = permission.commands_allow[0];
        for (char& c : command) c = c == '_' ? '-' : c;
        EXPECT_EQ(id, "allow-" + command);
        EXPECT_TRUE(manifest.permissions.contains("deny-" + command));
      } else {
        ASSERT_TRUE(id.starts_with("deny-"));
        ASSERT_EQ(permission.commands_deny.size(), 1u);
        EXPECT_TRUE(permission.commands_allow.empty());
      }
    }
  }
}

// Resolves main_capability against all manifests in the member initializer, once for each test.
class MainGrant : public ::testing::Test {
 protected:
  ResolvedAccess access = resolve_access(permission_manifests(), main_capability());
};

// Keys look like "plugin:<name>|<command>"; substr(7, find('|') - 7) takes the text between the
// 7-character "plugin:" prefix and '|', so "plugin:event|emit" counts toward "event". emit and
// emit_to are reached by 2 grants, listen and unlisten by 3, all others by 1. Every grant is
// local, bound to window pattern "main" and has no webview patterns. The per-plugin counts add up
// to 90, and updater has none.
TEST_F(MainGrant, ResolvesToNinetyKeysWithTheirGrantCounts) {
  EXPECT_EQ(access.allowed.size(), 90u);
  EXPECT_TRUE(access.denied.empty());
  std::map<std::string, std::size_t> per_plugin;
  for (const auto& [key, grants] : access.allowed) {
    per_plugin[key.substr(7, key.find('|') - 7)] += 1;
    std::size_t expected = 1;
    if (key == "plugin:event|emit" || key == "plugin:event|emit_to") expected = 2;
    if (key == "plugin:event|listen" || key == "plugin:event|unlisten") expected = 3;
    EXPECT_EQ(grants.size(), expected) << key;
    for (const auto& grant : grants) {
      EXPECT_EQ(grant.context, ExecutionContext::Local);
      ASSERT_EQ(grant.windows.size(), 1u);
      EXPECT_EQ(grant.windows[0].pattern(), "main");
      EXPECT_TRUE(grant.webviews.empty());
    }
  }
  const std::map<std::string, std::size_t> expected = {
      {"app", 7},  {"event", 4},     {"image", 5}, {"menu", 22},   {"opener", 2},
      {"path", 8}, {"resources", 1}, {"tray", 11}, {"webview", 4}, {"window", 26}};
  EXPECT_EQ(per_plugin, expected);
}

// Only opener has a global scope. Its allow list holds four {"url": pattern} objects, compared as
// dumped JSON text in this order, and its deny list is empty.
TEST_F(MainGrant, LinkOpenerScopeHoldsTheFourUrlPatternsInOrder) {
  ASSERT_EQ(access.global_scopes.size(), 1u);
  const Scopes& scopes = access.global_scopes.at("opener");
  ASSERT_EQ(scopes.allow.size(), 4u);
  const char* patterns[] = {"mailto:*", "tel:*", "http://*", "https://*"};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(scopes.allow[i].dump(), std::string("{\"url\":\"") + patterns[i] + "\"}");
  EXPECT_TRUE(scopes.deny.empty());
}

// The window label is passed twice to command_allowed. The granted reads are allowed. Refused are
// the changing calls, every updater command, an unknown plugin, a command without the plugin:
// prefix, a remote page, another label, and "Main", since label matching is case-sensitive.
TEST_F(MainGrant, DecidesCallsFromThePageOfMain) {
  struct Row {
    const char* key;
    const char* window;
    bool local;
    bool allowed;
  };
  const Row rows[] = {
      {"plugin:event|listen", "main", true, true},
      {"plugin:event|unlisten", "main", true, true},
      {"plugin:event|emit_to", "main", true, true},
      {"plugin:window|title", "main", true, true},
      {"plugin:window|inner_size", "main", true, true},
      {"plugin:app|version", "main", true, true},
      {"plugin:opener|open_url", "main", true, true},
      {"plugin:opener|reveal_item_in_dir", "main", true, true},
      {"plugin:webview|internal_toggle_devtools", "main", true, true},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:window|set_size", "main", true, false},
      {"plugin:window|close", "main", true, false},
      {"plugin:webview|create_webview", "main", true, false},
      {"plugin:app|app_hide", "main", true, false},
      {"plugin:opener|open_path", "main", true, false},
      {"plugin:updater|check", "main", true, false},
      {"plugin:updater|download", "main", true, false},
      {"plugin:updater|install", "main", true, false},
      {"plugin:updater|download_and_install", "main", true, false},
      {"plugin:nothing|here", "main", true, false},
      {"get_current_state", "main", true, false},     // the program's own: outside the list
      {"plugin:event|listen", "main", false, false},  // a remote page
      {"plugin:event|listen", "other", true, false},
      {"plugin:event|listen", "Main", true, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(command_allowed(access, row.key, row.window, row.window, row.local), row.allowed)
        << row.key << " from " << row.window << (row.local ? " (local)" : " (remote)");
  }
}

// Adding deny-title on top of the grant removes only that command; inner_size stays allowed. An
// unknown permission id and a window glob with an unclosed '[' each make resolve_access throw
// std::runtime_error.
TEST(AccessResolution, ExplicitDenyWinsAndBadDataIsReported) {
  auto manifests = permission_manifests();
  Capability capability = main_capability();
  capability.permissions.push_back("core:window:deny-title");
  ResolvedAccess access = resolve_access(manifests, capability);
  EXPECT_FALSE(command_allowed(access, "plugin:window|title", "main", "main", true));
  EXPECT_TRUE(command_allowed(access, "plugin:window|inner_size", "main", "main", true));

  Capability unknown = main_capability();
  unknown.permissions.push_back("core:window:allow-teleport");
  EXPECT_THROW(resolve_access(manifests, unknown), std::runtime_error);
  Capability bad_glob = main_capability();
  bad_glob.windows = {"ma[in"};
  EXPECT_THROW(resolve_access(manifests, bad_glob), std::runtime_error);
}

TEST(UrlScope, OpenerScopeAllowsWebMailAndPhoneOnly) {
  ResolvedAccess access = resolve_access(permission_manifests(), main_capability());
  const Scopes& scopes = access.global_scopes.at("opener");
  const std::pair<const char*, bool> rows[] = {
      {"https://example.invalid/help", true},
      {"http://127.0.0.1:8080/", true},
      {"mailto:support@example.invalid", true},
      {"tel:+15551234", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.invalid/", false},
      {"HTTPS://example.invalid/", false},
      {"https:/one-slash", false},
      {"", false},
  };
  for (const auto& [url, allowed] : rows) EXPECT_EQ(url_in_scope(scopes, url), allowed) << url;

  Scopes with_deny = scopes;
  with_deny.deny.push_back({{"url", "https://blocked.invalid/*"}});
  EXPECT_FALSE(url_in_scope(with_deny, "https://blocked.invalid/x"));
  EXPECT_TRUE(url_in_scope(with_deny, "https://open.invalid/x"));
}

}  // namespace
}  // namespace velto::context
