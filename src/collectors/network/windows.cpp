// Windows probes of the network collector: IP Helper adapter listings, the Tcpip registry
// key, and Get-NetRoute through PowerShell.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include <cstring>

#include "collectors/network/gateways.h"
#include "collectors/network/probes.h"
#include "platform/process.h"

namespace velto::collectors::network {
namespace {

// Two-pass conversion: the first call only measures the UTF-8 size and the second fills the
// buffer. With WC_ERR_INVALID_CHARS, invalid UTF-16 such as a lone surrogate makes the measuring
// call fail, which gives nothing.
std::optional<std::string> utf8_from_wide(const wchar_t* text, int length) {
  // A zero length would make WideCharToMultiByte fail, so empty input is handled before the call.
  if (length == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, nullptr, 0, nullptr,
                              nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

// A null pointer and any family other than IPv4 or IPv6 give nothing, and callers skip such
// entries.
std::optional<IpAddress> from_sockaddr(const SOCKADDR* sa) {
  if (sa == nullptr) return std::nullopt;
  IpAddress ip;
  if (sa->sa_family == AF_INET) {
    std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
    return ip;
  }
  if (sa->sa_family == AF_INET6) {
    ip.v6 = true;
    std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, 16);
    return ip;
  }
  return std::nullopt;
}

// Buffer sizing and the limit on calls are left to fetch_adapter_buffer. The lambda runs a single
// GetAdaptersAddresses call: it passes the current size in and hands back the size the call
// reports, which for a buffer that is too small is the size needed.
BufferResult adapter_buffer(ULONG flags, unsigned long initial, int max_calls) {
  return fetch_adapter_buffer(
      initial, max_calls, [flags](std::vector<std::uint8_t>& buffer, unsigned long& size) {
        ULONG in_out = static_cast<ULONG>(size);
        ULONG code =
            GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                 reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &in_out);
        size = in_out;
        return static_cast<unsigned long>(code);
      });
}

// The first query reads only the value's type and byte size; only string types go on to the second
// read.
std::optional<std::string> registry_text(HKEY key, const wchar_t* name) {
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
    return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  // The buffer holds one wide character more than the reported size, leaving room for a terminator
  // the stored value may lack.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  DWORD got = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &got) !=
      ERROR_SUCCESS)
    return std::nullopt;
  // got is the byte count actually written. Trailing nulls are then stripped so they do not end up
  // in the UTF-8 text.
  value.resize(got / sizeof(wchar_t));
  while (!value.empty() && value.back() == L'\0') value.pop_back();
  return utf8_from_wide(value.data(), static_cast<int>(value.size()));
}

}  // namespace

AdapterListing probe_adapters() {
  AdapterListing listing;
  // The whole listing goes into one buffer, starting at 15000 bytes with at most 10 calls.
  BufferResult fetched = adapter_buffer(GAA_FLAG_INCLUDE_PREFIX, 15000, 10);
  if (fetched.error) {
    listing.error = fetched.error;
    return listing;
  }
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(fetched.buffer.data()); a != nullptr;
       a = a->Next) {
    RawAdapter adapter;
    // A missing friendly name is treated as an empty one.
    const wchar_t* name = a->FriendlyName ? a->FriendlyName : L"";
    auto utf8 = utf8_from_wide(name, static_cast<int>(wcslen(name)));
    // The listing is all or nothing: a bad name or a failed index lookup drops every adapter
    // gathered so far and returns only the error.
    if (!utf8) {
      listing.error = utf16_error("invalid utf-16: lone surrogate found");
      listing.adapters.clear();
      return listing;
    }
    adapter.name = *utf8;
    NET_IFINDEX index = 0;
    NETIO_STATUS status = ConvertInterfaceLuidToIndex(&a->Luid, &index);
    if (status != NO_ERROR) {
      listing.error = execute_error("ConvertInterfaceLuidToIndex", static_cast<long long>(status));
      listing.adapters.clear();
      return listing;
    }
    // Hardware addresses longer than 8 bytes are cut to 8.
    ULONG mac_length = a->PhysicalAddressLength > 8 ? 8 : a->PhysicalAddressLength;
    adapter.physical_address.assign(a->PhysicalAddress, a->PhysicalAddress + mac_length);
    for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      auto ip = from_sockaddr(u->Address.lpSockaddr);
      if (!ip) continue;
      RawUnicast unicast{*ip, std::nullopt};
      // IPv6 addresses get no netmask.
      if (!ip->v6) {
        ULONG mask = 0;
        if (ConvertLengthToIpv4Mask(u->OnLinkPrefixLength, &mask) == NO_ERROR) {
          IpAddress netmask;
          std::memcpy(netmask.bytes.data(), &mask, 4);
          unicast.netmask = netmask;
        }
      }
      adapter.unicast.push_back(unicast);
    }
    listing.adapters.push_back(std::move(adapter));
  }
  return listing;
}

DnsReading probe_dns_config() {
  BufferResult fetched =
      adapter_buffer(GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_INCLUDE_GATEWAYS, 16384, 0);
  if (fetched.error) return std::nullopt;
  DnsConfig config;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(fetched.buffer.data()); a != nullptr;
       a = a->Next) {
    DnsAdapter adapter;
    // Every adapter is listed with its up flag, even one without DNS servers.
    adapter.up = a->OperStatus == IfOperStatusUp;
    for (auto* d = a->FirstDnsServerAddress; d != nullptr; d = d->Next) {
      if (auto ip = from_sockaddr(d->Address.lpSockaddr)) adapter.servers.push_back(*ip);
    }
    config.adapters.push_back(std::move(adapter));
  }
  HKEY key = nullptr;
  // If the Tcpip key cannot be opened, the whole reading is dropped, including the adapters
  // already gathered.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters",
                    0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::nullopt;
  // A missing value or one that is not text leaves the search list or domain empty.
  config.search_list = registry_text(key, L"SearchList");
  config.domain = registry_text(key, L"Domain");
  RegCloseKey(key);
  return config;
}

// A failed PowerShell run reaches the parser as nothing.
std::optional<std::string> probe_default_gateway_v4() {
  return gateway_v4_from_output(
      platform::run_command("powershell", {"-NoProfile", "-Command", kGatewayV4Script}));
}

std::optional<std::string> probe_default_gateway_v6() {
  return gateway_v6_from_output(
      platform::run_command("powershell", {"-NoProfile", "-Command", kGatewayV6Script}));
}

}  // namespace velto::collectors::network
