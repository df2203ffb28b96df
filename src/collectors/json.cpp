// The page form and the server form of the report. Each record's fields are listed once,
// in declared order, in a `fields` function; both forms walk the same lists.
#include "collectors/json.h"

#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace velto::collectors {
namespace {

// Calls f once per member with its JSON key, in the record's declared order, and every overload
// below does the same. PageWriter, SizeEstimate and to_value all walk these lists. A member left
// out of its list is therefore missing from both forms and from the estimate, and the page form's
// key order is the order of these calls.
template <class F>
void fields(const SystemInfo& r, F&& f) {
  f("hostname", r.hostname);
  f("os_name", r.os_name);
  f("os_version", r.os_version);
  f("os_id", r.os_id);
  f("kernel", r.kernel);
  f("architecture", r.architecture);
  f("uptime_secs", r.uptime_secs);
}

template <class F>
void fields(const PciDevice& r, F&& f) {
  f("slot", r.slot);
  // The key differs from the member's name, and both forms take the key from here.
  f("class", r.class_name);
  f("vendor", r.vendor);
  f("device", r.device);
  f("vendor_id", r.vendor_id);
  f("device_id", r.device_id);
  f("driver", r.driver);
  f("subsystem", r.subsystem);
}

template <class F>
void fields(const UsbDevice& r, F&& f) {
  f("bus", r.bus);
  f("device", r.device);
  f("vendor_id", r.vendor_id);
  f("product_id", r.product_id);
  f("name", r.name);
}

template <class F>
void fields(const CpuInfo& r, F&& f) {
  f("model", r.model);
  f("cores", r.cores);
  f("threads", r.threads);
  f("frequency_mhz", r.frequency_mhz);
}

template <class F>
void fields(const MemoryInfo& r, F&& f) {
  f("total_mb", r.total_mb);
  f("used_mb", r.used_mb);
  f("available_mb", r.available_mb);
  f("swap_total_mb", r.swap_total_mb);
  f("swap_used_mb", r.swap_used_mb);
}

template <class F>
void fields(const Disk& r, F&& f) {
  f("name", r.name);
  f("mount_point", r.mount_point);
  f("fs_type", r.fs_type);
  f("total_gb", r.total_gb);
  f("used_gb", r.used_gb);
  f("available_gb", r.available_gb);
}

template <class F>
void fields(const HardwareInfo& r, F&& f) {
  // Vector and record members are passed whole, and the visitor recurses into them: pci_devices
  // becomes an array of objects built from the PciDevice list above.
  f("pci_devices", r.pci_devices);
  f("usb_devices", r.usb_devices);
  f("cpu", r.cpu);
  f("memory", r.memory);
  f("disks", r.disks);
}

template <class F>
void fields(const NetworkInterface& r, F&& f) {
  f("name", r.name);
  f("mac", r.mac);
  f("ipv4_addresses", r.ipv4_addresses);
  f("ipv6_addresses", r.ipv6_addresses);
  f("state", r.state);
  f("is_wifi", r.is_wifi);
  f("is_loopback", r.is_loopback);
  f("mtu", r.mtu);
}

template <class F>
void fields(const WifiInfo& r, F&& f) {
  f("interface", r.interface_name);
  f("ssid", r.ssid);
  f("bssid", r.bssid);
  f("frequency", r.frequency);
  f("signal_dbm", r.signal_dbm);
  f("bitrate", r.bitrate);
  f("security", r.security);
}

template <class F>
void fields(const ConnectivityInfo& r, F&& f) {
  f("can_ping_gateway_v4", r.can_ping_gateway_v4);
  f("can_ping_gateway_v6", r.can_ping_gateway_v6);
  f("can_resolve_dns", r.can_resolve_dns);
  f("can_reach_http", r.can_reach_http);
  f("http_target", r.http_target);
  f("dns_test_domain", r.dns_test_domain);
}

template <class F>
void fields(const NetworkInfo& r, F&& f) {
  f("interfaces", r.interfaces);
  f("wifi", r.wifi);
  f("dns_resolvers", r.dns_resolvers);
  f("dns_search_domains", r.dns_search_domains);
  f("default_gateway", r.default_gateway);
  f("default_gateway_v6", r.default_gateway_v6);
  f("connectivity", r.connectivity);
}

template <class F>
void fields(const Gpu& r, F&& f) {
  f("name", r.name);
  f("pci_slot", r.pci_slot);
  f("vendor_id", r.vendor_id);
  f("device_id", r.device_id);
  f("driver", r.driver);
  f("driver_info", r.driver_info);
}

template <class F>
void fields(const VideoInfo& r, F&& f) {
  f("gpus", r.gpus);
}

template <class F>
void fields(const ServiceUnit& r, F&& f) {
  f("name", r.name);
  f("status", r.status);
  f("description", r.description);
  f("scope", r.scope);
}

template <class F>
void fields(const FailedUnit& r, F&& f) {
  f("name", r.name);
  f("status", r.status);
  f("description", r.description);
  f("logs", r.logs);
  f("scope", r.scope);
}

template <class F>
void fields(const ServicesInfo& r, F&& f) {
  f("units", r.units);
  f("failed_units", r.failed_units);
  f("total_count", r.total_count);
  f("running_count", r.running_count);
  f("failed_count", r.failed_count);
}

template <class F>
void fields(const VpnInfo& r, F&& f) {
  f("anyconnect_installed", r.anyconnect_installed);
  f("anyconnect_running", r.anyconnect_running);
  f("anyconnect_version", r.anyconnect_version);
  f("tun_interfaces", r.tun_interfaces);
  f("vpn_routes", r.vpn_routes);
  f("anyconnect_paths_found", r.anyconnect_paths_found);
}

template <class F>
void fields(const AgentStatus& r, F&& f) {
  f("name", r.name);
  f("installed", r.installed);
  f("running", r.running);
  f("service_state", r.service_state);
  f("version", r.version);
  f("details", r.details);
}

template <class F>
void fields(const SecurityInfo& r, F&& f) {
  f("ninjaone", r.ninjaone);
  f("duo_desktop", r.duo_desktop);
}

template <class F>
void fields(const Printer& r, F&& f) {
  f("name", r.name);
  f("uri", r.uri);
  f("state", r.state);
  f("accepting", r.accepting);
  f("driver", r.driver);
}

template <class F>
void fields(const PrintingInfo& r, F&& f) {
  f("spooler_running", r.spooler_running);
  f("spooler_version", r.spooler_version);
  f("printers", r.printers);
  f("default_printer", r.default_printer);
  f("recent_errors", r.recent_errors);
  f("error_log", r.error_log);
  f("access_log", r.access_log);
}

template <class F>
void fields(const CollectorError& r, F&& f) {
  f("module", r.module);
  f("message", r.message);
}

template <class F>
void fields(const DiagnosticReport& r, F&& f) {
  // These are the page form's top-level keys, system first and errors last; the server form lists
  // them in key order instead.
  f("system", r.system);
  f("hardware", r.hardware);
  f("network", r.network);
  f("video", r.video);
  f("services", r.services);
  f("vpn", r.vpn);
  f("security", r.security);
  f("printing", r.printing);
  f("collection_timestamp", r.collection_timestamp);
  f("privileged", r.privileged);
  f("errors", r.errors);
}

// These traits let write, add and to_value pick a branch at compile time. Any type that is not a
// string, arithmetic, optional or vector is treated as a record and needs a fields overload, or
// the call does not compile.
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

// Page form: straight to text, members in declared order.
class PageWriter {
 public:
  explicit PageWriter(std::string& out) : out_(out) {}

