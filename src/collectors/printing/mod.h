// The printing collector: the spooler's state, the printers and the default printer.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "collectors/model.h"

namespace velto::collectors {

inline constexpr const char* kSpoolerScript = "(Get-Service Spooler).Status";
inline constexpr const char* kGetPrinterScript =
    "Get-Printer | Select-Object Name,PortName,PrinterStatus,DriverName | ConvertTo-Json -Compress";
inline constexpr const char* kDefaultPrinterScript =
    "(Get-CimInstance Win32_Printer | Where-Object { $_.Default -eq $true }).Name";

// Get-Printer's status numbers 0 to 7; higher numbers are "unknown".
inline constexpr std::array<std::string_view, 8> PRINTER_STATUS_NAMES{
    "normal",    "paused",    "error",       "pending_deletion",
    "paper_jam", "paper_out", "manual_feed", "paper_problem",
};

// Thread body of the collection run (the run logs the start line before calling it).
PrintingInfo collect_printing();

// Nothing when the item is not an object or has no text "Name".
std::optional<Printer> parse_printer(const nlohmann::json& item);

// The spooler query's output counts as running when it trims to "Running" in any ASCII case.
bool spooler_running_from(const std::optional<std::string>& output);

// The trimmed default-printer output; nothing when empty.
std::optional<std::string> default_printer_from(const std::optional<std::string>& output);

// The printers from the listing's runner result; unreadable output logs the warning.
std::vector<Printer> printers_from(const std::optional<std::string>& output);

// Unicode white space trimmed at both ends of a UTF-8 text.
std::string_view trim_unicode(std::string_view text);

}  // namespace velto::collectors
