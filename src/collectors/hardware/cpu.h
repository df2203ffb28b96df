// The processor record from raw probe values, and the core count from the Windows
// processor-relationship records.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "collectors/model.h"

namespace velto::collectors {

// The 48 bytes of CPUID leaves 0x80000002..0x80000004.
using BrandBytes = std::array<unsigned char, 48>;

// Up to the first NUL, untrimmed; "" when missing or not UTF-8.
std::string brand_text(const std::optional<BrandBytes>& bytes);

// threads 0 means no processor is known: model "Unknown" and no clock. Missing cores fall
// back to the thread count.
CpuInfo make_cpu(std::uint64_t threads, const std::optional<BrandBytes>& brand,
                 std::optional<std::uint64_t> mhz, std::optional<std::uint64_t> cores);

// Records of SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX: Relationship (u32) then Size (u32)
// at the start of each; counts RelationProcessorCore (0). A record that would run past
// the end, or claims size 0, ends the walk.
std::uint64_t count_core_records(std::span<const unsigned char> records);

enum class BufferQuery { ok, insufficient_buffer, failed };

// Drives GetLogicalProcessorInformationEx: first with no buffer, then with the size it
// reports, growing (by at least a byte) while the buffer is too small. query(buffer, size)
// gets the buffer size in and leaves the reported size. Nothing on any other error or when
// the size would pass 32 bits.
std::optional<std::uint64_t> count_cores_with(
    const std::function<BufferQuery(unsigned char* buffer, std::uint32_t& size)>& query);

}  // namespace velto::collectors
