// The default window icon: 16 x 16 RGBA, 8 bits per channel, rows top to bottom.
#pragma once

#include <array>
#include <cstdint>

namespace velto::context {

struct Icon {
  std::uint32_t width;
  std::uint32_t height;
  const std::uint8_t* rgba;  // width * height * 4 bytes
};

extern const std::array<std::uint8_t, 16 * 16 * 4> DEFAULT_WINDOW_ICON_RGBA;
extern const Icon DEFAULT_WINDOW_ICON;

}  // namespace velto::context
