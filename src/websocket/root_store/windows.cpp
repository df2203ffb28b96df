// PEM decoding with CryptoAPI, and the current user's "ROOT" store filtered to the roots that
// may anchor a server certificate.
#include "websocket/root_store/windows.h"
#include "websocket/root_store/platform.h"

#include "platform/search/search.h"

#include <windows.h>

#include <wincrypt.h>  // after windows.h, which it needs

#include <memory>

namespace velto::websocket::detail {

namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

std::optional<std::string> pem_block_to_der(std::string_view block) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr) ||
      size == 0) {
    return std::nullopt;
  }
  std::string der(size, '\0');
  if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()),
                            CRYPT_STRING_BASE64HEADER, reinterpret_cast<BYTE*>(der.data()), &size,
                            nullptr, nullptr)) {
    return std::nullopt;
  }
  der.resize(size);
  return der;
}

// nullopt when the certificate may be used for everything; otherwise the listed purposes
// (empty when the store marks it usable for nothing).
std::optional<std::vector<std::string>> key_usages(PCCERT_CONTEXT cert) {
  DWORD size = 0;
  if (!CertGetEnhancedKeyUsage(cert, 0, nullptr, &size)) {
    if (GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND)) return std::nullopt;
    return std::vector<std::string>{};
  }
  std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
  auto* usage = reinterpret_cast<PCERT_ENHKEY_USAGE>(buffer.get());
  SetLastError(ERROR_SUCCESS);
  if (!CertGetEnhancedKeyUsage(cert, 0, usage, &size)) return std::vector<std::string>{};
  if (usage->cUsageIdentifier == 0) {
    // No list at all means unrestricted; an empty list with an error means no purpose.
    if (GetLastError() == static_cast<DWORD>(CRYPT_E_NOT_FOUND)) return std::nullopt;
    return std::vector<std::string>{};
  }
  std::vector<std::string> out;
  for (DWORD i = 0; i < usage->cUsageIdentifier; ++i)
    out.emplace_back(usage->rgpszUsageIdentifier[i]);
  return out;
}

}  // namespace

// Read wide, so a path in any script arrives as UTF-8.
std::optional<std::string> environment_value(const char* name) { return platform::env_var(name); }

std::size_t append_pem_certificates(std::string_view text, RootCertificates& into) {
  std::size_t count = 0;
  std::size_t from = 0;
  while ((from = text.find(kBegin, from)) != std::string_view::npos) {
    const std::size_t end = text.find(kEnd, from + kBegin.size());
    if (end == std::string_view::npos) break;
    const std::size_t block_end = end + kEnd.size();
    if (auto der = pem_block_to_der(text.substr(from, block_end - from))) {
      into.certificates.push_back(std::move(*der));
      ++count;
    }
    from = block_end;
  }
  return count;
}

void load_system_roots(RootCertificates& into) {
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                    CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_READONLY_FLAG, L"ROOT");
  if (!store) {
    into.errors.push_back("failed to open current user certificate store");
    return;
  }
  append_server_auth_roots(store, into);
  CertCloseStore(store, 0);
}

void append_server_auth_roots(void* store, RootCertificates& into) {
  PCCERT_CONTEXT cert = nullptr;
  while ((cert = CertEnumCertificatesInStore(static_cast<HCERTSTORE>(store), cert)) != nullptr) {
    const bool valid_now = CertVerifyTimeValidity(nullptr, cert->pCertInfo) == 0;
    if (!usable_for_server_auth(key_usages(cert), valid_now)) continue;
    into.certificates.emplace_back(reinterpret_cast<const char*>(cert->pbCertEncoded),
                                   cert->cbCertEncoded);
  }
}

}  // namespace velto::websocket::detail
