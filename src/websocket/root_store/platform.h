// What the root store needs of each platform: PEM decoding and the system's own store.
#pragma once

#include "websocket/root_store.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velto::websocket::detail {

// An environment variable as set, even to empty text; nothing when unset.
std::optional<std::string> environment_value(const char* name);

// Appends the DER form of every PEM certificate in text; returns how many were found.
std::size_t append_pem_certificates(std::string_view text, RootCertificates& into);

// Every PEM certificate of every regular file in dir (shared, defined once).
void load_pem_directory(const std::string& dir, RootCertificates& into);

// The platform's trusted roots, with their loading errors.
void load_system_roots(RootCertificates& into);

}  // namespace velto::websocket::detail
