// The Windows store filter over a store of our own: unrestricted or server-authentication
// roots that are valid now pass; client-only, expired and no-purpose roots do not.
#include "websocket/root_store.h"

#include "websocket/root_store/platform.h"
#include "websocket/root_store/windows.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <wincrypt.h>  // after windows.h, which it needs

#include <algorithm>
#include <fstream>
#include <iterator>

namespace velto::websocket {
namespace {

std::string der_of(const std::string& fixture) {
  std::ifstream in(std::string(VELTO_TEST_FIXTURES) + "/tls/" + fixture, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RootCertificates parsed;
  detail::append_pem_certificates(text, parsed);
  EXPECT_EQ(parsed.certificates.size(), 1u) << fixture;
  return parsed.certificates.empty() ? std::string() : parsed.certificates.front();
}

PCCERT_CONTEXT add(HCERTSTORE store, const std::string& der) {
  PCCERT_CONTEXT added = nullptr;
  EXPECT_TRUE(CertAddEncodedCertificateToStore(
      store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_NEW, &added));
  return added;
}

// The store's own purpose list for a certificate, as a user sets it in the certificate manager.
void restrict_purposes(PCCERT_CONTEXT cert, std::vector<LPSTR> oids) {
  CERT_ENHKEY_USAGE usage{static_cast<DWORD>(oids.size()), oids.data()};
  EXPECT_TRUE(CertSetEnhancedKeyUsage(cert, &usage));
}

TEST(WindowsRootStore, KeepsOnlyRootsUsableForServerAuthenticationNow) {
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  ASSERT_NE(store, nullptr);
  const std::string unrestricted = der_of("ca.pem");
  const std::string listed = der_of("other-ca.pem");
  const std::string no_purpose = der_of("localhost.pem");
  CertFreeCertificateContext(add(store, unrestricted));
  PCCERT_CONTEXT listed_cert = add(store, listed);
  char server_auth[] = "1.3.6.1.5.5.7.3.1";
  char client_auth[] = "1.3.6.1.5.5.7.3.2";
  restrict_purposes(listed_cert, {client_auth, server_auth});
  CertFreeCertificateContext(listed_cert);
  PCCERT_CONTEXT none_cert = add(store, no_purpose);
  restrict_purposes(none_cert, {});
  CertFreeCertificateContext(none_cert);
  CertFreeCertificateContext(add(store, der_of("client-auth-ca.pem")));
  CertFreeCertificateContext(add(store, der_of("expired-ca.pem")));

  RootCertificates roots;
  detail::append_server_auth_roots(store, roots);
  CertCloseStore(store, 0);

  std::vector<std::string> expected = {unrestricted, listed};
  std::sort(expected.begin(), expected.end());
  std::sort(roots.certificates.begin(), roots.certificates.end());
  EXPECT_EQ(roots.certificates, expected);
}

}  // namespace
}  // namespace velto::websocket
