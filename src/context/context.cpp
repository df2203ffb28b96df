// Assembly of the application context.
#include "context/context.h"

namespace velto::context {

// resolve_access needs the manifests before they are moved into the context. Any
// std::runtime_error from the parsers or resolution propagates, and no context is returned.
Context build_context(AssetTable assets) {
  AppConfig config = make_app_config();
  PackageInfo package = make_package_info();
  std::vector<PermissionManifest> manifests = permission_manifests();
  ResolvedAccess access = resolve_access(manifests, main_capability());
  // The icon pointer refers to a namespace-scope constant, so it outlives the context.
  return Context{std::move(config),    assets,           &DEFAULT_WINDOW_ICON, std::move(package),
                 std::move(manifests), std::move(access)};
}

}  // namespace velto::context
