// PEM decoding with OpenSSL, and the system CA bundle (or its hashed folder) as the store.
#include "websocket/root_store/platform.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace velto::websocket::detail {

namespace {

// i2d_X509 allocates the buffer itself when der is null; empty text stands for a failed encoding.
std::string to_der(X509* cert) {
  unsigned char* der = nullptr;
  const int length = i2d_X509(cert, &der);
  if (length <= 0) return {};
  std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  return out;
}

}  // namespace

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  // Unset gives nothing, while a variable set to empty text gives an empty string.
  if (!value) return std::nullopt;
  return std::string(value);
}

std::size_t append_pem_certificates(std::string_view text, RootCertificates& into) {
  // The BIO reads text in place, so text must outlive it; its size is cast to int.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
  std::size_t count = 0;
  // Each read yields the next certificate, which is freed once its DER copy is taken. The loop
  // stops at the first read that yields none, the end of the text included.
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    std::string der = to_der(cert);
    X509_free(cert);
    // A certificate that cannot be re-encoded is dropped and not counted.
    if (der.empty()) continue;
    into.certificates.push_back(std::move(der));
    ++count;
  }
  ERR_clear_error();  // the end of the text also leaves an error behind
  return count;
}

void load_system_roots(RootCertificates& into) {
  // The bundle is used if it opens. Only otherwise is the default directory read, and a missing
  // bundle adds no error.
  const std::string bundle = X509_get_default_cert_file();
  std::ifstream in(bundle, std::ios::binary);
  if (in) {
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    append_pem_certificates(text, into);
    return;
  }
  load_pem_directory(X509_get_default_cert_dir(), into);
}

}  // namespace velto::websocket::detail
