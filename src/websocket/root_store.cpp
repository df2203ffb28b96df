// Loading PEM root certificates from the environment's file and directories or the system store.
#include "websocket/root_store.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velto::websocket {

namespace {

namespace fs = std::filesystem;

std::size_t load_pem_text(const std::string& text, RootCertificates& into) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
  std::size_t count = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    into.certificates.emplace_back(cert);
    ++count;
  }
  ERR_clear_error();  // the end of the text also leaves an error behind
  return count;
}

std::vector<std::string> split_dirs(const std::string& value) {
  std::vector<std::string> dirs;
  std::size_t start = 0;
  while (start <= value.size()) {
    const std::size_t end = value.find(';', start);
    std::string part =
        value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) dirs.push_back(std::move(part));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return dirs;
}

void load_dir(const std::string& dir, RootCertificates& into) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    into.errors.push_back("failed to read directory \"" + dir + "\": " + ec.message());
    return;
  }
  for (const auto& entry : it) {
    std::error_code type_ec;
    if (!entry.is_regular_file(type_ec)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    if (!in) continue;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    load_pem_text(text, into);
  }
}

}  // namespace

void load_pem_file(const std::string& path, RootCertificates& into) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    into.errors.push_back("failed to open file \"" + path + "\"");
    return;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  load_pem_text(text, into);
}

RootCertificates load_root_certificates() {
  RootCertificates roots;
  const char* file = std::getenv("SSL_CERT_FILE");
  const char* dirs = std::getenv("SSL_CERT_DIR");
  if (file || dirs) {
    if (file && *file) load_pem_file(file, roots);
    if (dirs) {
      for (const auto& dir : split_dirs(dirs)) load_dir(dir, roots);
    }
    return roots;
  }
  const std::string system_file = X509_get_default_cert_file();
  if (fs::exists(system_file)) {
    load_pem_file(system_file, roots);
  } else {
    load_dir(X509_get_default_cert_dir(), roots);
  }
  return roots;
}

std::string no_roots_detail(const std::vector<std::string>& errors) {
  std::string out = "no native root CA certificates found (errors: [";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i) out += ", ";
    out += errors[i];
  }
  out += "])";
  return out;
}

}  // namespace velto::websocket
