// Text forms of IP addresses, written here so both targets print exactly the same thing.
#include "collectors/network/ip_address.h"

#include "platform/text.h"

#include <bit>
#include <vector>

#include <fmt/format.h>

namespace velto::collectors::network {
namespace {

std::optional<std::array<std::uint8_t, 4>> parse_v4(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  std::size_t part = 0;
  std::size_t i = 0;
  while (part < 4) {
    std::size_t start = i;
    unsigned value = 0;
    // The three-digit cap stops "1234" after "123", and the missing dot then rejects it.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
      ++i;
    }
    std::size_t len = i - start;
    if (len == 0 || value > 255 || (len > 1 && text[start] == '0')) return std::nullopt;
    out[part++] = static_cast<std::uint8_t>(value);
    if (part < 4) {
      if (i >= text.size() || text[i] != '.') return std::nullopt;
      ++i;
    }
  }
  if (i != text.size()) return std::nullopt;
  return out;
}

// Parses groups separated by ":" (no "::" inside); an IPv4 tail is allowed when v4_tail.
bool parse_groups(std::string_view text, bool v4_tail, std::vector<std::uint16_t>& groups) {
  // Empty text adds no groups and succeeds, so "::1" and "fe80::" parse with an empty head or
  // tail.
  if (text.empty()) return true;
  std::size_t i = 0;
  while (true) {
    std::size_t end = text.find(':', i);
    std::string_view piece = text.substr(i, end == std::string_view::npos ? end : end - i);
    if (end == std::string_view::npos && v4_tail && piece.find('.') != std::string_view::npos) {
      auto v4 = parse_v4(piece);
      if (!v4) return false;
      groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      return true;
    }
    // An empty piece (a leading, trailing or doubled colon) or one over four hex digits fails.
    if (piece.empty() || piece.size() > 4) return false;
    unsigned value = 0;
    for (char c : piece) {
      int h = platform::hex_digit_value(c);
      if (h < 0) return false;
      value = value * 16 + static_cast<unsigned>(h);
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (end == std::string_view::npos) return true;
    i = end + 1;
  }
}

std::optional<std::array<std::uint8_t, 16>> parse_v6(std::string_view text) {
  std::vector<std::uint16_t> head, tail;
  std::size_t gap = text.find("::");
  bool compressed = gap != std::string_view::npos;
  if (compressed) {
    // A second "::", including the overlap in ":::", rejects the text.
    if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
    if (!parse_groups(text.substr(0, gap), false, head)) return std::nullopt;
    if (!parse_groups(text.substr(gap + 2), true, tail)) return std::nullopt;
    // At most 7 explicit groups, because "::" must stand for at least one zero group.
    if (head.size() + tail.size() > 7) return std::nullopt;
  } else {
    if (!parse_groups(text, true, head) || head.size() != 8) return std::nullopt;
  }
  std::array<std::uint16_t, 8> groups{};
  for (std::size_t k = 0; k < head.size(); ++k) groups[k] = head[k];
  // The tail is right-aligned and the gap between stays zero: "fe80::1" puts fe80 in group 0 and 1
  // in group 7.
  for (std::size_t k = 0; k < tail.size(); ++k) groups[8 - tail.size() + k] = tail[k];
  std::array<std::uint8_t, 16> out{};
  for (std::size_t k = 0; k < 8; ++k) {
    out[2 * k] = static_cast<std::uint8_t>(groups[k] >> 8);
    out[2 * k + 1] = static_cast<std::uint8_t>(groups[k] & 0xFF);
  }
  return out;
}

}  // namespace

IpAddress IpAddress::v4_from(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  IpAddress ip;
  ip.bytes[0] = a;
  ip.bytes[1] = b;
  ip.bytes[2] = c;
  ip.bytes[3] = d;
  return ip;
}

std::optional<IpAddress> parse_ip_address(std::string_view text) {
  // Any colon selects the IPv6 parser; text without one must be a dotted quad.
  if (text.find(':') == std::string_view::npos) {
    auto v4 = parse_v4(text);
    if (!v4) return std::nullopt;
    return IpAddress::v4_from((*v4)[0], (*v4)[1], (*v4)[2], (*v4)[3]);
  }
  auto v6 = parse_v6(text);
  if (!v6) return std::nullopt;
  IpAddress ip;
  ip.v6 = true;
  ip.bytes = *v6;
  return ip;
}

std::string format_ip_address(const IpAddress& address) {
  const auto& b = address.bytes;
  if (!address.v6) return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
  std::array<unsigned, 8> g{};
  for (std::size_t k = 0; k < 8; ++k) g[k] = static_cast<unsigned>(b[2 * k] << 8 | b[2 * k + 1]);
  // First five groups zero and the sixth ffff prints the IPv4-mapped form with a dotted tail.
  bool mapped = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xFFFF;
  if (mapped) return fmt::format("::ffff:{}.{}.{}.{}", b[12], b[13], b[14], b[15]);
  // The longest run of two or more zero groups, the first of equal runs.
  int best = -1, best_len = 0;
  // For 2001:db8:0:0:1:0:0:1 the runs at groups 2 and 5 both have length 2, and the strict > keeps
  // the first, giving "2001:db8::1:0:0:1".
  for (int k = 0; k < 8;) {
    if (g[k] != 0) {
      ++k;
      continue;
    }
    int start = k;
    while (k < 8 && g[k] == 0) ++k;
    if (k - start > best_len) {
      best = start;
      best_len = k - start;
    }
  }
  // A single zero group stays written as "0" rather than "::".
  if (best_len < 2) best = -1;
  std::string out;
  for (int k = 0; k < 8; ++k) {
    if (k == best) {
      out += "::";
      // Together with the loop's increment this moves k just past the run.
      k += best_len - 1;
      continue;
    }
    // No colon is added after "::", so the group after the gap follows it directly; groups print
    // in lower-case hex without leading zeros.
    if (!out.empty() && out.back() != ':') out += ':';
    out += fmt::format("{:x}", g[k]);
  }
  return out;
}

bool is_loopback(const IpAddress& address) {
  if (!address.v6) return address.bytes[0] == 127;
  IpAddress one;
  one.v6 = true;
  one.bytes[15] = 1;
  return address == one;
}

unsigned prefix_length(const IpAddress& netmask) {
  unsigned bits = 0;
  std::size_t n = netmask.v6 ? 16 : 4;
  for (std::size_t k = 0; k < n; ++k)
    bits += static_cast<unsigned>(std::popcount(netmask.bytes[k]));
  return bits;
}

}  // namespace velto::collectors::network
