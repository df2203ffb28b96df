// The asset protocol: the custom URI scheme that serves the embedded page. Requests map onto
// table paths; a path that is not stored is tried with ".html", then "/index.html", and last
// answered with the page shell.
#pragma once

#include "context/assets.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::webview {

// The scheme and host of the page's origin: "velto://localhost".
inline constexpr const char* ASSET_SCHEME = "velto";
inline constexpr const char* ASSET_HOST = "localhost";
std::string asset_origin();

// The address the window loads for a configured page such as "index.html".
std::string asset_url(std::string_view page);

struct AssetResponse {
  std::string path;  // the table entry that answered
  std::string mime_type;
  std::vector<std::uint8_t> body;
};

// Nothing only when not even the page shell is stored.
std::optional<AssetResponse> serve_asset(const context::AssetTable& table,
                                         std::string_view request_path);

// Content type by file extension (lower-cased); "application/octet-stream" when unknown.
std::string mime_type_for(std::string_view path);

// Decodes %XX escapes; a malformed escape is kept as it is.
std::string percent_decode(std::string_view text);

}  // namespace velto::webview
