// Memory and swap figures from the raw byte and page counts.
#pragma once

#include <cstdint>
#include <optional>

#include "collectors/model.h"

namespace velto::collectors {

struct PhysicalMemory {
  std::uint64_t total = 0;
  std::uint64_t available = 0;
};

struct SwapBytes {
  std::uint64_t total = 0;
  std::uint64_t used = 0;
};

// PERFORMANCE_INFORMATION's counts, in pages.
struct PerformanceCounts {
  std::uint64_t page_size = 0;
  std::uint64_t commit_limit = 0;
  std::uint64_t commit_total = 0;
  std::uint64_t physical_total = 0;
};

// Swap is what the commit limit and charge hold beyond physical memory; differences stop
// at 0 and products at 2^64 - 1.
SwapBytes swap_from_performance(const PerformanceCounts& counts);

// Missing figures count as 0.
MemoryInfo make_memory(const std::optional<PhysicalMemory>& physical,
                       const std::optional<SwapBytes>& swap);

}  // namespace velto::collectors
