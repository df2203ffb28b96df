// The embedded front-end files: a constant table of Brotli streams built from the page's
// build output, looked up by exact path and decompressed on every lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velto::context {

struct EmbeddedAsset {
  std::string_view path;  // "/index.html": relative to the page's build folder, leading "/"
  const std::uint8_t* data;
  std::size_t size;
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const EmbeddedAsset> assets) : assets_(assets) {}

  // The file's bytes, decompressed into a fresh buffer; nothing when the path is not stored
  // exactly (byte for byte, leading "/" and case included) or its stream does not decode.
  std::optional<std::vector<std::uint8_t>> get(std::string_view path) const;

  // Content digests for a content-security policy: none is configured.
  std::vector<std::string> csp_hashes() const { return {}; }
  std::vector<std::string> csp_hashes_for(std::string_view /*html_path*/) const { return {}; }

  std::span<const EmbeddedAsset> entries() const { return assets_; }

 private:
  std::span<const EmbeddedAsset> assets_;
};

// Standard Brotli decoding into a growing buffer; nothing on a corrupt or truncated stream.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> data);

// The table generated from the page's build output at build time (linked from the
// generated asset library).
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace velto::context
