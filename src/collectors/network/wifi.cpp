// netsh's "key : value" lines turned into WifiInfo; which occurrence counts differs by key.
#include "collectors/network/wifi.h"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "platform/search/text.h"

namespace velto::collectors::network {

// Linear scan. The pointer points into the caller's vector and is valid only while that vector is
// unchanged.
const NetworkInterface* first_wifi_interface(const std::vector<NetworkInterface>& interfaces) {
  for (const auto& entry : interfaces) {
    if (entry.is_wifi) return &entry;
  }
  return nullptr;
}

std::optional<std::int32_t> signal_dbm_from(std::string_view value) {
  // At least one character must come before the '%', so "%" alone fails.
  if (value.size() < 2 || value.back() != '%') return std::nullopt;
  std::string_view number = value.substr(0, value.size() - 1);
  bool negative = false;
  if (number.front() == '+' || number.front() == '-') {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  // A bare sign, as in "-%", leaves no digits and fails here.
  if (number.empty()) return std::nullopt;
  std::int64_t magnitude = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
    // Stops early once the magnitude passes 2^31, so long digit runs cannot overflow; 2^31 itself
    // is let through for the negative case.
    if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
      return std::nullopt;
  }
  // Worked example: "80%" gives 80 / 2 - 100 = -60, and "-3%" gives -3 / 2 = -1, then -101.
  std::int64_t p = negative ? -magnitude : magnitude;
  // +2147483648 does not fit an int32 and is rejected here, while -2147483648 passes.
  if (p > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  // C++ division truncates toward zero, as the rule wants.
  return static_cast<std::int32_t>(p / 2 - 100);
}

WifiInfo parse_wifi_output(const std::string& interface_name, std::string_view output) {
  WifiInfo info;
  info.interface_name = interface_name;
  for (const auto& line : platform::nonempty_lines(output)) {
    // The split is at the first colon only, so a BSSID's colon-separated value stays whole.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key(platform::trim(std::string_view(line).substr(0, colon)));
    std::string value(platform::trim(std::string_view(line).substr(colon + 1)));
    if (key == "SSID") {
      // The first SSID line wins and later ones are ignored. BSSID, Channel and Authentication
      // keep the last line seen, and Signal keeps the last one that parses.
      if (!info.ssid) info.ssid = value;
    } else if (key == "BSSID") {
      info.bssid = value;
    } else if (key == "Signal") {
      if (auto dbm = signal_dbm_from(value)) info.signal_dbm = dbm;
    } else if (key == "Channel") {
      info.frequency = value;
    } else if (key == "Authentication") {
      info.security = value;
    } else if (key == "Receive rate (Mbps)" || key == "Transmit rate (Mbps)") {
      // Whichever of the two rate lines comes first sets the bitrate, e.g. "Receive rate (Mbps) :
      // 866" gives "866 MBit/s".
      if (!info.bitrate) info.bitrate = fmt::format("{} MBit/s", value);
    }
  }
  return info;
}

}  // namespace velto::collectors::network
