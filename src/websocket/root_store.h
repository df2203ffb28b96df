// The TLS root store for the support-server connection: SSL_CERT_FILE / SSL_CERT_DIR replace
// the system store when either is set (even to empty text); otherwise the system's CA store.
#pragma once

#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace velto::websocket {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using Certificate = std::unique_ptr<X509, X509Free>;

struct RootCertificates {
  std::vector<Certificate> certificates;
  std::vector<std::string> errors;  // loading errors, logged as warnings by the caller
};

// Reads the store now (it is read anew for every connection).
RootCertificates load_root_certificates();

// PEM certificates of one file; errors appended.
void load_pem_file(const std::string& path, RootCertificates& into);

// "no native root CA certificates found (errors: [...])"
std::string no_roots_detail(const std::vector<std::string>& errors);

}  // namespace velto::websocket
