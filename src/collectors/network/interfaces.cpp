// Turning the raw adapter list into the report's interface records.
#include "collectors/network/interfaces.h"

#include <algorithm>
#include <map>
#include <new>

#include <fmt/format.h>

namespace velto::collectors::network {

// Used by fetch_adapter_buffer for every failure it reports; the code is printed as a signed
// decimal.
std::string execute_error(std::string_view name, long long code) {
  return fmt::format("Failed to execute `{}`. Received error code `{}`", name, code);
}

std::string utf16_error(std::string_view detail) {
  return fmt::format("Failed to parse bytes into UTF-16 characters. `{}`", detail);
}

std::optional<std::string> mac_text(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  std::string text;
  // Only the first 8 bytes are printed, each as two upper-case hex digits; a 6-byte address gives
  // six pairs joined by five colons.
  for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) {
    if (i) text += ':';
    text += fmt::format("{:02X}", bytes[i]);
  }
  return text;
}

std::vector<NetworkInterface> build_interfaces(const std::vector<RawAdapter>& adapters) {
  // std::map orders std::string keys byte by byte, which is the order the report wants.
  std::map<std::string, NetworkInterface> by_name;
  for (const auto& adapter : adapters) {
    // Only the first adapter of a name creates the entry and sets its flags, MAC and state; later
    // adapters with the same name only add addresses below.
    auto [it, created] = by_name.try_emplace(adapter.name);
    NetworkInterface& entry = it->second;
    if (created) {
      entry.name = adapter.name;
      entry.is_loopback = adapter.name.find("Loopback") != std::string::npos;
      entry.is_wifi = adapter.name.find("Wi-Fi") != std::string::npos ||
                      adapter.name.find("Wireless") != std::string::npos;
      auto mac = mac_text(adapter.physical_address);
      // An address whose text is six zero pairs leaves mac unset, as does an empty one.
      if (mac && *mac != "00:00:00:00:00:00") entry.mac = mac;
      entry.state = "UP";
    }
    for (const auto& unicast : adapter.unicast) {
      unsigned prefix =
          unicast.netmask ? prefix_length(*unicast.netmask) : (unicast.address.v6 ? 64u : 24u);
      auto text = fmt::format("{}/{}", format_ip_address(unicast.address), prefix);
      (unicast.address.v6 ? entry.ipv6_addresses : entry.ipv4_addresses).push_back(text);
    }
  }
  std::vector<NetworkInterface> out;
  out.reserve(by_name.size());
  // The map iterates in key order, so the result is sorted by name; entries are moved out because
  // by_name is not used afterwards.
  for (auto& [name, entry] : by_name) out.push_back(std::move(entry));
  return out;
}

BufferResult fetch_adapter_buffer(unsigned long initial_size, int max_calls,
                                  const AdapterCall& call) {
  BufferResult result;
  unsigned long size = initial_size;
  // Each pass allocates size zeroed bytes and calls once; the call may raise size, so an overflow
  // answer leads to a larger buffer on the next pass. With max_calls 3, a third overflow ends with
  // the code 111 text; max_calls 0 or below loops until success or another error.
  for (int calls = 1;; ++calls) {
    try {
      result.buffer.assign(size, 0);
    } catch (const std::bad_alloc&) {
      result.buffer.clear();
      result.error = execute_error("GetAdaptersAddresses", 1);
      return result;
    }
    unsigned long code = call(result.buffer, size);
    if (code == 0) return result;
    if (code != kErrorBufferOverflow) {
      result.buffer.clear();
      result.error = execute_error("GetAdapterAddresses", static_cast<long long>(code));
      return result;
    }
    if (max_calls > 0 && calls >= max_calls) {
      result.buffer.clear();
      result.error = execute_error("GetAdapterAddresses: alloc error", 111);
      return result;
    }
  }
}

}  // namespace velto::collectors::network
