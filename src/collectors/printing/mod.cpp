// Print spooler, printers and default printer from three PowerShell queries.
#include "collectors/printing/mod.h"

#include "collectors/listing.h"

#include "log/log.h"
#include "platform/process.h"

namespace velto::collectors {
namespace {

constexpr const char* kLogTarget = "velto_diagnostic_lib::collectors::printing::windows";

// -NoProfile keeps the user's PowerShell profile from running before the script.
std::optional<std::string> run_powershell(const char* script) {
  return platform::run_command("powershell", {"-NoProfile", "-Command", script});
}

// A key that is present but not a string, such as a number or null, counts as absent.
std::optional<std::string> text_of(const nlohmann::json& item, const char* key) {
  const auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The White_Space characters as UTF-8.
constexpr std::string_view kWhiteSpace[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Returns the byte length of the first table entry the text starts with, or 0; a text shorter than
// an entry simply fails that comparison.
std::size_t leading_space(std::string_view text) {
  for (auto space : kWhiteSpace) {
    if (text.substr(0, space.size()) == space) return space.size();
  }
  return 0;
}

// The same check for the end of the text; the size check keeps the substr start from going below
// zero.
std::size_t trailing_space(std::string_view text) {
  for (auto space : kWhiteSpace) {
    if (text.size() >= space.size() && text.substr(text.size() - space.size()) == space) {
      return space.size();
    }
  }
  return 0;
}

// Only A-Z are folded, so other bytes must match exactly, and texts of different lengths never
// match.
bool equals_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Strips one white-space sequence at a time until neither end has one; text made only of white
// space becomes empty.
std::string_view trim_unicode(std::string_view text) {
  while (std::size_t n = leading_space(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

std::optional<Printer> parse_printer(const nlohmann::json& item) {
  if (!item.is_object()) return std::nullopt;
  auto name = text_of(item, "Name");
  if (!name) return std::nullopt;
  Printer printer;
  printer.name = std::move(*name);
  printer.uri = text_of(item, "PortName");
  // With no usable PrinterStatus, the printer stays "normal" and accepting.
  printer.state = "normal";
  printer.accepting = true;
  const auto status = item.find("PrinterStatus");
  std::optional<std::uint64_t> number;
  // Negative, fractional or non-numeric status values are ignored, as if the key were absent.
  if (status != item.end()) {
    if (status->is_number_unsigned()) {
      number = status->get<std::uint64_t>();
    } else if (status->is_number_integer() && status->get<std::int64_t>() >= 0) {
      number = static_cast<std::uint64_t>(status->get<std::int64_t>());
    }
  }
  if (number) {
    // For example, 3 gives "pending_deletion" and not accepting, and 12 gives "unknown". Only 0
    // accepts jobs.
    printer.state = *number < PRINTER_STATUS_NAMES.size()
                        ? std::string(PRINTER_STATUS_NAMES[*number])
                        : std::string("unknown");
    printer.accepting = *number == 0;
  }
  printer.driver = text_of(item, "DriverName");
  return printer;
}

bool spooler_running_from(const std::optional<std::string>& output) {
  // For example, " running\r\n" counts as running, while a failed run counts as not running.
  return output && equals_ascii_ci(trim_unicode(*output), "Running");
}

std::optional<std::string> default_printer_from(const std::optional<std::string>& output) {
  if (!output) return std::nullopt;
  const auto name = trim_unicode(*output);
  // Output that is only white space counts as no default printer.
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::vector<Printer> printers_from(const std::optional<std::string>& output) {
  std::vector<Printer> printers;
  // A failed run yields no printers without a warning; only output that cannot be parsed logs one.
  if (!output) return printers;
  const auto items = listing_items(*output);
  if (!items) {
    log::get(kLogTarget).warn("printing/windows: failed to parse JSON");
    return printers;
  }
  for (const auto& item : *items) {
    // Items that parse_printer rejects are dropped without a warning.
    if (auto printer = parse_printer(item)) printers.push_back(std::move(*printer));
  }
  return printers;
}

PrintingInfo collect_printing() {
  PrintingInfo info;
  // The three runs are independent, so a failure empties only its own field.
  info.spooler_running = spooler_running_from(run_powershell(kSpoolerScript));
  info.printers = printers_from(run_powershell(kGetPrinterScript));
  info.default_printer = default_printer_from(run_powershell(kDefaultPrinterScript));
  return info;
}

}  // namespace velto::collectors
