// Turning the system probe's raw values into the "system" section.
#include "collectors/system.h"

#include "platform/text.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace velto::collectors {

// The value is built digit by digit and rejected as soon as it passes the 32-bit maximum, so long
// digit strings never overflow; "+22631" parses to 22631 and passes, while "22000a", "+" or ""
// fail.
bool is_windows_11_build(const std::optional<std::string>& build) {
  if (!build) return false;
  std::string_view digits = *build;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  return value >= 22000;
}

// Codes not listed, such as the 0xFFFF the Linux probe gives for unknown machines, fall to the
// default and report x86_64.
std::string architecture_name(std::uint16_t processor_architecture) {
  switch (processor_architecture) {
    case 0:
      return "x86";
    case 1:
      return "mips";
    case 2:
      return "alpha";
    case 3:
      return "powerpc";
    case 5:
      return "arm";
    case 6:
      return "ia64";
    case 7:
      return "alpha64";
    case 9:
      return "x86_64";
    case 10:
      return "ia32";
    case 12:
      return "arm64";
    case 13:
      return "arm";
    case 14:
      return "ia32";
    default:
      return "x86_64";
  }
}

std::string decode_registry_text(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Bytes pair up low byte first, so 0x41 0x00 gives one unit of value 0x41; the condition stops
  // before a lone last byte.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  while (!units.empty() && units.back() == u'\0') units.pop_back();
  return platform::utf16_to_utf8_lossy(units);
}

std::optional<std::string> read_registry_text_with(
    const std::function<RegistryAnswer(char* buffer, std::uint32_t& size)>& query) {
  std::vector<char> buffer;
  std::uint32_t capacity = 2048;
  for (;;) {
    try {
      buffer.assign(capacity, 0);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    std::uint32_t size = capacity;
    const RegistryAnswer answer = query(buffer.data(), size);
    if (answer == RegistryAnswer::ok) {
      // The reported size is capped at the capacity, so a larger answer never makes the decode
      // read past the buffer.
      buffer.resize(std::min(size, capacity));
      return decode_registry_text(std::string_view(buffer.data(), buffer.size()));
    }
    if (answer != RegistryAnswer::more_data) return std::nullopt;
    // When more data is reported but the size is not larger, the capacity doubles instead so each
    // pass grows: 2,048 reported at 2,048 becomes 4,096. A doubling that would pass 32 bits ends
    // with nothing.
    if (size <= capacity) {
      if (capacity > std::numeric_limits<std::uint32_t>::max() / 2) return std::nullopt;
      size = capacity * 2;
    }
    capacity = size;
  }
}

SystemInfo system_info_from(const SystemProbe& probe) {
  // Decided once, so the product name rewrite and the major version agree.
  const bool windows_11 = is_windows_11_build(probe.build_number);

  SystemInfo info;
  info.hostname = probe.hostname.value_or("unknown");
  info.kernel = probe.build_number.value_or("unknown");
  info.architecture = architecture_name(probe.processor_architecture);
  // Whole seconds, truncated: 90,999 ms gives 90.
  info.uptime_secs = probe.tick_count_ms / 1000;

  if (probe.product_name) {
    info.os_name = *probe.product_name;
    if (windows_11) {
      static constexpr std::string_view from = "Windows 10 ", to = "Windows 11 ";
      // The search resumes after the inserted text, so each occurrence is replaced once: "Windows
      // 10 Pro" becomes "Windows 11 Pro".
      for (auto at = info.os_name.find(from); at != std::string::npos;
           at = info.os_name.find(from, at + to.size())) {
        info.os_name.replace(at, from.size(), to);
      }
    }
  } else {
    info.os_name = "Windows";
  }

  const std::uint32_t major = windows_11 ? 11 : probe.major_version;
  // With no build number and a major version of 0 this gives "0 ()".
  info.os_version = std::to_string(major) + " (" + probe.build_number.value_or("") + ")";
  info.os_id = "windows";
  return info;
}

SystemInfo collect_system() { return system_info_from(probe_system()); }

}  // namespace velto::collectors
