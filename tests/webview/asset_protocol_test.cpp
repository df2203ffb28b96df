// The asset protocol's path mapping, fallbacks and content types.
#include "webview/asset_protocol.h"

#include <gtest/gtest.h>

namespace velto::webview {
namespace {

// Each row gives a request, the table path expected to be served and its type. Fallbacks: "/about"
// gains ".html", "/docs" gains "/index.html", and "", "/" and a path without a leading slash all
// give the shell. Unknown routes, missing assets and wrong-case names also get the shell, and
// percent escapes are decoded before lookup.
TEST(AssetProtocol, MapsRequestsOntoTablePathsWithTheFallbacks) {
  context::AssetTable table(context::embedded_assets());
  struct Row {
    const char* request;
    const char* served;
    const char* mime;
  };
  const Row rows[] = {
      {"/index.html", "/index.html", "text/html"},
      {"/assets/index-AbCd1234.js", "/assets/index-AbCd1234.js", "text/javascript"},
      {"/assets/index-AbCd1234.css", "/assets/index-AbCd1234.css", "text/css"},
      {"/logo.svg", "/logo.svg", "image/svg+xml"},
      {"/about", "/about.html", "text/html"},
      {"/docs", "/docs/index.html", "text/html"},
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"index.html", "/index.html", "text/html"},
      {"/reports/42", "/index.html", "text/html"},  // the page's own routes
      {"/assets/missing.js", "/index.html", "text/html"},
      {"/ABOUT.html", "/index.html", "text/html"},
      {"/assets/index%2DAbCd1234.js", "/assets/index-AbCd1234.js", "text/javascript"},
  };
  for (const auto& row : rows) {
    auto response = serve_asset(table, row.request);
    ASSERT_TRUE(response) << row.request;
    EXPECT_EQ(response->path, row.served) << row.request;
    EXPECT_EQ(response->mime_type, row.mime) << row.request;
    // The body must equal the table's bytes for the served path, so a fallback really serves the
    // shell's contents.
    EXPECT_EQ(response->body, *table.get(row.served)) << row.request;
  }
}

TEST(AssetProtocol, WithoutAPageShellAMissingPathIsNotFound) {
  static const std::uint8_t empty_stream[] = {0x3b};  // Brotli stream of no bytes
  const context::EmbeddedAsset only[] = {{"/a.txt", empty_stream, sizeof empty_stream}};
  // This table has no "/index.html", so a miss has no shell to fall back to and serve_asset
  // returns an empty result.
  context::AssetTable table(only);
  ASSERT_TRUE(serve_asset(table, "/a.txt"));
  EXPECT_EQ(serve_asset(table, "/a.txt")->body.size(), 0u);
  EXPECT_FALSE(serve_asset(table, "/b.txt"));
}

TEST(AssetProtocol, AddressesAndDecoding) {
  EXPECT_EQ(asset_origin(), "velto://localhost");
  EXPECT_EQ(asset_url("index.html"), "velto://localhost/index.html");
  EXPECT_EQ(asset_url("/index.html"), "velto://localhost/index.html");
  // Valid escapes are decoded with either case of hex digit; an invalid escape ("%zz") and a
  // cut-off one ("%4") are kept as written.
  EXPECT_EQ(percent_decode("a%20b%2fc%zz%4"), "a b/c%zz%4");
  // The extension match ignores case, and a dot in a directory name does not count as an
  // extension.
  EXPECT_EQ(mime_type_for("/x.WOFF2"), "font/woff2");
  EXPECT_EQ(mime_type_for("/dir.v1/file"), "application/octet-stream");
}

}  // namespace
}  // namespace velto::webview
