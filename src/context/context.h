// The application context: everything the window framework is built from.
#pragma once

#include "context/access_control.h"
#include "context/app_config.h"
#include "context/assets.h"
#include "context/icon.h"

#include <vector>

namespace velto::context {

struct Context {
  AppConfig config;
  AssetTable assets;
  const Icon* default_window_icon;  // refers to the compiled-in image
  PackageInfo package;
  std::vector<PermissionManifest> manifests;
  ResolvedAccess access;  // the allowed command list and the URL scopes
};

// Builds every value in order; throws std::runtime_error when a parse fails.
Context build_context(AssetTable assets);

}  // namespace velto::context
