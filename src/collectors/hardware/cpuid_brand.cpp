// The processor brand straight from CPUID, the same on every x86 operating system.
#include "collectors/hardware/probes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

#include <cstring>
#endif

namespace velto::collectors::probe {

std::optional<BrandBytes> cpu_brand_bytes() {
#if defined(__x86_64__) || defined(__i386__)
  const unsigned int highest = __get_cpuid_max(0x80000000u, nullptr);
  if (highest < 0x80000004u) return std::nullopt;
  BrandBytes bytes{};
  for (unsigned int leaf = 0; leaf < 3; ++leaf) {
    unsigned int regs[4];
    __cpuid(0x80000002u + leaf, regs[0], regs[1], regs[2], regs[3]);
    std::memcpy(bytes.data() + leaf * 16, regs, 16);
  }
  return bytes;
#else
  return std::nullopt;
#endif
}

}  // namespace velto::collectors::probe
