// IP addresses as plain values: strict parsing of the text forms and the RFC 5952 text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velto::collectors::network {

struct IpAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // the first four for IPv4
  bool operator==(const IpAddress&) const = default;

  static IpAddress v4_from(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
};

// Dotted decimal (four parts, 0-255, no leading zeros) or any standard IPv6 form, with
// nothing around it: no port, no brackets, no zone index.
std::optional<IpAddress> parse_ip_address(std::string_view text);

// Dotted decimal, or RFC 5952 (lower case, longest zero run compressed, ::ffff:a.b.c.d for
// IPv4-mapped addresses).
std::string format_ip_address(const IpAddress& address);

// 127.0.0.0/8 or ::1.
bool is_loopback(const IpAddress& address);

// The number of one bits in a netmask.
unsigned prefix_length(const IpAddress& netmask);

}  // namespace velto::collectors::network
