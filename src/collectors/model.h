// The diagnostic report: every section record with its fields in declared order.
// Field order here is the order of the page form; keep them in step with json.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velto::collectors {

// Every record holds plain values with defaults, so a value-initialised record is an empty
// section. An absent optional is written as null in both JSON forms, while an empty string is
// written as "".
struct SystemInfo {
  std::string hostname;
  std::string os_name;
  std::string os_version;
  std::string os_id;
  std::string kernel;
  std::string architecture;
  std::uint64_t uptime_secs = 0;
  // Defaulted equality compares every member in declared order, and nested records compare through
  // their own ==. Every record here has one, so whole reports compare member by member.
  bool operator==(const SystemInfo&) const = default;
};

struct PciDevice {
  std::string slot;
  std::string class_name;  // JSON key "class"
  std::string vendor;
  std::string device;
  std::string vendor_id;
  std::string device_id;
  std::optional<std::string> driver;
  std::optional<std::string> subsystem;
  bool operator==(const PciDevice&) const = default;
};

struct UsbDevice {
  std::string bus;
  std::string device;
  std::string vendor_id;
  std::string product_id;
  std::string name;
  bool operator==(const UsbDevice&) const = default;
};

// default_hardware sets only model, to "Unknown", leaving cores, threads and frequency_mhz at 0.
struct CpuInfo {
  std::string model;
  std::uint64_t cores = 0;
  std::uint64_t threads = 0;
  std::uint64_t frequency_mhz = 0;
  bool operator==(const CpuInfo&) const = default;
};

struct MemoryInfo {
  std::uint64_t total_mb = 0;
  std::uint64_t used_mb = 0;
  std::uint64_t available_mb = 0;
  std::uint64_t swap_total_mb = 0;
  std::uint64_t swap_used_mb = 0;
  bool operator==(const MemoryInfo&) const = default;
};

struct Disk {
  std::string name;
  std::string mount_point;
  std::string fs_type;
  // Unlike MemoryInfo's integer MB counts, these are doubles; a NaN or infinity here becomes null
  // in the server form.
  double total_gb = 0;
  double used_gb = 0;
  double available_gb = 0;
  bool operator==(const Disk&) const = default;
};

struct HardwareInfo {
  std::vector<PciDevice> pci_devices;
  std::vector<UsbDevice> usb_devices;
  CpuInfo cpu;
  MemoryInfo memory;
  std::vector<Disk> disks;
  bool operator==(const HardwareInfo&) const = default;
};

struct NetworkInterface {
  std::string name;
  std::optional<std::string> mac;
  std::vector<std::string> ipv4_addresses;
  std::vector<std::string> ipv6_addresses;
  std::string state;
  bool is_wifi = false;
  bool is_loopback = false;
  std::optional<std::uint32_t> mtu;
  bool operator==(const NetworkInterface&) const = default;
};

struct WifiInfo {
  std::string interface_name;  // JSON key "interface"
  std::optional<std::string> ssid;
  std::optional<std::string> bssid;
  std::optional<std::string> frequency;
  std::optional<std::int32_t> signal_dbm;
  std::optional<std::string> bitrate;
  std::optional<std::string> security;
  bool operator==(const WifiInfo&) const = default;
};

struct ConnectivityInfo {
  bool can_ping_gateway_v4 = false;
  // Only this probe result is optional. check_connectivity leaves it empty, written as null, when
  // no IPv6 gateway is given, whereas can_ping_gateway_v4 is simply false without a gateway.
  std::optional<bool> can_ping_gateway_v6;
  bool can_resolve_dns = false;
  bool can_reach_http = false;
  // check_connectivity fills these from the build-time test URL and domain, so every report names
  // what was probed.
  std::string http_target;
  std::string dns_test_domain;
  bool operator==(const ConnectivityInfo&) const = default;
};

