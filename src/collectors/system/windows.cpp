// System probes on Windows: the CurrentVersion registry values, the DNS host name, the
// processor architecture and the tick count.
#include "collectors/system.h"

#include "platform/text.h"

#include <windows.h>

#include <vector>

namespace velto::collectors {
namespace {

constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Opens the key for each read, as the values may be read at different times.
std::optional<std::string> read_text_value(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersion, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // When the buffer is short the registry reports the needed byte count, which
  // read_registry_text_with uses to size the next attempt; the key stays open across all attempts
  // and is closed once afterwards.
  const auto text = read_registry_text_with([&](char* buffer, std::uint32_t& size) {
    DWORD bytes = size;
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &bytes);
    size = bytes;
    return status == ERROR_SUCCESS     ? RegistryAnswer::ok
           : status == ERROR_MORE_DATA ? RegistryAnswer::more_data
                                       : RegistryAnswer::failed;
  });
  RegCloseKey(key);
  return text;
}

// Reads a DWORD into four bytes; any failure to open or query, including a value too large for
// those bytes, gives 0.
std::uint32_t read_number_value(const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersion, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return 0;
  }
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS status =
      RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? value : 0;
}

std::optional<std::string> dns_host_name() {
  DWORD size = 0;
  // Called with no buffer, this call fails but stores the needed length, terminator included, in
  // size.
  GetComputerNameExW(ComputerNamePhysicalDnsHostname, nullptr, &size);  // learns the size
  std::vector<wchar_t> units(size, L'\0');
  if (!GetComputerNameExW(ComputerNamePhysicalDnsHostname, units.data(), &size)) {
    return std::nullopt;
  }
  std::u16string text(units.begin(), units.end());
  // Cutting at the first NUL drops the terminator and any unused units before the strict
  // conversion.
  if (const auto nul = text.find(u'\0'); nul != std::u16string::npos) text.resize(nul);
  return platform::utf16_to_utf8_strict(text);
}

}  // namespace

SystemProbe probe_system() {
  SystemProbe probe;
  probe.hostname = dns_host_name();
  probe.build_number = read_text_value(L"CurrentBuildNumber");
  probe.product_name = read_text_value(L"ProductName");
  probe.major_version = read_number_value(L"CurrentMajorVersionNumber");
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  probe.processor_architecture = system.wProcessorArchitecture;
  // Milliseconds since boot; system_info_from turns them into seconds.
  probe.tick_count_ms = GetTickCount64();
  return probe;
}

}  // namespace velto::collectors
