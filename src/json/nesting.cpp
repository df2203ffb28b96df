// The checking pass over JSON text.
#include "json/nesting.h"

namespace velto::json {

bool passes(std::string_view text, nlohmann::json_sax<nlohmann::json>& check) {
  return nlohmann::json::sax_parse(text.begin(), text.end(), &check,
                                   nlohmann::json::input_format_t::json, true);
}

}  // namespace velto::json
