// The product's updater settings, from the build.
#include "updater/settings.h"

#include "updater/platform.h"

namespace velto::updater {

UpdaterSettings UpdaterSettings::defaults() {
  UpdaterSettings settings;
  settings.manifest_url = VELTO_UPDATE_MANIFEST_URL;
  settings.public_key = VELTO_UPDATER_PUBKEY;
  settings.own_version = VELTO_VERSION;
  settings.platform_key = updater::platform_key();
  // The folder is resolved once, here, while current_exe and now are wrapped in lambdas so each
  // call asks the system again and tests can substitute their own.
  settings.temp_dir = temp_folder();
  settings.current_exe = [] { return updater::current_exe(); };
  settings.now = [] { return now_ticks(); };
  return settings;
}

}  // namespace velto::updater
