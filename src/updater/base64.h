// Standard Base64 (with padding) decoding for keys and signatures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto::updater {

// Decodes standard-alphabet Base64 whose length is a multiple of 4, "=" only as padding at
// the end. Nothing for any other input.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace velto::updater