struct NetworkInfo {
  std::vector<NetworkInterface> interfaces;
  // The whole record is null when absent; when present, interface_name is its only non-optional
  // member.
  std::optional<WifiInfo> wifi;
  std::vector<std::string> dns_resolvers;
  std::vector<std::string> dns_search_domains;
  std::optional<std::string> default_gateway;
  std::optional<std::string> default_gateway_v6;
  ConnectivityInfo connectivity;
  bool operator==(const NetworkInfo&) const = default;
};

struct Gpu {
  std::string name;
  std::string pci_slot;
  std::string vendor_id;
  std::string device_id;
  std::optional<std::string> driver;
  std::vector<std::string> driver_info;
  bool operator==(const Gpu&) const = default;
};

struct VideoInfo {
  std::vector<Gpu> gpus;
  bool operator==(const VideoInfo&) const = default;
};

struct ServiceUnit {
  std::string name;
  std::string status;
  std::string description;
  std::string scope;
  bool operator==(const ServiceUnit&) const = default;
};

struct FailedUnit {
  std::string name;
  std::string status;
  std::string description;
  std::string logs;
  std::string scope;
  bool operator==(const FailedUnit&) const = default;
};

struct ServicesInfo {
  std::vector<ServiceUnit> units;
  std::vector<FailedUnit> failed_units;
  std::uint64_t total_count = 0;
  std::uint64_t running_count = 0;
  std::uint64_t failed_count = 0;
  bool operator==(const ServicesInfo&) const = default;
};

struct VpnInfo {
  bool anyconnect_installed = false;
  bool anyconnect_running = false;
  std::optional<std::string> anyconnect_version;
  std::vector<std::string> tun_interfaces;
  std::vector<std::string> vpn_routes;
  std::vector<std::string> anyconnect_paths_found;
  bool operator==(const VpnInfo&) const = default;
};

// default_security sets name for both agents and leaves installed and running false and the
// optionals empty.
struct AgentStatus {
  std::string name;
  bool installed = false;
  bool running = false;
  std::optional<std::string> service_state;
  std::optional<std::string> version;
  std::optional<std::string> details;
  bool operator==(const AgentStatus&) const = default;
};

struct SecurityInfo {
  AgentStatus ninjaone;
  AgentStatus duo_desktop;
  bool operator==(const SecurityInfo&) const = default;
};

struct Printer {
  std::string name;
  std::optional<std::string> uri;
  std::string state;
  bool accepting = false;
  std::optional<std::string> driver;
  bool operator==(const Printer&) const = default;
};

struct PrintingInfo {
  bool spooler_running = false;
  std::optional<std::string> spooler_version;
  std::vector<Printer> printers;
  std::optional<std::string> default_printer;
  std::vector<std::string> recent_errors;
  std::vector<std::string> error_log;
  std::vector<std::string> access_log;
  bool operator==(const PrintingInfo&) const = default;
};

struct CollectorError {
  std::string module;
  std::string message;
  bool operator==(const CollectorError&) const = default;
};

// Every section is a value member, so copying a report copies all sections; privileged starts
// false and collection_timestamp empty.
struct DiagnosticReport {
  SystemInfo system;
  HardwareInfo hardware;
  NetworkInfo network;
  VideoInfo video;
  ServicesInfo services;
  VpnInfo vpn;
  SecurityInfo security;
  PrintingInfo printing;
  std::string collection_timestamp;
  bool privileged = false;
  std::vector<CollectorError> errors;
  bool operator==(const DiagnosticReport&) const = default;
};

// Default sections that stand in for a collector that panicked.
HardwareInfo default_hardware();
// Returns a value-initialised record with empty vectors and optionals, false flags and zero
// counts. default_video, default_services, default_vpn and default_printing do the same.
NetworkInfo default_network();
VideoInfo default_video();
ServicesInfo default_services();
VpnInfo default_vpn();
// Apart from default_hardware, this is the only default that is not fully empty: it sets just the
// two agent names.
SecurityInfo default_security();
PrintingInfo default_printing();

}  // namespace velto::collectors
