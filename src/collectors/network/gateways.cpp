// Default-gateway rules: trimmed PowerShell text; the kernel's tables on Linux.
#include "collectors/network/gateways.h"

#include "platform/text.h"

#include <sstream>
#include <vector>

#include "collectors/network/ip_address.h"
#include "platform/search/text.h"

namespace velto::collectors::network {

std::optional<std::string> gateway_v4_from_output(const std::optional<std::string>& output) {
  if (!output) return std::nullopt;
  auto text = platform::trim(*output);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

std::optional<std::string> gateway_v6_from_output(const std::optional<std::string>& output) {
  auto text = gateway_v4_from_output(output);
  if (text && *text == "::") return std::nullopt;
  return text;
}

namespace {

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Hex digits to bytes, in the order written; false when a digit is bad or the length is off.
bool hex_bytes(const std::string& text, std::size_t count, std::uint8_t* out) {
  if (text.size() != count * 2) return false;
  for (std::size_t i = 0; i < count; ++i) {
    int hi = platform::hex_digit_value(text[2 * i]),
        lo = platform::hex_digit_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return true;
}

}  // namespace

std::optional<std::string> gateway_v4_from_proc_route(std::string_view table) {
  // Iface Destination Gateway Flags ...: addresses are host-order hex of a little-endian
  // machine, so the bytes read backwards.
  for (const auto& line : platform::nonempty_lines(table)) {
    auto w = words(line);
    if (w.size() < 8 || w[0] == "Iface") continue;
    std::uint8_t dest[4], gw[4], mask[4];
    if (!hex_bytes(w[1], 4, dest) || !hex_bytes(w[2], 4, gw) || !hex_bytes(w[7], 4, mask)) continue;
    bool is_default =
        (dest[0] | dest[1] | dest[2] | dest[3] | mask[0] | mask[1] | mask[2] | mask[3]) == 0;
    if (!is_default) continue;
    return format_ip_address(IpAddress::v4_from(gw[3], gw[2], gw[1], gw[0]));
  }
  return std::nullopt;
}

std::optional<std::string> gateway_v6_from_proc_route(std::string_view table) {
  // dest dest_len src src_len next_hop metric refcnt use flags iface, in network order.
  for (const auto& line : platform::nonempty_lines(table)) {
    auto w = words(line);
    if (w.size() < 10) continue;
    IpAddress dest, hop;
    dest.v6 = hop.v6 = true;
    if (!hex_bytes(w[0], 16, dest.bytes.data()) || w[1] != "00" ||
        !hex_bytes(w[4], 16, hop.bytes.data()))
      continue;
    if (dest != IpAddress{true, {}}) continue;
    if (hop == IpAddress{true, {}}) continue;  // unreachable or on-link default
    return format_ip_address(hop);
  }
  return std::nullopt;
}

}  // namespace velto::collectors::network
