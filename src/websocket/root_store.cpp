// Root certificates from the environment's file and directories, or from the platform's store.
#include "websocket/root_store.h"

#include "websocket/root_store/platform.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace velto::websocket {

namespace {

namespace fs = std::filesystem;

// Splits on ';' and drops empty parts: "a;;b;" gives a and b, and "" gives nothing.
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

// Reads the whole file as bytes. It gives nothing only when the file cannot be opened, so an empty
// file gives empty text.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void load_pem_file(const std::string& path, RootCertificates& into) {
  // The path is taken as UTF-8. A file that opens but holds no certificate adds no error.
  const auto text = read_file(fs::u8path(path));
  if (!text) {
    into.errors.push_back("failed to open file \"" + path + "\"");
    return;
  }
  detail::append_pem_certificates(*text, into);
}

}  // namespace

// Every regular file of the directory, as OpenSSL's hashed folders and plain folders of PEM
// files both hold their certificates that way.
void detail::load_pem_directory(const std::string& dir, RootCertificates& into) {
  // Only a failure to open the directory is recorded. Entries whose type cannot be read and files
  // that cannot be opened are skipped silently.
  std::error_code ec;
  fs::directory_iterator it(fs::u8path(dir), ec);
  if (ec) {
    into.errors.push_back("failed to read directory \"" + dir + "\": " + ec.message());
    return;
  }
  for (const auto& entry : it) {
    std::error_code type_ec;
    // is_regular_file follows symbolic links, so the links of a hashed folder count.
    if (!entry.is_regular_file(type_ec)) continue;
    if (const auto text = read_file(entry.path())) detail::append_pem_certificates(*text, into);
  }
}

RootCertificates load_root_certificates() {
  RootCertificates roots;
  const auto file = detail::environment_value("SSL_CERT_FILE");
  const auto dirs = detail::environment_value("SSL_CERT_DIR");
  // Either variable, even set to empty text, replaces the system store. With SSL_CERT_FILE="" and
  // SSL_CERT_DIR unset, the result has no certificates and no errors.
  if (file || dirs) {
    if (file && !file->empty()) load_pem_file(*file, roots);
    if (dirs) {
      for (const auto& dir : split_dirs(*dirs)) detail::load_pem_directory(dir, roots);
    }
    return roots;
  }
  detail::load_system_roots(roots);
  return roots;
}

std::string no_roots_detail(const std::vector<std::string>& errors) {
  std::string out = "no native root CA certificates found (errors: [";
  // Errors {"a", "b"} give "no native root CA certificates found (errors: [a, b])".
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i) out += ", ";
    out += errors[i];
  }
  out += "])";
  return out;
}

bool usable_for_server_auth(const std::optional<std::vector<std::string>>& key_usages,
                            bool valid_now) {
  // Validity is checked first. An empty usage list, meaning a certificate marked for no purpose,
  // then fails as well.
  if (!valid_now) return false;
  if (!key_usages) return true;
  return std::find(key_usages->begin(), key_usages->end(), kServerAuthOid) != key_usages->end();
}

}  // namespace velto::websocket
