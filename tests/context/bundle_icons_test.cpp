// The bundle icon files drawn by the build: each exists with the pixel sizes its name
// promises, read from the PNG, ICNS and ICO headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/app_config.h"

#ifndef VELTO_BUNDLE_ICON_DIR
#error "VELTO_BUNDLE_ICON_DIR must be defined by the build"
#endif

namespace {

// A missing file is a non-fatal failure that yields an empty vector, which the callers' size
// checks then catch.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes at `at` as a big-endian number, for example 00 00 01 00 gives 256. There is no
// bounds check, so callers check the size first.
std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | std::uint32_t{b[at + 3]};
}

// Width and height from a PNG's IHDR chunk, or {0, 0} when it is not a PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::vector<std::uint8_t>& b,
                                                 std::size_t at = 0) {
  // The 8-byte signature is followed by the first chunk's 4-byte length, its type "IHDR" at offset
  // 12, then the width at 16 and the height at 20, so 24 bytes from `at` are needed. `at` lets the
  // ICNS test read PNGs stored inside its entries.
  static const std::string signature = "\x89PNG\r\n\x1a\n";
  if (b.size() < at + 24) return {0, 0};
  if (std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 8) !=
      signature)
    return {0, 0};
  if (std::string(b.begin() + static_cast<long>(at) + 12, b.begin() + static_cast<long>(at) + 16) !=
      "IHDR")
    return {0, 0};
  return {be32(b, at + 16), be32(b, at + 20)};
}

std::string icon_path(const std::string& name) {
  return std::string(VELTO_BUNDLE_ICON_DIR) + "/" + name;
}

// Each configured entry must begin with "icons/"; that 6-character prefix is dropped to find the
// file in the build's icon folder.
TEST(BundleIcons, EveryConfiguredFileIsBuilt) {
  for (const std::string& entry : velto::context::make_app_config().bundle.icon) {
    ASSERT_EQ(entry.rfind("icons/", 0), 0u) << entry;
    std::ifstream in(icon_path(entry.substr(6)), std::ios::binary);
    EXPECT_TRUE(in) << entry << " was not built";
  }
}

TEST(BundleIcons, PngFilesHaveTheirNamedSizes) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(png_size(read_file(icon_path("32x32.png"))), (Size{32, 32}));
  EXPECT_EQ(png_size(read_file(icon_path("128x128.png"))), (Size{128, 128}));
  // The @2x file holds twice the named size, so 256 pixels.
  EXPECT_EQ(png_size(read_file(icon_path("128x128@2x.png"))), (Size{256, 256}));
}

// An ICNS file starts with the 4-byte "icns" tag and a big-endian total length that must equal the
// file size. Each entry is a 4-byte type and a 4-byte length that includes this 8-byte header,
// followed by PNG data at at + 8.
TEST(BundleIcons, IcnsHeaderLengthAndEntries) {
  std::vector<std::uint8_t> b = read_file(icon_path("icon.icns"));
  ASSERT_GE(b.size(), 8u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "icns");
  EXPECT_EQ(be32(b, 4), b.size());

  // Each entry's length must land exactly on the next one, and its PNG must have the
  // pixel size its type stands for.
  std::vector<std::pair<std::string, std::uint32_t>> seen;
  std::size_t at = 8;
  while (at + 8 <= b.size()) {
    std::string type(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
    std::uint32_t length = be32(b, at + 4);
    // A length above 8 makes every step advance, so the loop cannot stall, and the bound keeps the
    // entry inside the file.
    ASSERT_GT(length, 8u) << type;
    ASSERT_LE(at + length, b.size()) << type;
    auto [w, h] = png_size(b, at + 8);
    EXPECT_EQ(w, h) << type;
    seen.emplace_back(type, w);
    at += length;
  }
  // The walk must end exactly at the end of the file, with no trailing bytes.
  EXPECT_EQ(at, b.size());
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::uint32_t>>{
                      {"icp4", 16}, {"icp5", 32}, {"ic07", 128}, {"ic08", 256}}));
}

// ICO header fields are little-endian 16-bit values: reserved, type, then the image count at
// offset 4. Directory entries of 16 bytes start at offset 6, with width in the first byte and
// height in the second.
TEST(BundleIcons, IcoDirectoryListsItsSizes) {
  std::vector<std::uint8_t> b = read_file(icon_path("icon.ico"));
  ASSERT_GE(b.size(), 6u);
  EXPECT_EQ(b[0] | b[1] << 8, 0);  // reserved
  EXPECT_EQ(b[2] | b[3] << 8, 1);  // icon, not cursor
  std::size_t count = static_cast<std::size_t>(b[4] | b[5] << 8);
  ASSERT_GE(b.size(), 6 + 16 * count);
  std::vector<int> sizes;
  for (std::size_t i = 0; i < count; ++i) {
    int w = b[6 + 16 * i] == 0 ? 256 : b[6 + 16 * i];  // 0 stands for 256
    int h = b[7 + 16 * i] == 0 ? 256 : b[7 + 16 * i];
    EXPECT_EQ(w, h);
    sizes.push_back(w);
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 32, 128, 256}));
}

}  // namespace