  // Branches are tested in order. The bool test must come before the integral test because bool is
  // an integral type; without it, true would print as 1.
  template <class T>
  void write(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      json::append_string(out_, value);
    } else if constexpr (std::is_same_v<T, bool>) {
      out_ += value ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<T>) {
      json::append_double(out_, value);
    } else if constexpr (std::is_integral_v<T>) {
      // 24 bytes hold any 64-bit integer, since the longest, 18446744073709551615 or
      // -9223372036854775808, take 20 characters. to_chars writes no terminator, so only the bytes
      // up to ptr are appended.
      char buffer[24];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
      out_.append(buffer, end);
    } else if constexpr (is_optional<T>::value) {
      // An empty optional prints null, so an interface without an MTU gives "mtu":null. A present
      // one prints as its inner type.
      if (value) {
        write(*value);
      } else {
        out_ += "null";
      }
    } else if constexpr (is_vector<T>::value) {
      // A comma goes before every element but the first, so an empty vector gives [] and three
      // elements give two commas.
      out_ += '[';
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (i) out_ += ',';
        write(value[i]);
      }
      out_ += ']';
    } else {
      // Keys are plain ASCII literals: each member's separator, quoted key and colon go
      // out in one append.
      char separator = '{';
      // The first member gets '{' and later ones ','. SystemInfo, for example, opens with the 12
      // bytes {"hostname": (8 key bytes plus 4). The key is copied unescaped and must fit the
      // 64-byte buffer, so it can be at most 60 bytes.
      fields(value, [&](std::string_view key, const auto& member) {
        char prefix[64];
        prefix[0] = separator;
        prefix[1] = '"';
        std::memcpy(prefix + 2, key.data(), key.size());
        prefix[key.size() + 2] = '"';
        prefix[key.size() + 3] = ':';
        out_.append(prefix, key.size() + 4);
        separator = ',';
        write(member);
      });
      out_ += '}';
    }
  }

 private:
  // The writer borrows the caller's string, which must outlive it; serialize_report keeps the
  // writer only as a temporary for one statement.
  std::string& out_;
};

