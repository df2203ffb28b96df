// The collection run: eight collector threads started in table order, joined in table
// order; a guarded collector's panic becomes a warning and its default section.
#include "collectors/collect.h"

#include "collectors/hardware/mod.h"
#include "collectors/network/mod.h"
#include "collectors/printing/mod.h"
#include "collectors/security/mod.h"
#include "collectors/services/mod.h"
#include "collectors/system.h"
#include "collectors/video/mod.h"
#include "collectors/vpn/mod.h"
#include "log/log.h"
#include "log/panic_message.h"
#include "platform/process.h"
#include "platform/thread.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>

namespace velto::collectors {
namespace {

// Stack size in bytes given to every collector thread: 2 × 1024 × 1024 = 2,097,152.
constexpr std::size_t kCollectorStack = 2 * 1024 * 1024;

spdlog::logger& logger() { return log::get("velto_diagnostic_lib::collectors"); }

// One row of the table: its body's result, or the failed marker of a caught panic.
template <class Section>
struct Row {
  // Logged at info level on the collector's own thread, just before its body runs.
  const char* start_line;
  const char* module;
  const char* message;
  std::function<Section()> body;
  // Empty until the body returns; it stays empty when the body throws, which take reads as a
  // failure.
  std::optional<Section> result;
  // Builds the default section that take returns when result is empty.
  Section (*fallback)();

  // The lambda captures this, so the Row must outlive the thread that runs it; run_collectors
  // joins every thread before its rows go out of scope.
  std::function<void()> guarded() {
    return [this] {
      try {
        logger().info(start_line);
        result = body();
      } catch (...) {
        result.reset();  // the payload is dropped unread
      }
    };
  }

