// Memory arithmetic: all in bytes, converted to mebibytes at the end.
#include "collectors/hardware/memory.h"

#include <limits>

namespace velto::collectors {
namespace {

std::uint64_t minus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product;
  if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
  return product;
}

}  // namespace

SwapBytes swap_from_performance(const PerformanceCounts& c) {
  return {times(c.page_size, minus(c.commit_limit, c.physical_total)),
          times(c.page_size, minus(c.commit_total, c.physical_total))};
}

MemoryInfo make_memory(const std::optional<PhysicalMemory>& physical,
                       const std::optional<SwapBytes>& swap) {
  const PhysicalMemory p = physical.value_or(PhysicalMemory{});
  const SwapBytes s = swap.value_or(SwapBytes{});
  MemoryInfo m;
  m.total_mb = p.total >> 20;
  // Available can exceed total for a moment while the figures are read; never wrap.
  m.used_mb = minus(p.total, p.available) >> 20;
  m.available_mb = p.available >> 20;
  m.swap_total_mb = s.total >> 20;
  m.swap_used_mb = s.used >> 20;
  return m;
}

}  // namespace velto::collectors
