// The hardware probes from Linux sources: sysfs, /proc and statvfs. Nothing here opens a
// device.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "collectors/hardware/mountinfo.h"
#include "collectors/hardware/probes.h"

namespace velto::collectors::probe {
namespace fs = std::filesystem;
namespace {

// Only the first line is read. Trailing newline, CR and spaces are removed, because parse_number
// rejects any leftover character.
std::optional<std::string> read_line(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
    line.pop_back();
  }
  return line;
}

template <typename T>
std::optional<T> parse_number(std::string_view text, int base = 10) {
  T value{};
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  // Partial parses fail, e.g. "12abc" and "" give nothing; base 16 reads sysfs ids such as "046d"
  // with no prefix.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> read_number(const fs::path& path, int base = 10) {
  auto line = read_line(path);
  if (!line) return std::nullopt;
  return parse_number<T>(*line, base);
}

// "MemTotal:  24682132 kB" -> bytes, from /proc/meminfo.
std::map<std::string, std::uint64_t> read_meminfo() {
  std::map<std::string, std::uint64_t> out;
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::uint64_t value;
  std::string unit;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    if (!(fields >> key >> value)) continue;
    if (!key.empty() && key.back() == ':') key.pop_back();
    fields >> unit;
    // Values in kB are scaled by 1024, so "MemTotal: 24682132 kB" becomes 25274503168.
    out[key] = unit == "kB" ? value * 1024 : value;
  }
  return out;
}

// The entries of a folder; an unreadable folder or entry ends the list instead of throwing.
std::vector<fs::path> list_folder(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // increment(ec) reports errors through ec instead of throwing, and the loop then stops.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) out.push_back(it->path());
  return out;
}

std::map<dev_t, std::string> labels_by_device() {
  std::map<dev_t, std::string> out;
  for (const auto& path : list_folder("/dev/disk/by-label")) {
    struct stat st {};
    // stat follows the by-label symlink, so st_rdev is the labelled block device's number and
    // matches the st_rdev that volumes() finds for a mount source. When two links point to one
    // device, the first one wins.
    if (stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
      out.emplace(st.st_rdev, unescape_label(path.filename().string()));
    }
  }
  return out;
}

// Removable media report 1 in /sys/dev/block/M:m/removable (partitions: on the parent).
DriveKind drive_kind(dev_t device) {
  const fs::path block = fs::path("/sys/dev/block") /
                         (std::to_string(major(device)) + ":" + std::to_string(minor(device)));
  std::error_code ec;
  // canonical resolves the M:m link to the device's sysfs folder. A partition's folder lies inside
  // its disk's folder, so the parent holds the disk's removable flag: 8:1 resolves to .../sda/sda1
  // and falls back to sda/removable.
  const fs::path real = fs::canonical(block, ec);
  if (ec) return DriveKind::other;
  const std::string name = real.filename().string();
  // Loop, RAM and optical devices are not fixed or removable disks.
  for (const char* prefix : {"loop", "ram", "zram", "sr"}) {
    if (name.rfind(prefix, 0) == 0) return DriveKind::other;
  }
  auto removable = read_number<int>(real / "removable");
  if (!removable) removable = read_number<int>(real.parent_path() / "removable");
  // A missing or unreadable flag counts as fixed, not as other.
  return removable.value_or(0) == 1 ? DriveKind::removable : DriveKind::fixed;
}

}  // namespace

std::uint64_t logical_processors() {
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 on error; that becomes 0, which make_cpu treats as no known processor.
  return n > 0 ? static_cast<std::uint64_t>(n) : 0;
}

