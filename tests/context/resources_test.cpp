// The Windows executable's resources as Windows reads them back: version information, the
// icon group 32512 and the manifest.
#include "context/icon.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace velto::context {
namespace {

// Looks the resource up in the running executable and copies its bytes out. A missing resource
// gives an empty vector, which the callers' size checks then turn into failures.
std::vector<std::uint8_t> resource(LPCWSTR name, LPCWSTR type) {
  HRSRC found = FindResourceW(nullptr, name, type);
  if (!found) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
  return {data, data + SizeofResource(nullptr, found)};
}

// The constructor reads the version block of the running executable's own file once; string and
// translations then only query that copy.
class VersionInfo {
 public:
  VersionInfo() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    // A size of zero means the file has no version information: data_ stays empty and empty()
    // reports it.
    DWORD size = GetFileVersionInfoSizeW(path, &handle);
    data_.resize(size);
    if (size) GetFileVersionInfoW(path, 0, size, data_.data());
  }
  std::wstring string(const wchar_t* key) {
    std::wstring query = std::wstring(L"\\StringFileInfo\\000004B0\\") + key;
    wchar_t* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
      return L"<none>";
    }
    // For strings, length counts wide characters including the terminating null, so one is
    // dropped; a zero length gives an empty string.
    return std::wstring(value, length ? length - 1 : 0);
  }
  std::vector<DWORD> translations() {
    DWORD* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&value), &length)) {
      return {};
    }
    // Here length is in bytes, so it is divided by the size of a DWORD to count the translation
    // entries.
    return std::vector<DWORD>(value, value + length / sizeof(DWORD));
  }
  bool empty() const { return data_.empty(); }

 private:
  std::vector<std::uint8_t> data_;
};

TEST(Resources, VersionInformationNamesTheProduct) {
  VersionInfo info;
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.string(L"FileDescription"), L"Velto Diagnostic");
  EXPECT_EQ(info.string(L"ProductName"), L"Velto Diagnostic");
  EXPECT_EQ(info.string(L"FileVersion"), L"0.0.15");
  EXPECT_EQ(info.string(L"ProductVersion"), L"0.0.15");
  EXPECT_EQ(info.string(L"CompanyName"), L"quorvane");
  // Language neutral, Unicode code page: low word language, high word code page.
  EXPECT_EQ(info.translations(), std::vector<DWORD>{0x04B00000});
}

#pragma pack(push, 2)
// Packing to two bytes makes these structs match the icon group layout: a 6-byte header, then
// 14-byte entries with no padding before id.
struct GroupHeader {
  WORD reserved, type, count;
};
struct GroupEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST(Resources, IconGroupHoldsThreeBitmapsAndA256PixelPng) {
  auto group = resource(MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
  ASSERT_GE(group.size(), sizeof(GroupHeader));
  GroupHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(header.count, 4);
  // Four entries fix the group at exactly 6 + 4 × 14 = 62 bytes, which leaves no room for trailing
  // data.
  ASSERT_EQ(group.size(), sizeof(GroupHeader) + 4 * sizeof(GroupEntry));
  const int sizes[] = {16, 32, 128, 256};
  for (int i = 0; i < 4; ++i) {
    GroupEntry entry;
    std::memcpy(&entry, group.data() + sizeof(GroupHeader) + i * sizeof(GroupEntry), sizeof entry);
    SCOPED_TRACE(sizes[i]);
    // A width or height byte of zero stands for 256, since 256 does not fit in a byte.
    EXPECT_EQ(entry.width == 0 ? 256 : entry.width, sizes[i]);
    EXPECT_EQ(entry.height == 0 ? 256 : entry.height, sizes[i]);
    EXPECT_EQ(entry.bit_count, 32);
    auto image = resource(MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3) /* RT_ICON */);
    // Each entry's byte count must equal the size of the icon image resource that its id names.
    ASSERT_EQ(image.size(), entry.bytes);
    if (sizes[i] == 256) {
      ASSERT_GE(image.size(), 8u);
      EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0);
      continue;
    }
    // The smaller images start with a BITMAPINFOHEADER rather than PNG data.
    BITMAPINFOHEADER bmp;
    ASSERT_GE(image.size(), sizeof bmp);
    std::memcpy(&bmp, image.data(), sizeof bmp);
    EXPECT_EQ(bmp.biWidth, sizes[i]);
    EXPECT_EQ(bmp.biHeight, 2 * sizes[i]);  // colour rows, then the mask
    EXPECT_EQ(bmp.biBitCount, 32);
    if (sizes[i] != 16) continue;
    // The 16 pixel image is the window icon: BGRA rows from the bottom.
    const std::uint8_t* pixels = image.data() + bmp.biSize;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Row y from the top is stored at bitmap row 15 − y. For example, y = 0, x = 3 starts at
        // byte (15·16 + 3)·4 = 972 after the header.
        const std::uint8_t* bgra = pixels + ((15 - y) * 16 + x) * 4;
        const std::uint8_t* rgba = &DEFAULT_WINDOW_ICON_RGBA[(y * 16 + x) * 4];
        // Under a fully transparent source pixel only alpha is compared, since the colour there is
        // not required to survive.
        if (rgba[3] == 0) {
          EXPECT_EQ(bgra[3], 0) << x << "," << y;
          continue;
        }
        // Red and blue trade places between the RGBA source and the BGRA bitmap, while green and
        // alpha keep theirs.
        EXPECT_EQ(bgra[0], rgba[2]) << x << "," << y;
        EXPECT_EQ(bgra[1], rgba[1]) << x << "," << y;
        EXPECT_EQ(bgra[2], rgba[0]) << x << "," << y;
        EXPECT_EQ(bgra[3], rgba[3]) << x << "," << y;
      }
    }
  }
}

TEST(Resources, ManifestAsksForCommonControlsSixAndNoExecutionLevel) {
  auto manifest = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
  // The checks are substring searches, so attribute order and whitespace in the manifest do not
  // matter.
  std::string text(manifest.begin(), manifest.end());
  EXPECT_NE(text.find("name=\"Microsoft.Windows.Common-Controls\""), std::string::npos);
  EXPECT_NE(text.find("version=\"6.0.0.0\""), std::string::npos);
  EXPECT_NE(text.find("processorArchitecture=\"*\""), std::string::npos);
  // Neither requestedExecutionLevel nor trustInfo appears, so the manifest asks for no execution
  // level.
  EXPECT_EQ(text.find("requestedExecutionLevel"), std::string::npos);
  EXPECT_EQ(text.find("trustInfo"), std::string::npos);
}

}  // namespace
}  // namespace velto::context
