// Disks from the enumerated volumes: which volumes count, one disk per mount path, and
// sizes in GiB with two decimals.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collectors/model.h"

namespace velto::collectors {

enum class DriveKind { removable, fixed, other };

struct VolumeLabel {
  std::string label;
  std::string fs_type;
};

struct DiskSpace {
  std::uint64_t total = 0;
  std::uint64_t free = 0;
};

// One volume as the probe found it.
struct RawVolume {
  std::vector<std::string> mount_paths;
  DriveKind kind = DriveKind::other;
  std::optional<VolumeLabel> info;              // nothing when the volume could not be queried
  std::vector<std::optional<DiskSpace>> space;  // per mount path; nothing when it failed
};

// bytes / 2^30 rounded to two decimals, halves away from zero.
double bytes_to_gb(std::uint64_t bytes);

Disk make_disk(const VolumeLabel& info, const std::string& mount_path, const DiskSpace& space);

// Volumes without a mount path, of another kind than removable or fixed, or without
// volume information are left out.
std::vector<Disk> disks_from(const std::vector<RawVolume>& volumes);

// A NUL-separated list ending in an empty entry.
std::vector<std::u16string> split_multi_sz(std::u16string_view buffer);

enum class PathQuery { ok, more_data, failed };

// Drives GetVolumePathNamesForVolumeNameW: 260 characters first, then the reported length
// while the answer is "more data", at most 10 attempts. query(buffer, length, needed).
std::vector<std::u16string> volume_path_names_with(
    const std::function<PathQuery(char16_t* buffer, std::uint32_t length, std::uint32_t& needed)>&
        query);

}  // namespace velto::collectors