std::optional<std::uint64_t> first_processor_mhz(std::uint64_t threads) {
  if (threads == 0) return std::nullopt;
  if (auto khz =
          read_number<std::uint64_t>("/sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq")) {
    // The file holds kHz, so 2400000 gives 2400 MHz.
    return *khz / 1000;
  }
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // Only the first "cpu MHz" line counts, and its fraction is dropped, so "cpu MHz : 2394.454"
    // gives 2394.
    if (line.rfind("cpu MHz", 0) != 0) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) return std::nullopt;
    try {
      const double mhz = std::stod(line.substr(colon + 1));
      return mhz >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(mhz))
                      : std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> physical_cores() {
  std::set<std::pair<long, long>> cores;
  for (const auto& path : list_folder("/sys/devices/system/cpu")) {
    const std::string name = path.filename().string();
    // Matches cpu0, cpu12 and so on, but not cpufreq or cpuidle.
    if (name.size() < 4 || name.rfind("cpu", 0) != 0 ||
        !std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const auto topology = path / "topology";
    const auto package = read_number<long>(topology / "physical_package_id");
    const auto core = read_number<long>(topology / "core_id");
    if (!package || !core) continue;
    // Hyperthread siblings share a (package, core) pair, so 8 threads on 4 cores of one package
    // count 4. Keying on core_id alone would merge cores of different packages.
    cores.emplace(*package, *core);
  }
  // Returning nothing lets make_cpu fall back to the thread count.
  if (cores.empty()) return std::nullopt;
  return cores.size();
}

std::optional<PhysicalMemory> physical_memory() {
  const auto info = read_meminfo();
  const auto total = info.find("MemTotal");
  const auto available = info.find("MemAvailable");
  if (total == info.end() || available == info.end()) return std::nullopt;
  return PhysicalMemory{total->second, available->second};
}

std::optional<SwapBytes> swap() {
  const auto info = read_meminfo();
  const auto total = info.find("SwapTotal");
  const auto free = info.find("SwapFree");
  if (total == info.end() || free == info.end()) return std::nullopt;
  // Used swap is total minus free, held at 0 if free exceeds total.
  return SwapBytes{total->second, total->second > free->second ? total->second - free->second : 0};
}

std::vector<RawVolume> volumes() {
  // One volume per mounted block device, its mount paths in mount order.
  std::vector<RawVolume> out;
  std::map<dev_t, std::size_t> index;
  const auto labels = labels_by_device();
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    const auto entry = parse_mountinfo_line(line);
    // Bind mounts of a folder are not mount paths of the volume.
    if (!entry || entry->root != "/" || entry->source.rfind("/dev/", 0) != 0) continue;
    struct stat st {};
    // Sources that do not stat as block devices are skipped. The key is the device number, so two
    // names for one device become one volume.
    if (stat(entry->source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) continue;
    const dev_t device = st.st_rdev;
    // The first mount of a device fixes its kind, label and fs_type; later mounts only add paths.
    auto [it, added] = index.emplace(device, out.size());
    if (added) {
      RawVolume volume;
      volume.kind = drive_kind(device);
      const auto label = labels.find(device);
      volume.info = VolumeLabel{label == labels.end() ? "" : label->second, entry->fs_type};
      out.push_back(std::move(volume));
    }
    RawVolume& volume = out[it->second];
    const std::string& path = entry->mount_point;
    // A path mounted twice on the same device is listed only once.
    if (std::find(volume.mount_paths.begin(), volume.mount_paths.end(), path) !=
        volume.mount_paths.end()) {
      continue;
    }
    struct statvfs vfs {};
    std::optional<DiskSpace> space;
    if (statvfs(path.c_str(), &vfs) == 0) {
      // f_bfree counts all free blocks, including those reserved for the superuser; both counts
      // are in f_frsize units.
      space = DiskSpace{std::uint64_t{vfs.f_blocks} * vfs.f_frsize,
                        std::uint64_t{vfs.f_bfree} * vfs.f_frsize};
    }
    volume.mount_paths.push_back(path);
    // space is pushed in step with mount_paths, so disks_from can pair them by index.
    volume.space.push_back(space);
  }
  return out;
}

std::optional<std::vector<RawUsbDevice>> usb_devices() {
  // sysfs names devices "usbN" (root hubs) and "N-p.p.p"; interfaces carry a ':'.
  std::error_code ec;
  // A missing folder gives nothing, unlike the empty list returned when sysfs lists no device.
  if (!fs::is_directory("/sys/bus/usb/devices", ec)) return std::nullopt;
  struct Found {
    unsigned bus;
    std::vector<std::uint32_t> path;
    RawUsbDevice device;
  };
  std::vector<Found> found;
  for (const auto& dir : list_folder("/sys/bus/usb/devices")) {
    const std::string name = dir.filename().string();
    // Interface folders such as "1-1:1.0" are skipped, so only devices are kept.
    if (name.find(':') != std::string::npos) continue;
    const auto bus = read_number<unsigned>(dir / "busnum");
    const auto address = read_number<std::uint32_t>(dir / "devnum");
    if (!bus || !address) continue;
    Found f;
    f.bus = *bus;
    // devpath is "0" for a root hub and "1.4.2" below it.
    if (auto devpath = read_line(dir / "devpath")) {
      std::string_view rest = *devpath;
      while (!rest.empty()) {
        const auto dot = rest.find('.');
        // Pieces that are not numbers are dropped; "1.4.2" gives [1, 4, 2].
        if (auto port = parse_number<std::uint32_t>(rest.substr(0, dot))) f.path.push_back(*port);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
      }
    }
    f.device.bus_key = std::to_string(*bus);
    f.device.address = *address;
    f.device.port_path = f.path;
    f.device.vendor_id = read_number<std::uint16_t>(dir / "idVendor", 16);
    f.device.product_id = read_number<std::uint16_t>(dir / "idProduct", 16);
    f.device.reported_name = read_line(dir / "product");
    found.push_back(std::move(f));
  }
  // Ascending bus, then the tree depth first with siblings by port.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    // Vectors compare element by element and a prefix sorts first, so a hub comes before its
    // children: [0] (root hub) < [1] < [1, 4] < [1, 4, 2] < [2]. Ports compare as numbers, so port
    // 10 sorts after port 2.
    return a.bus != b.bus ? a.bus < b.bus : a.path < b.path;
  });
  std::vector<RawUsbDevice> out;
  for (auto& f : found) out.push_back(std::move(f.device));
  return out;
}

}  // namespace velto::collectors::probe
