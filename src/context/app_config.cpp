// The configuration values. Addresses and the updater key come from build settings.
#include "context/app_config.h"

#include <stdexcept>

#ifndef VELTO_UPDATE_MANIFEST_URL
#error "VELTO_UPDATE_MANIFEST_URL must be defined by the build"
#endif
#ifndef VELTO_UPDATER_PUBKEY
#error "VELTO_UPDATER_PUBKEY must be defined by the build"
#endif

namespace velto::context {

// Every field not set here keeps its default from app_config.h. The one default WindowConfig
// pushed here is the window labelled "main", the label main_capability grants.
AppConfig make_app_config() {
  AppConfig config;
  config.product_name = "Velto Diagnostic";
  config.version = "0.0.15";
  config.identifier = "com.quorvane.velto-diagnostic";
  config.windows.push_back(WindowConfig{});
  // DEV_SERVER_URL is parsed at run time, so a bad address shows up as this exception escaping
  // build_context, not as a build error.
  auto dev_url = parse_url(DEV_SERVER_URL);
  if (!dev_url) throw std::runtime_error("invalid development server address");
  config.build.dev_url = *dev_url;
  config.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                        "icons/icon.icns", "icons/icon.ico"};
  nlohmann::ordered_json updater;
  // The endpoint and key come straight from the build-defined macros; the #error checks above stop
  // the build if either is missing.
  updater["endpoints"] = nlohmann::ordered_json::array({VELTO_UPDATE_MANIFEST_URL});
  updater["pubkey"] = VELTO_UPDATER_PUBKEY;
  config.plugins["updater"] = updater;
  return config;
}

PackageInfo make_package_info() {
  // This is the same version text as config.version above; change both together or the
  // configuration and package information disagree.
  auto version = updater::parse_semver("0.0.15");
  if (!version) throw std::runtime_error("invalid package version");
  return PackageInfo{"Velto Diagnostic", *version, "you", "A Velto app", "velto-diagnostic"};
}

}  // namespace velto::context
