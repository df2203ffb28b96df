// The interface listing's rules: raw adapters as the probes read them, grouped by name into
// the report's records, and the failure texts of the listing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "collectors/model.h"
#include "collectors/network/ip_address.h"

namespace velto::collectors::network {

struct RawUnicast {
  IpAddress address;
  std::optional<IpAddress> netmask;  // none: the default prefix (24 for IPv4, 64 for IPv6)
};

struct RawAdapter {
  std::string name;                            // friendly name, UTF-8
  std::vector<std::uint8_t> physical_address;  // empty when there is none
  std::vector<RawUnicast> unicast;             // IPv4 and IPv6, in list order
};

// Either the adapters or the failure text.
struct AdapterListing {
  std::vector<RawAdapter> adapters;
  std::optional<std::string> error;
};

// "Failed to execute `{name}`. Received error code `{code}`"
std::string execute_error(std::string_view name, long long code);
// "Failed to parse bytes into UTF-16 characters. `{detail}`"
std::string utf16_error(std::string_view detail);

// Upper-case hex byte pairs joined by ":" (at most 8 bytes); nothing for an empty address.
std::optional<std::string> mac_text(const std::vector<std::uint8_t>& bytes);

// Groups by name (first adapter's MAC and flags, every adapter's addresses) and sorts the
// entries by name byte by byte.
std::vector<NetworkInterface> build_interfaces(const std::vector<RawAdapter>& adapters);

// The buffer dance of GetAdaptersAddresses: start with initial bytes, grow to the size the
// call asks for while it answers buffer overflow (111), at most max_calls calls. call gets the
// buffer and the size in/out and returns the Win32 result. max_calls 0 means no limit.
struct BufferResult {
  std::vector<std::uint8_t> buffer;
  std::optional<std::string> error;
};
using AdapterCall =
    std::function<unsigned long(std::vector<std::uint8_t>& buffer, unsigned long& size)>;
BufferResult fetch_adapter_buffer(unsigned long initial_size, int max_calls,
                                  const AdapterCall& call);

inline constexpr unsigned long kErrorBufferOverflow = 111;

}  // namespace velto::collectors::network
