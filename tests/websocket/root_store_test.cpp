// The root store's sources: the environment's file and folders replace the system store.
#include "websocket/root_store.h"

#include "support/fake_programs.h"
#include "websocket/root_store/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace velto::websocket {
namespace {

using testing::set_env;
using testing::unset_env;

std::string tls_dir() { return std::string(VELTO_TEST_FIXTURES) + "/tls"; }

std::string der_of(const std::string& fixture) {
  std::ifstream in(tls_dir() + "/" + fixture, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RootCertificates parsed;
  EXPECT_EQ(detail::append_pem_certificates(text, parsed), 1u) << fixture;
  return parsed.certificates.empty() ? std::string() : parsed.certificates.front();
}

bool holds(const RootCertificates& roots, const std::string& der) {
  return std::find(roots.certificates.begin(), roots.certificates.end(), der) !=
         roots.certificates.end();
}

TEST(ServerAuthFilter, UnrestrictedOrServerAuthAndValidNow) {
  using Usages = std::optional<std::vector<std::string>>;
  const struct {
    Usages usages;
    bool valid_now;
    bool usable;
  } cases[] = {
      {std::nullopt, true, true},
      {std::nullopt, false, false},
      {std::vector<std::string>{"1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.1"}, true, true},
      {std::vector<std::string>{"1.3.6.1.5.5.7.3.1"}, false, false},
      {std::vector<std::string>{"1.3.6.1.5.5.7.3.2"}, true, false},
      {std::vector<std::string>{"1.3.6.1.5.5.7.3.10"}, true, false},  // no prefix matching
      {std::vector<std::string>{}, true, false},                      // usable for nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(usable_for_server_auth(c.usages, c.valid_now), c.usable)
        << (c.usages ? c.usages->size() : 99) << " " << c.valid_now;
  }
}

TEST(PemCertificates, EveryBlockAndNothingElse) {
  const std::string text =
      "junk\n" + std::string("-----BEGIN PRIVATE KEY-----\nAAAA\n") + "-----END PRIVATE KEY-----\n";
  RootCertificates none;
  EXPECT_EQ(detail::append_pem_certificates(text, none), 0u);
  EXPECT_TRUE(none.certificates.empty());
  EXPECT_FALSE(der_of("ca.pem").empty());
  EXPECT_NE(der_of("ca.pem"), der_of("other-ca.pem"));
}

class RootStoreSources : public ::testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  static void clear() {
    unset_env("SSL_CERT_FILE");
    unset_env("SSL_CERT_DIR");
  }
};

TEST_F(RootStoreSources, FileAloneReplacesTheSystemStore) {
  set_env("SSL_CERT_FILE", tls_dir() + "/ca.pem");
  const RootCertificates roots = load_root_certificates();
  ASSERT_EQ(roots.certificates.size(), 1u);
  EXPECT_EQ(roots.certificates[0], der_of("ca.pem"));
  EXPECT_TRUE(roots.errors.empty());
}

TEST_F(RootStoreSources, FolderListIsSplitOnSemicolonsAndAMissingFolderIsAnError) {
  set_env("SSL_CERT_DIR", "/nonexistent-roots;;" + tls_dir());
  const RootCertificates roots = load_root_certificates();
  EXPECT_TRUE(holds(roots, der_of("ca.pem")));
  EXPECT_TRUE(holds(roots, der_of("other-ca.pem")));
  ASSERT_EQ(roots.errors.size(), 1u);
  EXPECT_EQ(roots.errors[0].rfind("failed to read directory \"/nonexistent-roots\": ", 0), 0u)
      << roots.errors[0];
}

TEST_F(RootStoreSources, FileAndFoldersTogether) {
  set_env("SSL_CERT_FILE", tls_dir() + "/other-ca.pem");
  set_env("SSL_CERT_DIR", tls_dir());
  const RootCertificates roots = load_root_certificates();
  EXPECT_EQ(
      std::count(roots.certificates.begin(), roots.certificates.end(), der_of("other-ca.pem")), 2);
}

TEST_F(RootStoreSources, EmptyValuesStillReplaceTheSystemStore) {
  set_env("SSL_CERT_DIR", "");
  const RootCertificates roots = load_root_certificates();
  EXPECT_TRUE(roots.certificates.empty());
  EXPECT_TRUE(roots.errors.empty());
  EXPECT_EQ(no_roots_detail({"failed to open file \"x\"", "b"}),
            "no native root CA certificates found (errors: [failed to open file \"x\", b])");
  EXPECT_EQ(no_roots_detail({}), "no native root CA certificates found (errors: [])");
}

TEST_F(RootStoreSources, WithoutVariablesTheSystemStoreAnswers) {
  const RootCertificates roots = load_root_certificates();
  EXPECT_FALSE(roots.certificates.empty());
  EXPECT_FALSE(holds(roots, der_of("ca.pem")));  // the test authority is ours alone
}

}  // namespace
}  // namespace velto::websocket
