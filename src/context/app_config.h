// The configuration compiled into the program: product, window, build, security, bundle
// and plug-in settings, and the package information kept beside it.
#pragma once

#include "context/url.h"
#include "updater/semver.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace velto::context {

struct WindowConfig {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";  // an application asset
  std::string title = "Velto Diagnostic";
  double width = 1024.0;
  double height = 768.0;
  std::optional<double> min_width = 800.0;
  std::optional<double> min_height = 600.0;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool shadow = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool drag_drop_enabled = true;
  bool use_https_scheme = false;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  bool browser_extensions_enabled = false;
  std::optional<std::string> theme;
  std::optional<std::string> background_color;
};

struct BuildConfig {
  Url dev_url;  // the development server, port 1420
  std::string frontend_dist = "../dist";
};

struct SecurityConfig {
  std::optional<std::string> csp;      // none
  std::optional<std::string> dev_csp;  // none
  nlohmann::ordered_json headers;      // none (null)
};

struct BundleConfig {
  std::vector<std::string> icon;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  BuildConfig build;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  BundleConfig bundle;
  nlohmann::ordered_json plugins;  // plug-in name -> its settings
};

struct PackageInfo {
  std::string name;
  updater::SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

// The development server's address.
inline constexpr const char* DEV_SERVER_URL = "http://localhost:1420";

// Builds the configuration; throws std::runtime_error when the development-server address
// does not parse.
AppConfig make_app_config();

// Throws std::runtime_error when the version text does not parse.
PackageInfo make_package_info();

}  // namespace velto::context
