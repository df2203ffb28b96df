// The compiled-in configuration, package information, window icon and the built context.
#include "context/context.h"

#include <gtest/gtest.h>

#include <set>

namespace velto::context {
namespace {

// Checks the compiled-in configuration: content security policies off, headers null, five bundle
// icon paths, and one window labelled "main" with fixed size and minimum size.
TEST(AppConfig, HoldsTheProductAndItsOneWindow) {
  AppConfig config = make_app_config();
  EXPECT_EQ(config.product_name, "Velto Diagnostic");
  EXPECT_EQ(config.version, "0.0.15");
  EXPECT_EQ(config.identifier, "com.quorvane.velto-diagnostic");
  EXPECT_EQ(config.build.dev_url.origin(), "http://localhost:1420");
  EXPECT_EQ(config.build.frontend_dist, "../dist");
  EXPECT_FALSE(config.security.csp);
  EXPECT_FALSE(config.security.dev_csp);
  EXPECT_TRUE(config.security.headers.is_null());
  EXPECT_EQ(config.bundle.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                          "icons/128x128@2x.png", "icons/icon.icns",
                                                          "icons/icon.ico"}));

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowConfig& w = config.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Velto Diagnostic");
  EXPECT_EQ(w.width, 1024.0);
  EXPECT_EQ(w.height, 768.0);
  EXPECT_EQ(w.min_width, 800.0);
  EXPECT_EQ(w.min_height, 600.0);
  // These optional settings must all be unset: maximum size, position, theme and background
  // colour.
  EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
  EXPECT_FALSE(w.center);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.decorations);
  EXPECT_TRUE(w.visible && w.focus && w.focusable && w.shadow && w.drag_drop_enabled);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top ||
               w.always_on_bottom || w.skip_taskbar || w.content_protected);
  EXPECT_FALSE(w.use_https_scheme || w.zoom_hotkeys_enabled || w.incognito ||
               w.browser_extensions_enabled);
  EXPECT_FALSE(w.theme || w.background_color);
}

// plugins holds only the updater entry. Because ordered_json keeps insertion order, comparing
// dumped text also checks that "endpoints" comes before "pubkey"; both values come from
// build-defined macros.
TEST(AppConfig, UpdaterSettingsNameTheManifestThenTheKey) {
  AppConfig config = make_app_config();
  ASSERT_EQ(config.plugins.size(), 1u);
  const auto& updater = config.plugins.at("updater");
  EXPECT_EQ(updater.begin().key(), "endpoints");
  EXPECT_EQ(updater.dump(), nlohmann::ordered_json({{"endpoints", {VELTO_EXPECTED_MANIFEST_URL}},
                                                    {"pubkey", VELTO_EXPECTED_PUBKEY}})
                                .dump());
}

// The parsed version must print back to the same text as the configuration's version string.
TEST(PackageInfo, VersionIsTheSameTextAsTheConfiguration) {
  PackageInfo package = make_package_info();
  EXPECT_EQ(package.name, "Velto Diagnostic");
  EXPECT_EQ(package.version.to_string(), "0.0.15");
  EXPECT_EQ(package.authors, "you");
  EXPECT_EQ(package.crate_name, "velto-diagnostic");
  EXPECT_FALSE(package.description.empty());
}

// A 16×16 RGBA icon is 16·16·4 = 1024 bytes. rgba must point at the array itself, not a copy, and
// pixels are read four bytes at a time into a set of distinct colours.
TEST(DefaultWindowIcon, IsA16PixelTwoColourPictogramOnTransparentGround) {
  EXPECT_EQ(DEFAULT_WINDOW_ICON.width, 16u);
  EXPECT_EQ(DEFAULT_WINDOW_ICON.height, 16u);
  EXPECT_EQ(DEFAULT_WINDOW_ICON.rgba, DEFAULT_WINDOW_ICON_RGBA.data());
  std::set<std::array<std::uint8_t, 4>> colours;
  for (std::size_t i = 0; i < DEFAULT_WINDOW_ICON_RGBA.size(); i += 4) {
    colours.insert({DEFAULT_WINDOW_ICON_RGBA[i], DEFAULT_WINDOW_ICON_RGBA[i + 1],
                    DEFAULT_WINDOW_ICON_RGBA[i + 2], DEFAULT_WINDOW_ICON_RGBA[i + 3]});
  }
  EXPECT_EQ(colours.size(), 3u);  // transparent, yellow, cyan
  EXPECT_TRUE(colours.contains({0, 0, 0, 0}));
  // Corners stay transparent.
  EXPECT_EQ(DEFAULT_WINDOW_ICON_RGBA[3], 0);
  EXPECT_EQ(DEFAULT_WINDOW_ICON_RGBA[1023], 0);
}

// Pointer equality shows the context refers to the icon and to the embedded asset entries rather
// than copies. The 12 manifests and 90 allowed keys match the access tests, and patch 15 matches
// the "0.0.15" version.
TEST(BuildContext, HoldsTheTableTheIconAndTheResolvedGrant) {
  Context context = build_context(AssetTable(embedded_assets()));
  EXPECT_EQ(context.default_window_icon, &DEFAULT_WINDOW_ICON);
  EXPECT_EQ(context.assets.entries().data(), embedded_assets().data());
  EXPECT_EQ(context.manifests.size(), 12u);
  EXPECT_EQ(context.access.allowed.size(), 90u);
  EXPECT_EQ(context.package.version.patch, 15u);
  EXPECT_EQ(context.config.windows.at(0).label, "main");
}

}  // namespace
}  // namespace velto::context
