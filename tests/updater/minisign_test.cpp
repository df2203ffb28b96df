// minisign signatures made by the real minisign, checked by our verifier.
#include <gtest/gtest.h>

#include <algorithm>

#include "support.h"
#include "updater/base64.h"
#include "updater/minisign.h"
#include "updater/settings.h"

namespace velto::updater {
namespace {

using namespace test_support;

// Each test gets a fresh folder with two key pairs, key to sign and other as the wrong key, and a
// payload file written in SetUp.
class Minisign : public ::testing::Test {
 protected:
  TempDir dir;
  MinisignKey key = make_minisign_key(dir.path(), "a");
  MinisignKey other = make_minisign_key(dir.path(), "b");
  fs::path file = dir.path() / "payload.bin";
  // The explicit length of 20 keeps the bytes after the embedded NUL, so the signed data is not
  // cut short there.
  std::string payload = std::string("MZ\x90\0\x03 binary \xFF bytes", 20);

  void SetUp() override { write_bytes(file, payload); }

  // A key that fails to parse fails the test and yields an empty key, so the calls that follow
  // still run and report their own failure.
  MinisignPublicKey public_key(const MinisignKey& k) {
    auto parsed = parse_public_key(k.public_base64);
    EXPECT_TRUE(parsed.ok()) << parsed.error();
    return parsed.ok() ? parsed.value() : MinisignPublicKey{};
  }

  // Signs the payload anew on each call, overwriting the same .sig file, and returns the whole
  // signature file text.
  std::string sign(bool legacy, const std::string& comment = "release 0.0.16") {
    const fs::path sig = dir.path() / "payload.bin.sig";
    minisign_sign(key, file, sig, legacy, comment);
    return read_bytes(sig);
  }
};

TEST_F(Minisign, AcceptsPrehashedAndLegacySignatures) {
  for (bool legacy : {false, true}) {
    const std::string sig = sign(legacy);
    // The line after the untrusted comment starts with the base64 of the algorithm bytes, so its
    // first two characters tell a prehashed signature (RU) from a legacy one (RW).
    EXPECT_EQ(sig.find(legacy ? "\nRW" : "\nRU") != std::string::npos, true) << sig;
    const auto verified = verify_signature(public_key(key), sig, payload);
    EXPECT_TRUE(verified.ok()) << (legacy ? "legacy: " : "prehashed: ") << verified.error();
  }
}

TEST_F(Minisign, RejectsOtherBytes) {
  for (bool legacy : {false, true}) {
    const std::string sig = sign(legacy);
    std::string changed = payload;
    // Flipping one bit keeps the length, so only the content differs; the second check appends a
    // byte instead.
    changed[5] ^= 1;
    const auto verified = verify_signature(public_key(key), sig, changed);
    ASSERT_FALSE(verified.ok());
    EXPECT_EQ(verified.error(), "signature does not verify");
    EXPECT_FALSE(verify_signature(public_key(key), sig, payload + "x").ok());
  }
}

TEST_F(Minisign, RejectsAnotherKey) {
  const auto verified = verify_signature(public_key(other), sign(false), payload);
  ASSERT_FALSE(verified.ok());
  // A signature made with key and checked with other's public key must fail on the key id, and the
  // error must say so.
  EXPECT_NE(verified.error().find("key id"), std::string::npos) << verified.error();
}

TEST_F(Minisign, RejectsAnEditedTrustedComment) {
  std::string sig = sign(false, "release 0.0.16");
  // The 14 characters are swapped for 14 others, so the file's layout stays intact and only the
  // signature over the trusted comment can catch the change.
  sig.replace(sig.find("release 0.0.16"), 14, "release 9.9.99");
  const auto verified = verify_signature(public_key(key), sig, payload);
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(verified.error(), "trusted comment signature does not verify");
}

TEST_F(Minisign, RejectsMalformedSignatureFiles) {
  const std::string good = sign(false);
  const std::size_t l1 = good.find('\n');
  const std::size_t l2 = good.find('\n', l1 + 1);
  // l1 and l2 bound the second line; its decoded bytes get a different second algorithm byte and
  // are encoded again, giving well-formed base64 with an algorithm the verifier does not know.
  std::string raw = *decode_base64(good.substr(l1 + 1, l2 - l1 - 1));
  raw[1] = 'X';
  const std::string unknown_algorithm =
      good.substr(0, l1 + 1) + encode_base64(raw) + good.substr(l2);
  // The cases: empty, plain text, no global signature line, a line that is not base64, one far too
  // short, an unknown algorithm, an extra line, and a first line that is a trusted rather than an
  // untrusted comment.
  const std::string cases[] = {
      "",
      "not a signature",
      good.substr(0, good.rfind('\n', good.size() - 2) + 1),  // no global signature line
      good.substr(0, l1 + 1) + "@@@@" + good.substr(l2),
      good.substr(0, l1 + 1) + "RUQ=" + good.substr(l2),
      unknown_algorithm,
      good + "extra line\n",
      "trusted comment: x\n" + good.substr(l1 + 1),
  };
  for (const auto& sig : cases) {
    EXPECT_FALSE(verify_signature(public_key(key), sig, payload).ok()) << sig;
  }
}

TEST_F(Minisign, ReadsThePublicKeyFile) {
  const auto parsed = public_key(key);
  // The file's comment names the key id in hex.
  const std::string file = read_bytes(key.public_file);
  char hex[17] = {};
  // key_id is printed from its last byte to its first, so the hex reads as one little-endian
  // number.
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02X", parsed.key_id[7 - i]);
  // minisign writes the id as a number, without leading zeros.
  std::string id = hex;
  // Strips leading zeros but keeps one digit: 00AB... loses two characters, and for all zeros
  // find_first_not_of gives npos, so the bound size - 1 leaves a single 0.
  id.erase(0, std::min(id.find_first_not_of('0'), id.size() - 1));
  EXPECT_NE(file.find("public key " + id + "\n"), std::string::npos) << file;
  EXPECT_EQ(key.public_base64.size(), 152u);

  const std::string key_line = file.substr(file.find('\n') + 1);
  // Each case breaks the key text: empty, not base64, a comment with no key line, a key line too
  // short, a first line without the comment prefix, and an extra third line.
  const std::string cases[] = {
      "",
      "not base64!",
      encode_base64("untrusted comment: only one line\n"),
      encode_base64(file.substr(0, file.find('\n') + 1) + "RWQ=\n"),
      encode_base64("no comment prefix\n" + key_line),
      encode_base64(file + "third line\n"),
  };
  for (const auto& text : cases) EXPECT_FALSE(parse_public_key(text).ok()) << text;
}

TEST(UpdaterPublicKey, TheBuildsKeyIsAMinisignKey) {
  // The key built into the defaults must parse and have the same base64 length as a key file
  // minisign made.
  const auto settings = UpdaterSettings::defaults();
  EXPECT_EQ(settings.public_key.size(), 152u);
  const auto parsed = parse_public_key(settings.public_key);
  EXPECT_TRUE(parsed.ok()) << parsed.error();
}

}  // namespace
}  // namespace velto::updater
