// Our pictogram, drawn at compile time: a yellow ring with a cyan dot beside it on a
// transparent ground.
#include "context/icon.h"

namespace velto::context {
namespace {

constexpr std::array<std::uint8_t, 16 * 16 * 4> draw() {
  std::array<std::uint8_t, 16 * 16 * 4> px{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Distances in half-pixels from the pixel centre, squared.
      int rx = 2 * x + 1 - 12, ry = 2 * y + 1 - 12;  // ring centre (6, 6)
      int dx = 2 * x + 1 - 24, dy = 2 * y + 1 - 24;  // dot centre (12, 12)
      int ring = rx * rx + ry * ry;
      int dot = dx * dx + dy * dy;
      std::uint8_t* p = &px[static_cast<std::size_t>((y * 16 + x) * 4)];
      if (dot <= 16) {  // radius 2
        p[0] = 0x24, p[1] = 0xC8, p[2] = 0xDB, p[3] = 0xFF;
      } else if (ring >= 36 && ring <= 100) {  // radii 3 to 5
        p[0] = 0xFF, p[1] = 0xC1, p[2] = 0x31, p[3] = 0xFF;
      }
    }
  }
  return px;
}

}  // namespace

const std::array<std::uint8_t, 16 * 16 * 4> DEFAULT_WINDOW_ICON_RGBA = draw();
const Icon DEFAULT_WINDOW_ICON{16, 16, DEFAULT_WINDOW_ICON_RGBA.data()};

}  // namespace velto::context