  // Called after the joins, on the calling thread. An empty result adds one {module, message}
  // warning and returns the default section, e.g. a throwing hardware body yields a "hardware" /
  // "Panic during hardware collection" entry and default_hardware().
  Section take(Warnings& warnings) {
    if (result) return std::move(*result);
    {
      const std::lock_guard guard(warnings.lock);
      warnings.entries.push_back({module, message});
    }
    return fallback();
  }
};

}  // namespace

CollectorTable default_collector_table() {
  return {collect_system,   collect_hardware, collect_network,  collect_video,
          collect_services, collect_vpn,      collect_security, collect_printing};
}

Sections run_collectors(Warnings& warnings, const CollectorTable& table) {
  // Not wrapped in a Row: the system body is the one collector whose failure fails the whole run.
  std::optional<SystemInfo> system;
  Row<HardwareInfo> hardware{"collect_all: collecting hardware info",
                             "hardware",
                             "Panic during hardware collection",
                             table.hardware,
                             {},
                             default_hardware};
  Row<NetworkInfo> network{"collect_all: collecting network info",
                           "network",
                           "Panic during network collection",
                           table.network,
                           {},
                           default_network};
  Row<VideoInfo> video{"collect_all: collecting video info",
                       "video",
                       "Panic during video collection",
                       table.video,
                       {},
                       default_video};
  Row<ServicesInfo> services{"collect_all: collecting services info",
                             "services",
                             "Panic during services collection",
                             table.services,
                             {},
                             default_services};
  Row<VpnInfo> vpn{"collect_all: collecting VPN info",
                   "vpn",
                   "Panic during VPN collection",
                   table.vpn,
                   {},
                   default_vpn};
  Row<SecurityInfo> security{"collect_all: collecting security info",
                             "security",
                             "Panic during security collection",
                             table.security,
                             {},
                             default_security};
  Row<PrintingInfo> printing{"collect_all: collecting printing info",
                             "printing",
                             "Panic during printing collection",
                             table.printing,
                             {},
                             default_printing};

  // Index 0 must stay the system body, because the join check below reads threads[0].
  std::array<std::function<void()>, 8> bodies = {
      [&] {
        logger().info("collect_all: collecting system info");
        system = table.system();
      },
      hardware.guarded(),
      network.guarded(),
      video.guarded(),
      services.guarded(),
      vpn.guarded(),
      security.guarded(),
      printing.guarded()};

  // Every thread is started before the first join; the vector's destructor joins any
  // thread still running, so no thread outlives this function.
  std::vector<platform::Thread> threads;
  threads.reserve(bodies.size());
  for (auto& body : bodies) {
    std::string error;
    auto thread = platform::Thread::start(body, kCollectorStack, error);
    if (!thread) {
      // Clearing joins the threads already started before the throw, so none keeps writing to the
      // rows and system that are local to this function.
      threads.clear();
      throw CollectionFailed("failed to spawn thread: " + error);
    }
    threads.push_back(std::move(*thread));
  }

  // A failure reported by the system thread's join becomes CollectionFailed with its panic text;
  // the clear first waits for the other seven threads.
  if (const auto failure = threads[0].join()) {
    threads.clear();
    throw CollectionFailed("system collector thread panicked: " + log::panic_message(failure));
  }
  // These join results are ignored: guarded bodies catch their own exceptions and leave an empty
  // result instead.
  for (std::size_t i = 1; i < threads.size(); ++i) threads[i].join();

  Sections sections;
  // system holds a value here, because thread 0 joined without failure, so its body completed.
  sections.system = std::move(*system);
  // Warnings are appended in this fixed table order, not in the order the threads finished.
  sections.hardware = hardware.take(warnings);
  sections.network = network.take(warnings);
  sections.video = video.take(warnings);
  sections.services = services.take(warnings);
  sections.vpn = vpn.take(warnings);
  sections.security = security.take(warnings);
  sections.printing = printing.take(warnings);
  return sections;
}

DiagnosticReport collect_all(const CollectorTable& table) {
  const bool privileged = platform::is_elevated();
  logger().info("collect_all: privileged={}, is_root={}", false, privileged);

  Warnings warnings;
  logger().info("collect_all: launching all collectors in parallel");
  // May throw CollectionFailed, which collect_all lets propagate to its caller.
  auto sections = run_collectors(warnings, table);

  std::vector<CollectorError> errors;
  {
    // Every collector thread has been joined by now; the lock guards the move out of the shared
    // list.
    const std::lock_guard guard(warnings.lock);
    errors = std::move(warnings.entries);
  }
  logger().info("collect_all: all collectors done, {} errors", errors.size());
  for (const auto& error : errors) {
    logger().error("collect_all: error in {}: {}", error.module, error.message);
  }

  DiagnosticReport report;
  report.system = std::move(sections.system);
  report.hardware = std::move(sections.hardware);
  report.network = std::move(sections.network);
  report.video = std::move(sections.video);
  report.services = std::move(sections.services);
  report.vpn = std::move(sections.vpn);
  report.security = std::move(sections.security);
  report.printing = std::move(sections.printing);
  // The time stamp is taken after every collector has finished, so it marks the end of the run,
  // not its start.
  report.collection_timestamp = current_timestamp();
  report.privileged = privileged;
  report.errors = std::move(errors);
  return report;
}

std::string format_timestamp(std::int64_t unix_seconds, std::uint32_t nanoseconds) {
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  std::int64_t days = unix_seconds / 86400;
  // Division truncates toward zero, so a negative time leaves a negative remainder. The adjustment
  // moves it into 0..86399, e.g. -1 gives day -1 and 86399, that is 1969-12-31T23:59:59.
  std::int64_t seconds_of_day = unix_seconds % 86400;
  if (seconds_of_day < 0) {
    seconds_of_day += 86400;
    --days;
  }
  // Shifts the count so that day 0 is 0000-03-01, which puts each leap day at the end of a
  // computed year. For example, unix_seconds 0 gives 719468, era 4, day_of_era 135080, year_of_era
  // 369, day_of_year 306, month_index 10, day 1, month 1 and year 1970.
  days += 719468;
  // Floor division, also for negative days, with each era 146097 days (400 years) long.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned month_index = (5 * day_of_year + 2) / 153;
  const unsigned day = day_of_year - (153 * month_index + 2) / 5 + 1;
  // month_index counts from March: 0..9 are March..December and 10, 11 are January, February,
  // which is why the year gets one added for month <= 2.
  const unsigned month = month_index < 10 ? month_index + 3 : month_index - 9;
  const std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2);

  char text[64];
  int length = std::snprintf(
      text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(year), month,
      day, static_cast<int>(seconds_of_day / 3600), static_cast<int>(seconds_of_day / 60 % 60),
      static_cast<int>(seconds_of_day % 60));
  std::string result(text, static_cast<std::size_t>(length));
  // Uses the shortest of 3, 6 or 9 digits that loses nothing: 500000000 gives ".500", 123456000
  // gives ".123456" and 5 gives ".000000005". Zero prints no fraction.
  if (nanoseconds != 0) {
    if (nanoseconds % 1000000 == 0) {
      length = std::snprintf(text, sizeof text, ".%03u", nanoseconds / 1000000);
    } else if (nanoseconds % 1000 == 0) {
      length = std::snprintf(text, sizeof text, ".%06u", nanoseconds / 1000);
    } else {
      length = std::snprintf(text, sizeof text, ".%09u", nanoseconds);
    }
    result.append(text, static_cast<std::size_t>(length));
  }
  result += "+00:00";
  return result;
}

std::string current_timestamp() {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  auto seconds = since_epoch.count() / 1000000000;
  auto nanoseconds = since_epoch.count() % 1000000000;
  // The same adjustment as in format_timestamp, for clocks before 1970, keeps nanoseconds in
  // 0..999999999.
  if (nanoseconds < 0) {
    nanoseconds += 1000000000;
    --seconds;
  }
  return format_timestamp(seconds, static_cast<std::uint32_t>(nanoseconds));
}

}  // namespace velto::collectors