// An upper-bound guess of the page form's length, so the text is written into one
// allocation instead of regrowing (escapes beyond the slack only cost a regrowth).
class SizeEstimate {
 public:
  template <class T>
  void add(const T& value) {
    // A string counts its length, two quotes and an eighth more for escapes: a 40-byte string
    // counts 40 + 5 + 2 = 47.
    if constexpr (std::is_same_v<T, std::string>) {
      total += value.size() + value.size() / 8 + 2;
    } else if constexpr (std::is_arithmetic_v<T>) {
      // Each number or bool counts a flat 24, the width of PageWriter's integer buffer.
      total += 24;
    } else if constexpr (is_optional<T>::value) {
      if (value) {
        add(*value);
      } else {
        total += 4;
      }
    } else if constexpr (is_vector<T>::value) {
      // Brackets plus one per element for commas, which is one more than the size - 1 commas
      // written; an empty vector counts 2.
      total += 2 + value.size();
      for (const auto& element : value) add(element);
    } else {
      // Two braces, then each member's key plus 4 for two quotes, the colon and the separator, so
      // "hostname" counts 12, matching what PageWriter writes.
      total += 2;
      fields(value, [&](std::string_view key, const auto& member) {
        total += key.size() + 4;
        add(member);
      });
    }
  }
  // Running sum across every add call, starting at 0; serialize_report reads it once, after adding
  // the whole report.
  std::size_t total = 0;
};

// Server form: a tree; nlohmann::json's objects keep their keys in byte order.
template <class T>
nlohmann::json to_value(const T& value) {
  // Branches as write does, with bool tested alongside string before the integral branches. Arrays
  // keep element order, but objects do not keep field order.
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool>) {
    return value;
  } else if constexpr (std::is_floating_point_v<T>) {
    // NaN and infinities are stored in the tree as null, not as numbers.
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json(nullptr);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    // Signed integers widen to int64 and unsigned ones to uint64. So the int32 signal_dbm and
    // uint32 mtu become nlohmann's signed and unsigned integer kinds, and uint64 counts keep their
    // full range.
    return static_cast<std::int64_t>(value);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<std::uint64_t>(value);
  } else if constexpr (is_optional<T>::value) {
    return value ? to_value(*value) : nlohmann::json(nullptr);
  } else if constexpr (is_vector<T>::value) {
    auto array = nlohmann::json::array();
    for (const auto& element : value) array.push_back(to_value(element));
    return array;
  } else {
    auto object = nlohmann::json::object();
    // object[key] inserts into a key-sorted object, so for SystemInfo "architecture" comes before
    // "hostname" whatever order the fields calls use.
    fields(value, [&](const char* key, const auto& member) { object[key] = to_value(member); });
    return object;
  }
}

}  // namespace

// Walks the report twice: first the estimate, then one reserve, then the write. The text usually
// grows within a single allocation, and a longer result costs only a regrowth.
std::string serialize_report(const DiagnosticReport& report) {
  SizeEstimate estimate;
  estimate.add(report);
  std::string out;
  out.reserve(estimate.total);
  PageWriter(out).write(report);
  return out;
}

nlohmann::json report_to_value(const DiagnosticReport& report) { return to_value(report); }

}  // namespace velto::collectors
