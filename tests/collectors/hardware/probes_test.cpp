// The platform probes answer for the machine the tests run on (Linux, or Wine's Windows).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collectors/hardware/mod.h"
#include "collectors/hardware/probes.h"
#include "support/fake_programs.h"

namespace velto::collectors {
namespace {

TEST(HardwareProbes, Processor) {
  const auto threads = probe::logical_processors();
  ASSERT_GT(threads, 0u);
  const auto cores = probe::physical_cores();
  // Wine and Linux both know the topology; cores never outnumber threads.
  ASSERT_TRUE(cores);
  EXPECT_GE(*cores, 1u);
  EXPECT_LE(*cores, threads);
#if defined(__x86_64__) || defined(__i386__)
  // Every x86-64 processor has the brand leaves.
  const auto brand = probe::cpu_brand_bytes();
  ASSERT_TRUE(brand);
  EXPECT_FALSE(brand_text(brand).empty());
#endif
}

TEST(HardwareProbes, MemoryAndDisks) {
  const auto physical = probe::physical_memory();
  ASSERT_TRUE(physical);
  EXPECT_GT(physical->total, 0u);
  EXPECT_LE(physical->available, physical->total);
  EXPECT_TRUE(probe::swap());

  // The test machine has at least one fixed file system with a size: "/" here, drive C
  // or Z under Wine.
  const auto disks = disks_from(probe::volumes());
  ASSERT_FALSE(disks.empty());
  bool sized = false;
  for (const auto& disk : disks) {
    EXPECT_FALSE(disk.mount_point.empty());
    EXPECT_FALSE(disk.fs_type.empty());
    EXPECT_GE(disk.total_gb, disk.available_gb);
    sized = sized || disk.total_gb > 0;
  }
  EXPECT_TRUE(sized);
}

TEST(HardwareProbes, UsbEnumerationNeverThrows) {
  // Neither this container nor Wine has USB devices to show; an absent bus gives nothing
  // or an empty list, and the section's list is then empty.
  const auto devices = probe::usb_devices();
  if (devices) {
    for (const auto& d : usb_devices_from(*devices)) EXPECT_EQ(d.bus.size(), 3u);
  }
}

TEST(HardwareProbes, WholeSectionFromTheProbes) {
  velto::testing::FakePrograms fake;
  fake.answer("powershell", "Get-PnpDevice", "[]");
  const auto info = read_hardware();
  EXPECT_EQ(info.cpu.threads, probe::logical_processors());
  EXPECT_NE(info.cpu.model, "Unknown");
  EXPECT_GT(info.memory.total_mb, 0u);
  EXPECT_EQ(info.memory.used_mb + info.memory.available_mb <= info.memory.total_mb + 1, true);
  EXPECT_FALSE(info.disks.empty());
}

}  // namespace
}  // namespace velto::collectors
