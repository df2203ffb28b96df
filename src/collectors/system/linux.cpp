// System probes on Linux. The Windows registry values have Linux counterparts: the product
// name is the distribution's PRETTY_NAME, the build is the kernel release and the major
// version the distribution's VERSION_ID.
#include "collectors/system.h"

#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <map>
#include <string>

namespace velto::collectors {
namespace {

// /usr/lib/os-release is opened only when /etc/os-release cannot be; if neither opens, the map
// stays empty. The "=" check comes before front(), so an empty line is skipped safely; one
// matching pair of quotes is stripped, and a later duplicate key overwrites an earlier one.
std::map<std::string, std::string> read_os_release() {
  std::map<std::string, std::string> values;
  std::ifstream file("/etc/os-release");
  if (!file) file.open("/usr/lib/os-release");
  std::string line;
  while (std::getline(file, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos || line.front() == '#') continue;
    auto value = line.substr(equals + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    values[line.substr(0, equals)] = value;
  }
  return values;
}

// Maps uname's machine text onto the codes architecture_name reads. Exact names are checked before
// prefixes, so "arm64" gives 12 rather than the "arm" prefix's 5; anything unmatched gives 0xFFFF.
std::uint16_t architecture_code(std::string_view machine) {
  if (machine == "x86_64") return 9;
  if (machine == "aarch64" || machine == "arm64") return 12;
  if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") return 0;
  if (machine.substr(0, 3) == "arm") return 5;
  if (machine == "ia64") return 6;
  if (machine.substr(0, 3) == "ppc") return 3;
  if (machine.substr(0, 4) == "mips") return 1;
  if (machine == "alpha") return 7;
  return 0xFFFF;
}

}  // namespace

SystemProbe probe_system() {
  SystemProbe probe;
  char host[256] = {};
  // One byte is held back, so the zeroed buffer stays NUL-terminated even when the name fills it.
  if (::gethostname(host, sizeof host - 1) == 0) probe.hostname = host;

  const auto os_release = read_os_release();
  if (const auto name = os_release.find("PRETTY_NAME"); name != os_release.end()) {
    probe.product_name = name->second;
  }
  if (const auto version = os_release.find("VERSION_ID"); version != os_release.end()) {
    const auto& text = version->second;
    // Only leading digits are read: "22.04" gives 22, while text that starts with no digit leaves
    // the major version at 0.
    std::from_chars(text.data(), text.data() + text.size(), probe.major_version);
  }

  utsname uts{};
  if (::uname(&uts) == 0) {
    probe.build_number = uts.release;
    probe.processor_architecture = architecture_code(uts.machine);
  }

  timespec boot{};
  if (::clock_gettime(CLOCK_BOOTTIME, &boot) == 0) {
    probe.tick_count_ms = static_cast<std::uint64_t>(boot.tv_sec) * 1000 +
                          static_cast<std::uint64_t>(boot.tv_nsec) / 1000000;
  }
  return probe;
}

}  // namespace velto::collectors
