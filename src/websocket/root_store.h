// The TLS root store for the support-server connection: SSL_CERT_FILE / SSL_CERT_DIR replace
// the system store when either is set (even to empty text); otherwise the platform's store
// (the current user's "ROOT" store on Windows, the system CA bundle on Linux).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velto::websocket {

struct RootCertificates {
  std::vector<std::string> certificates;  // DER bytes, one entry per certificate
  std::vector<std::string> errors;        // loading errors, logged as warnings by the caller
};

// Reads the store now (it is read anew for every connection).
RootCertificates load_root_certificates();

// "no native root CA certificates found (errors: [...])"
std::string no_roots_detail(const std::vector<std::string>& errors);

// Whether a certificate of the system store may anchor a server's chain: its enhanced key
// usage is unrestricted (nullopt) or lists server authentication, and it is valid now.
bool usable_for_server_auth(const std::optional<std::vector<std::string>>& key_usages,
                            bool valid_now);

inline constexpr std::string_view kServerAuthOid = "1.3.6.1.5.5.7.3.1";

}  // namespace velto::websocket
