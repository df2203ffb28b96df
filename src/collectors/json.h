// The two JSON forms of the report.
#pragma once

#include "collectors/model.h"

#include <nlohmann/json.hpp>

#include <string>

namespace velto::collectors {

// Page form: members in declared order, written in one pass without a tree.
std::string serialize_report(const DiagnosticReport& report);

// Server form: a tree whose objects are ordered by key (nlohmann::json keeps std::map order).
nlohmann::json report_to_value(const DiagnosticReport& report);

}  // namespace velto::collectors
