// Request-path mapping and content types of the asset protocol.
#include "webview/asset_protocol.h"

#include "platform/text.h"

#include <cctype>

namespace velto::webview {

std::string asset_origin() { return std::string(ASSET_SCHEME) + "://" + ASSET_HOST; }

std::string asset_url(std::string_view page) {
  std::string url = asset_origin();
  // A slash is added only when the page lacks one, so "index.html" and "/index.html" both give the
  // origin followed by "/index.html", and an empty page gives the origin plus "/".
  if (page.empty() || page[0] != '/') url += '/';
  url += page;
  return url;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape is decoded only when two characters follow the percent sign, so a trailing "%4" is
    // copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = platform::hex_digit_value(text[i + 1]), lo = platform::hex_digit_value(text[i + 2]);
      // If either character is not a hex digit, the percent sign is kept and the scan goes on from
      // the next character. With hi 2 and lo 15 the byte is 2*16+15 = 47, and i skips both digits.
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string mime_type_for(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot counts only after the last slash, so "/v1.2/readme" has no extension while "/style.css"
  // gives "css".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  std::string ext(path.substr(dot + 1));
  // Lower-casing lets "/LOGO.PNG" match "png".
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Type {
    const char* ext;
    const char* mime;
  };
  static const Type types[] = {
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"json", "application/json"},
      {"map", "application/json"},  {"svg", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
      {"webp", "image/webp"},       {"ico", "image/vnd.microsoft.icon"},
      {"woff", "font/woff"},        {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},          {"otf", "font/otf"},
      {"wasm", "application/wasm"}, {"txt", "text/plain"},
  };
  for (const auto& type : types) {
    if (ext == type.ext) return type.mime;
  }
  return "application/octet-stream";
}

std::optional<AssetResponse> serve_asset(const context::AssetTable& table,
                                         std::string_view request_path) {
  // Decoding comes before the lookup, so "/my%20page" is looked up as "/my page".
  std::string path = percent_decode(request_path);
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  // For "/about" the order is "/about", "/about.html", then "/about/index.html", and the first
  // stored entry wins. The content type follows the entry that answered, not the request.
  for (std::string candidate : {path, path + ".html", path + "/index.html"}) {
    if (auto body = table.get(candidate)) {
      return AssetResponse{candidate, mime_type_for(candidate), std::move(*body)};
    }
  }
  // The page routes everything else itself.
  if (auto shell = table.get("/index.html")) {
    // The shell answers every unmatched path as HTML, whatever extension was asked for.
    return AssetResponse{"/index.html", "text/html", std::move(*shell)};
  }
  return std::nullopt;
}

}  // namespace velto::webview
