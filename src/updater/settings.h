// Where the updater looks and what it trusts. The defaults come from the build settings;
// tests point them at their own server, key and folders.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "updater/expected.h"
#include "updater/files.h"

namespace velto::updater {

struct UpdaterSettings {
  std::string manifest_url;
  // Base64 of the minisign public-key file that signs every download.
  std::string public_key;
  std::string own_version;
  std::optional<std::string> platform_key;
  // Where the lock and the swap script go, or why there is no safe place for them.
  Expected<std::filesystem::path> temp_dir = std::filesystem::path();
  std::function<Expected<std::filesystem::path>()> current_exe;
  std::function<Ticks()> now;
  // A CA bundle to trust instead of the system's store; empty in the product.
  std::string ca_file;

  // The product's values: build settings, this build's platform and the real system.
  static UpdaterSettings defaults();
};

}  // namespace velto::updater
