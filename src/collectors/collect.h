// The collection run: privilege check, eight collector threads, warnings, time stamp.
#pragma once

#include "collectors/model.h"

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace velto::collectors {

// The warnings list, lent to run_collectors.
struct Warnings {
  std::mutex lock;
  std::vector<CollectorError> entries;
};

// The collector thread bodies in table order. Tests may replace any of them.
struct CollectorTable {
  std::function<SystemInfo()> system;
  std::function<HardwareInfo()> hardware;
  std::function<NetworkInfo()> network;
  std::function<VideoInfo()> video;
  std::function<ServicesInfo()> services;
  std::function<VpnInfo()> vpn;
  std::function<SecurityInfo()> security;
  std::function<PrintingInfo()> printing;
};

// The real bodies of every collector.
CollectorTable default_collector_table();

struct Sections {
  SystemInfo system;
  HardwareInfo hardware;
  NetworkInfo network;
  VideoInfo video;
  ServicesInfo services;
  VpnInfo vpn;
  SecurityInfo security;
  PrintingInfo printing;
};

// Thrown when the run fails as a whole ("system collector thread panicked: ...",
// "failed to spawn thread: ...").
struct CollectionFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Sections run_collectors(Warnings& warnings,
                        const CollectorTable& table = default_collector_table());

DiagnosticReport collect_all(const CollectorTable& table = default_collector_table());

// RFC 3339 UTC time stamp with the 3/6/9-digit fraction rule and "+00:00".
std::string format_timestamp(std::int64_t unix_seconds, std::uint32_t nanoseconds);
std::string current_timestamp();

}  // namespace velto::collectors
