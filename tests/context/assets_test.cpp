// The asset table built from a fixture folder by the real build step.
#include "context/assets.h"

#include <gtest/gtest.h>

#include <string>

namespace velto::context {
namespace {

std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
}

// get needs an exact, case-sensitive match of the stored path with one leading slash; missing or
// doubled slashes, a trailing slash, folder names and the root all miss.
TEST(AssetTable, LooksUpExactPathsOnly) {
  AssetTable table(embedded_assets());
  EXPECT_EQ(text(table.get("/index.html")), "<!doctype html><title>fixture</title>\n");
  EXPECT_EQ(text(table.get("/assets/app.js")), "export const answer = 42;\n");
  EXPECT_EQ(text(table.get("/Sub/Page.html")), "<p>sub page</p>\n");
  EXPECT_EQ(text(table.get("/empty.txt")), "");
  for (const char* missing : {"index.html", "/INDEX.HTML", "/index.html/", "//index.html",
                              "/sub/page.html", "/assets", "/assets/", "", "/"}) {
    EXPECT_FALSE(table.get(missing)) << missing;
  }
}

// big.txt is stored compressed at under one fiftieth of its 112000-byte (28 × 4000) content. Each
// get decompresses into a new buffer: two results are equal but at different addresses, and
// writing to one leaves later lookups unchanged. The table holds no CSP hashes.
TEST(AssetTable, StoresCompressedAndDecompressesIntoFreshBuffers) {
  AssetTable table(embedded_assets());
  std::size_t stored = 0;
  for (const auto& entry : table.entries()) {
    if (entry.path == "/assets/big.txt") stored = entry.size;
  }
  auto first = table.get("/assets/big.txt");
  auto second = table.get("/assets/big.txt");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 28u * 4000u);
  EXPECT_LT(stored, first->size() / 50);
  EXPECT_EQ(*first, *second);
  EXPECT_NE(first->data(), second->data());
  (*first)[0] = 'X';
  EXPECT_EQ(text(table.get("/assets/big.txt")).substr(0, 5), "velto");
  EXPECT_TRUE(table.csp_hashes().empty());
  EXPECT_TRUE(table.csp_hashes_for("/index.html").empty());
}

// The stream is copied so it can be cut or extended without touching the embedded data. Missing
// the last 3 bytes, one extra trailing byte, four 0xff bytes and empty input each give nullopt.
TEST(AssetTable, ACorruptOrTruncatedStreamGivesNothing) {
  AssetTable table(embedded_assets());
  const EmbeddedAsset* big = nullptr;
  for (const auto& entry : table.entries()) {
    if (entry.path == "/assets/big.txt") big = &entry;
  }
  ASSERT_NE(big, nullptr);
  std::vector<std::uint8_t> bytes(big->data, big->data + big->size);
  EXPECT_FALSE(brotli_decompress({bytes.data(), bytes.size() - 3}));
  std::vector<std::uint8_t> trailing = bytes;
  trailing.push_back(0);
  EXPECT_FALSE(brotli_decompress(trailing));
  const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_FALSE(brotli_decompress(garbage));
  EXPECT_FALSE(brotli_decompress({}));
}

}  // namespace
}  // namespace velto::context
