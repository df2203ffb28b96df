// The system collector: raw probe values in, the report's "system" section out.
#pragma once

#include "collectors/model.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velto::collectors {

// What the probes of one platform hand over. Each registry value is absent when it cannot
// be read; the major version reads as 0 then.
struct SystemProbe {
  std::optional<std::string> hostname;
  std::optional<std::string> build_number;  // "CurrentBuildNumber"
  std::optional<std::string> product_name;  // "ProductName"
  std::uint32_t major_version = 0;          // "CurrentMajorVersionNumber"
  std::uint16_t processor_architecture = 0;
  std::uint64_t tick_count_ms = 0;
};

SystemProbe probe_system();  // windows.cpp or linux.cpp

SystemInfo system_info_from(const SystemProbe& probe);

// True when the build is an unsigned 32-bit decimal (one leading "+" allowed) >= 22000.
bool is_windows_11_build(const std::optional<std::string>& build);

std::string architecture_name(std::uint16_t processor_architecture);

// A registry text value's bytes: whole UTF-16 units (an odd last byte dropped), invalid
// units replaced, trailing NULs removed.
std::string decode_registry_text(std::string_view bytes);

enum class RegistryAnswer { ok, more_data, failed };

// Reads a registry text value with query(buffer, size), size holding the buffer's size in and
// the value's size out: first into 2,048 bytes, then while the answer is "more data" into the
// size reported, or twice the buffer when that is not larger, so that the loop always moves
// on. Nothing on any other failure or past 32 bits. The bytes are decoded as above.
std::optional<std::string> read_registry_text_with(
    const std::function<RegistryAnswer(char* buffer, std::uint32_t& size)>& query);

SystemInfo collect_system();

}  // namespace velto::collectors
