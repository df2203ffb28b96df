// The processor, memory, disk and USB decisions, driven with plain values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "collectors/hardware/cpu.h"
#include "collectors/hardware/disks.h"
#include "collectors/hardware/memory.h"
#include "collectors/hardware/usb.h"
#include "collectors/hardware/usb_id_table.h"

namespace velto::collectors {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

BrandBytes brand_of(std::string_view text) {
  BrandBytes bytes{};
  // At most bytes.size() bytes are copied and the rest stays zero, so short text ends with a NUL
  // and long text is cut off.
  std::memcpy(bytes.data(), text.data(), std::min(text.size(), bytes.size()));
  return bytes;
}

TEST(Cpu, BrandIsKeptExactlyUpToTheFirstNul) {
  EXPECT_EQ(brand_text(brand_of("  Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  ")),
            "  Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz  ");
  EXPECT_EQ(brand_text(brand_of(std::string(48, 'x'))), std::string(48, 'x'));  // no NUL at all
  // The whole brand is rejected, not trimmed, when it is not valid UTF-8.
  EXPECT_EQ(brand_text(brand_of("AMD \xFF")), "");                              // not UTF-8
  EXPECT_EQ(brand_text(std::nullopt), "");
}

TEST(Cpu, MakeCpu) {
  // No brand leaves: the model is empty, not "Unknown".
  EXPECT_EQ(make_cpu(8, std::nullopt, 3200, 4), (CpuInfo{"", 4, 8, 3200}));
  // With no core count, cores take the thread count, 8, and a missing frequency becomes 0.
  EXPECT_EQ(make_cpu(8, brand_of("AMD EPYC"), std::nullopt, std::nullopt),
            (CpuInfo{"AMD EPYC", 8, 8, 0}));
  // Zero threads gives "Unknown" with all counts 0, even though a brand and a frequency were
  // given.
  EXPECT_EQ(make_cpu(0, brand_of("AMD EPYC"), 2000, std::nullopt), (CpuInfo{"Unknown", 0, 0, 0}));
}

// Builds processor-relationship records: {relationship, size} headers padded to size.
std::vector<unsigned char> records(
    std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> list) {
  // Each record is a 4-byte relationship and then a 4-byte size, zero-filled up to that size.
  std::vector<unsigned char> out;
  for (const auto& [relationship, size] : list) {
    const std::size_t at = out.size();
    out.resize(at + size, 0);
    std::memcpy(out.data() + at, &relationship, 4);
    std::memcpy(out.data() + at + 4, &size, 4);
  }
  return out;
}

TEST(Cpu, CountsProcessorCoreRecordsBySize) {
  // 0 = core, 2 = cache, 1 = NUMA node, 3 = package, 4 = group.
  const auto buf = records({{0, 48}, {2, 48}, {0, 48}, {1, 80}, {3, 48}, {0, 48}, {4, 76}});
  // Three of the seven records have relationship 0. The walk steps by each record's own size, so
  // the 80- and 76-byte records are skipped whole.
  EXPECT_EQ(count_core_records(buf), 3u);
  // A record claiming more than what is left, or size 0, ends the walk.
  auto cut = records({{0, 48}, {0, 48}});
  // After cutting to 60 bytes, the second record claims 48 bytes with only 12 left, so just the
  // first is counted.
  cut.resize(60);
  EXPECT_EQ(count_core_records(cut), 1u);
  auto zero = records({{0, 48}});
  const std::uint32_t no_size = 0;
  std::memcpy(zero.data() + 4, &no_size, 4);
  // A size of 0 on the first record stops the walk at once, which avoids an endless loop.
  EXPECT_EQ(count_core_records(zero), 0u);
}

TEST(Cpu, CoreQueryGrowsTheBufferUntilItFits) {
  // Three 48-byte records make 144 bytes.
  const auto data = records({{0, 48}, {0, 48}, {2, 48}});
  std::vector<std::uint32_t> offered;
  std::uint32_t reported = 100;  // too small at first: the records grow between calls
  // The first call passes a null buffer and gets 100. The buffer of 100 is then told 144 is
  // needed, and the third call with 144 succeeds. That gives 0, 100 and 144, with 2 cores.
  const auto cores = count_cores_with([&](unsigned char* buffer, std::uint32_t& size) {
    offered.push_back(buffer ? size : 0);
    if (buffer == nullptr || size < data.size()) {
      size = reported;
      reported = static_cast<std::uint32_t>(data.size());
      return BufferQuery::insufficient_buffer;
    }
    std::memcpy(buffer, data.data(), data.size());
    size = static_cast<std::uint32_t>(data.size());
    return BufferQuery::ok;
  });
  EXPECT_EQ(cores, 2u);
  EXPECT_THAT(offered, ElementsAre(0u, 100u, 144u));
}

TEST(Cpu, CoreQueryGrowsByAtLeastOneByte) {
  std::vector<std::uint32_t> offered;
  // The callback keeps reporting the size it was offered. The query adds one byte each round (50,
  // 51, 52) and stops with nullopt when the fourth call fails.
  const auto cores = count_cores_with([&](unsigned char* buffer, std::uint32_t& size) {
    offered.push_back(buffer ? size : 0);
    if (offered.size() < 4) {
      size = buffer ? size : 50;  // reports the size it was already given
      return BufferQuery::insufficient_buffer;
    }
    return BufferQuery::failed;
  });
  EXPECT_EQ(cores, std::nullopt);
  EXPECT_THAT(offered, ElementsAre(0u, 50u, 51u, 52u));
}

TEST(Cpu, CoreQueryGivesUpOnOtherErrors) {
  EXPECT_EQ(count_cores_with([](unsigned char*, std::uint32_t&) { return BufferQuery::failed; }),
            std::nullopt);
  // When the core query fails, make_cpu's cores fall back to the thread count, here 6.
  EXPECT_EQ(make_cpu(6, std::nullopt, std::nullopt, std::nullopt).cores, 6u);
}

TEST(Memory, ConvertsBytesAfterSubtracting) {
  // 16 GiB total, 5.5 GiB + 1 byte available: used rounds down after the subtraction.
  const std::uint64_t gib = 1ull << 30;
  // Total 16 GiB is 16384 MB. Available 5.5 GiB plus 1 byte rounds down to 5632 MB. Used is 10.5
  // GiB minus 1 byte, which rounds down to 10751 MB. Swap is 2048 MB with 256 MB used.
  EXPECT_EQ(
      make_memory(PhysicalMemory{16 * gib, 5 * gib + gib / 2 + 1}, SwapBytes{2 * gib, gib / 4}),
      (MemoryInfo{16384, 10751, 5632, 2048, 256}));
  EXPECT_EQ(make_memory(std::nullopt, std::nullopt), MemoryInfo{});
  // If available exceeds total, used is 0 rather than a wrapped difference.
  EXPECT_EQ(make_memory(PhysicalMemory{gib, 2 * gib}, std::nullopt).used_mb, 0u);
}

TEST(Memory, SwapFromCommitCounts) {
  // The fields are page size, commit limit, committed and physical pages. Total is (1,500,000 -
  // 1,000,000) pages of 4096 bytes, and used is (1,200,000 - 1,000,000) pages.
  EXPECT_EQ(swap_from_performance({4096, 1'500'000, 1'200'000, 1'000'000}).total,
            4096ull * 500'000);
  EXPECT_EQ(swap_from_performance({4096, 1'500'000, 1'200'000, 1'000'000}).used, 4096ull * 200'000);
  // Commit below physical memory is 0, not a wrapped difference.
  const auto below = swap_from_performance({4096, 900'000, 800'000, 1'000'000});
  EXPECT_EQ(below.total, 0u);
  EXPECT_EQ(below.used, 0u);
  // The product stops at 2^64 - 1.
  EXPECT_EQ(swap_from_performance({1ull << 40, 1ull << 40, 0, 0}).total, ~0ull);
}

TEST(Disks, RoundsToHundredthsOfGib) {
  // DiskSpace holds total and available, and used is derived as their difference.
  const auto one = make_disk({"Data", "NTFS"}, "D:\\", {1'073'741'824, 536'870'912});
  EXPECT_EQ(one.total_gb, 1.0);
  EXPECT_EQ(one.used_gb, 0.5);
  EXPECT_EQ(one.available_gb, 0.5);
  // 500,107,862,016 bytes is 465.76 GiB, and 123,456,789,012 bytes available is 114.98 GiB. Used
  // is their difference in bytes, which gives 350.78.
  const auto big = make_disk({"", "NTFS"}, "C:\\", {500'107'862'016, 123'456'789'012});
  EXPECT_EQ(big.total_gb, 465.76);
  EXPECT_EQ(big.used_gb, 350.78);
  EXPECT_EQ(big.available_gb, 114.98);
  // Halves go away from zero: 0.125 GiB and 0.375 GiB are exact halves of a hundredth.
  EXPECT_EQ(bytes_to_gb(134'217'728), 0.13);
  EXPECT_EQ(bytes_to_gb(3 * 134'217'728ull), 0.38);
  // 2^30/200 + 1 bytes is just over half a hundredth of a GiB, so it rounds up to 0.01.
  EXPECT_EQ(bytes_to_gb((1ull << 30) / 200 + 1), 0.01);
  EXPECT_EQ(bytes_to_gb(0), 0.0);
}

TEST(Disks, OneDiskPerMountPathOfCountedVolumes) {
  const VolumeLabel data{"Data", "NTFS"};
  // The first volume has two mount paths and two space entries, so it gives two disks. Volumes
  // with no mount path, an optical drive and a volume without volume info are dropped. Missing
  // space gives zeros, and a zero-size volume is kept.
  const std::vector<RawVolume> volumes = {
      {{"D:\\", "C:\\mnt\\data\\"},
       DriveKind::fixed,
       data,
       {DiskSpace{1ull << 30, 1ull << 29}, DiskSpace{1ull << 30, 1ull << 29}}},
      {{}, DriveKind::fixed, VolumeLabel{"Recovery", "NTFS"}, {}},              // no mount path
      {{"E:\\"}, DriveKind::other, VolumeLabel{"DVD", "CDFS"}, {DiskSpace{}}},  // optical
      {{"F:\\"}, DriveKind::removable, std::nullopt, {DiskSpace{}}},            // no volume info
      {{"G:\\"}, DriveKind::removable, VolumeLabel{"USB", "FAT32"}, {std::nullopt}},
      {{"H:\\"}, DriveKind::fixed, VolumeLabel{"Empty", "RAW"}, {DiskSpace{0, 0}}},
  };
  const auto disks = disks_from(volumes);
  EXPECT_THAT(disks, ElementsAre(Disk{"Data", "D:\\", "NTFS", 1, 0.5, 0.5},
                                 Disk{"Data", "C:\\mnt\\data\\", "NTFS", 1, 0.5, 0.5},
                                 Disk{"USB", "G:\\", "FAT32", 0, 0, 0},
                                 Disk{"Empty", "H:\\", "RAW", 0, 0, 0}));
}

TEST(Disks, SplitsNulSeparatedPaths) {
  // The length 13 covers the final double NUL, and empty items are not returned.
  EXPECT_THAT(split_multi_sz(std::u16string_view(u"C:\\\0D:\\mnt\\\0\0", 13)),
              ElementsAre(u"C:\\", u"D:\\mnt\\"));
  EXPECT_THAT(split_multi_sz(std::u16string_view(u"\0\0", 2)), IsEmpty());
  EXPECT_THAT(split_multi_sz(u""), IsEmpty());
}

TEST(Disks, PathQueryRetriesWithTheReportedLengthTenTimesAtMost) {
  std::vector<std::uint32_t> lengths;
  const auto paths =
      volume_path_names_with([&](char16_t* buffer, std::uint32_t length, std::uint32_t& needed) {
        // The first attempt offers 260 characters. A more_data reply retries with the length
        // reported in needed.
        lengths.push_back(length);
        if (length < 300) {
          needed = 300;
          return PathQuery::more_data;
        }
        const std::u16string_view answer(u"X:\\\0\0", 5);
        std::copy(answer.begin(), answer.end(), buffer);
        return PathQuery::ok;
      });
  EXPECT_THAT(paths, ElementsAre(u"X:\\"));
  EXPECT_THAT(lengths, ElementsAre(260u, 300u));

  int attempts = 0;
  EXPECT_THAT(volume_path_names_with([&](char16_t*, std::uint32_t length, std::uint32_t& needed) {
                ++attempts;
                // needed always grows, so only the ten-attempt cap ends the loop, and the result
                // is empty.
                needed = length + 10;
                return PathQuery::more_data;
              }),
              IsEmpty());
  EXPECT_EQ(attempts, 10);
  EXPECT_THAT(volume_path_names_with(
                  [](char16_t*, std::uint32_t, std::uint32_t&) { return PathQuery::failed; }),
              IsEmpty());
}

RawUsbDevice usb(std::string bus, std::uint32_t address, std::vector<std::uint32_t> path,
                 std::optional<std::uint16_t> vid = std::nullopt,
                 std::optional<std::uint16_t> pid = std::nullopt,
                 std::optional<std::string> name = std::nullopt) {
  return RawUsbDevice{std::move(bus), address, std::move(path), vid, pid, std::move(name)};
}

TEST(Usb, MapsIdsAndNames) {
  // The bus index and address are printed as three-digit decimal, and the IDs as four-digit
  // lowercase hex.
  EXPECT_EQ(map_usb_device(usb("x", 5, {0, 3}, 0x046d, 0xc52b, "USB Receiver"), 1),
            (UsbDevice{"001", "005", "046d", "c52b", "USB Receiver"}));
  EXPECT_EQ(map_usb_device(usb("x", 12, {2}, 0x0001, 0x0002), 0),
            (UsbDevice{"000", "012", "0001", "0002", ""}));  // unknown pair, no description
  // Missing IDs give empty strings, not a skipped device.
  EXPECT_EQ(map_usb_device(usb("x", 3, {1}), 0), (UsbDevice{"000", "003", "", "", ""}));
  // A path of {} or {0} marks a root hub, which is left out.
  EXPECT_EQ(map_usb_device(usb("x", 1, {}), 0), std::nullopt);   // root hub
  EXPECT_EQ(map_usb_device(usb("x", 1, {0}), 0), std::nullopt);  // root hub
}

TEST(Usb, FallsBackToTheBuiltInIdList) {
  // 1d6b:0002 is the Linux Foundation's "2.0 root hub" in every copy of the list.
  ASSERT_TRUE(usb_product_name(0x1d6b, 0x0002));
  EXPECT_EQ(*usb_product_name(0x1d6b, 0x0002), "2.0 root hub");
  EXPECT_EQ(usb_product_name(0x0000, 0x0000), std::nullopt);
  EXPECT_EQ(map_usb_device(usb("x", 2, {1}, 0x1d6b, 0x0002), 0)->name, "2.0 root hub");
  // An empty name counts as no name and falls back to the built-in list; only a non-empty name of
  // the device's own wins.
  EXPECT_EQ(map_usb_device(usb("x", 2, {1}, 0x1d6b, 0x0002, ""), 0)->name, "2.0 root hub");
  EXPECT_EQ(map_usb_device(usb("x", 2, {1}, 0x1d6b, 0x0002, "Mine"), 0)->name, "Mine");
}

TEST(Usb, NumbersBusesInTheOrderMetAndWalksThemInOrder) {
  // Buses are numbered in the order first met: ctrl-b is 000 and ctrl-a is 001. Output is grouped
  // by bus number, in input order within each bus, and root hubs are dropped.
  const auto devices = usb_devices_from({
      usb("ctrl-b", 1, {}),
      usb("ctrl-b", 2, {1}),
      usb("ctrl-a", 1, {}),
      usb("ctrl-a", 4, {2}),
      usb("ctrl-b", 3, {1, 4}),
      usb("ctrl-a", 5, {0, 3}),
      usb("ctrl-a", 6, {0}),
  });
  std::vector<std::string> seen;
  for (const auto& d : devices) seen.push_back(d.bus + ":" + d.device);
  EXPECT_THAT(seen, ElementsAre("000:002", "000:003", "001:004", "001:005"));
}

TEST(Usb, ParsesInstanceIds) {
  const auto [vid, pid] = parse_usb_instance_ids("USB\\VID_046D&PID_C52B\\5&1A2B3C4D&0&2");
  EXPECT_EQ(vid, 0x046d);
  EXPECT_EQ(pid, 0xc52b);
  const auto [no_vid, no_pid] = parse_usb_instance_ids("USB\\ROOT_HUB30\\4&2E8A5D3&0&0");
  EXPECT_EQ(no_vid, std::nullopt);
  EXPECT_EQ(no_pid, std::nullopt);
  // A PID with fewer than four hex digits yields no PID.
  EXPECT_EQ(parse_usb_instance_ids("usb\\vid_abcd&pid_12").second, std::nullopt);
}

}  // namespace
}  // namespace velto::collectors
