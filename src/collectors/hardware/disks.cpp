// Disk decisions kept apart from the volume probes.
#include "collectors/hardware/disks.h"

#include <cmath>

namespace velto::collectors {
namespace {

// This is 2^-30 as a hex float, so multiplying by it divides by 1 GiB exactly.
constexpr double kGib = 0x1p-30;

double round2(double value) { return std::round(value * 100) / 100; }

}  // namespace

// For example, 1610612736 bytes is 1.5 GiB and gives 1.5; 1073741824 gives 1.
double bytes_to_gb(std::uint64_t bytes) { return round2(static_cast<double>(bytes) * kGib); }

Disk make_disk(const VolumeLabel& info, const std::string& mount_path, const DiskSpace& space) {
  const double total = static_cast<double>(space.total) * kGib;
  const double available = static_cast<double>(space.free) * kGib;
  // Used is rounded from the unrounded difference, so it can differ by 0.01 from the rounded total
  // minus the rounded free space.
  return Disk{info.label,       mount_path, info.fs_type, round2(total), round2(total - available),
              round2(available)};
}

std::vector<Disk> disks_from(const std::vector<RawVolume>& volumes) {
  std::vector<Disk> disks;
  for (const auto& volume : volumes) {
    if (volume.mount_paths.empty() || volume.kind == DriveKind::other || !volume.info) continue;
    for (std::size_t i = 0; i < volume.mount_paths.size(); ++i) {
      // A mount path with no matching space entry, or whose space query failed, gets zero sizes.
      const auto space = i < volume.space.size() ? volume.space[i] : std::nullopt;
      disks.push_back(make_disk(*volume.info, volume.mount_paths[i], space.value_or(DiskSpace{})));
    }
  }
  return disks;
}

std::vector<std::u16string> split_multi_sz(std::u16string_view buffer) {
  std::vector<std::u16string> out;
  std::size_t start = 0;
  while (start < buffer.size()) {
    const auto end = buffer.find(u'\0', start);
    const auto entry = buffer.substr(
        start, end == std::u16string_view::npos ? buffer.size() - start : end - start);
    // An empty entry marks the end of the list, so "C:\" NUL "D:\" NUL NUL gives two entries; a
    // final entry with no NUL after it is still kept.
    if (entry.empty()) break;
    out.emplace_back(entry);
    if (end == std::u16string_view::npos) break;
    start = end + 1;
  }
  return out;
}

std::vector<std::u16string> volume_path_names_with(
    const std::function<PathQuery(char16_t* buffer, std::uint32_t length, std::uint32_t& needed)>&
        query) {
  std::uint32_t length = 260;
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::u16string buffer(length, u'\0');
    std::uint32_t needed = 0;
    const PathQuery result = query(buffer.data(), length, needed);
    // The whole buffer is passed, trailing NULs included; split_multi_sz stops at the first empty
    // entry.
    if (result == PathQuery::ok) return split_multi_sz(buffer);
    if (result != PathQuery::more_data) return {};
    // A report no larger than what we offered would loop forever; grow anyway.
    length = needed > length ? needed : length + 1;
  }
  // Ten rounds of more_data give no paths, the same as a failed query.
  return {};
}

}  // namespace velto::collectors
