// The hardware probes: raw values only, one implementation per platform (windows.cpp,
// linux.cpp). Every probe fails quietly, with nothing or an empty list.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "collectors/hardware/cpu.h"
#include "collectors/hardware/disks.h"
#include "collectors/hardware/memory.h"
#include "collectors/hardware/usb.h"

namespace velto::collectors::probe {

std::uint64_t logical_processors();
std::optional<std::uint64_t> first_processor_mhz(std::uint64_t threads);
std::optional<std::uint64_t> physical_cores();
// CPUID on x86 (cpuid_brand.cpp, the same on both platforms).
std::optional<BrandBytes> cpu_brand_bytes();

std::optional<PhysicalMemory> physical_memory();
std::optional<SwapBytes> swap();

std::vector<RawVolume> volumes();

// Nothing when the enumeration itself fails.
std::optional<std::vector<RawUsbDevice>> usb_devices();

}  // namespace velto::collectors::probe
