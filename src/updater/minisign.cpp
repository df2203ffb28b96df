// minisign verification on OpenSSL: Ed25519 for the signatures, BLAKE2b-512 for the
// prehashed form.
#include "updater/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "updater/base64.h"

namespace velto::updater {
namespace {

// The trusted prefix includes its trailing space, so the comment text that the global signature
// covers starts right after it.
constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Lines split at LF, a CR before the LF dropped; a final line end is optional.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // For a\r\nb\n the loop yields a and b; a final LF adds no empty line, but a\n\n yields a and an
  // empty line.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string hex_key_id(const std::uint8_t* id) {
  // minisign shows the id as a little-endian 64-bit number.
  std::string out;
  char buffer[3];
  // Bytes go out from index 7 down to 0, so an id stored as 01 02 ... 08 prints as
  // 0807060504030201; the three-byte buffer holds two hex digits and the terminator.
  for (int i = 7; i >= 0; --i) {
    std::snprintf(buffer, sizeof buffer, "%02X", id[i]);
    out += buffer;
  }
  return out;
}

bool ed25519_verify(const std::array<std::uint8_t, 32>& key, const std::uint8_t* signature,
                    const std::uint8_t* message, std::size_t length) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
      EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Passing no digest gives one-shot Ed25519 over the whole message; any failure setting up the
  // key or context reads as not verifying rather than as an error.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  // Reads exactly 64 signature bytes, so callers pass a pointer into a buffer already checked to
  // hold them.
  return EVP_DigestVerify(ctx.get(), signature, 64, message, length) == 1;
}

std::optional<std::array<std::uint8_t, 64>> blake2b512(std::string_view message) {
  std::array<std::uint8_t, 64> digest{};
  unsigned int length = 0;
  // Fails unless OpenSSL reports all 64 digest bytes written.
  if (EVP_Digest(message.data(), message.size(), digest.data(), &length, EVP_blake2b512(),
                 nullptr) != 1 ||
      length != digest.size()) {
    return std::nullopt;
  }
  return digest;
}

const std::uint8_t* bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

}  // namespace

Expected<MinisignPublicKey> parse_public_key(std::string_view base64_file) {
  const auto file = decode_base64(base64_file);
  if (!file) return fail("public key is not valid Base64");
  const auto lines = split_lines(*file);
  // The Base64 text decodes to the file itself, which must be exactly two lines, the first an
  // untrusted comment.
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return fail("public key is not a minisign public-key file");
  }
  const auto key_line = decode_base64(lines[1]);
  // 42 bytes: the algorithm tag Ed, an 8-byte key id and the 32-byte key, copied out below from
  // offsets 2 and 10.
  if (!key_line || key_line->size() != 42 || key_line->substr(0, 2) != "Ed") {
    return fail("public key line is not an Ed25519 minisign key");
  }
  MinisignPublicKey key;
  std::copy_n(bytes(*key_line) + 2, 8, key.key_id.begin());
  std::copy_n(bytes(*key_line) + 10, 32, key.key.begin());
  return key;
}

Status verify_signature(const MinisignPublicKey& key, std::string_view signature_file,
                        std::string_view message) {
  const auto lines = split_lines(signature_file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return fail("not a minisign signature file");
  }
  // Only empty lines may follow the first four, so trailing line ends pass but any further text is
  // refused.
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (!lines[i].empty()) return fail("not a minisign signature file");
  }
  const auto signature = decode_base64(lines[1]);
  const auto global = decode_base64(lines[3]);
  // 74 bytes: 2 for the algorithm, 8 for the key id, 64 for the signature; the global signature is
  // a bare 64 bytes.
  if (!signature || signature->size() != 74 || !global || global->size() != 64) {
    return fail("malformed minisign signature");
  }
  const std::string algorithm = signature->substr(0, 2);
  if (algorithm != "ED" && algorithm != "Ed") {
    return fail("unsupported signature algorithm");
  }
  // The key id is compared before any cryptography, so a file signed with another key fails with
  // both ids in the message.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), bytes(*signature) + 2)) {
    return fail("signature key id " + hex_key_id(bytes(*signature) + 2) +
                " does not match the public key " + hex_key_id(key.key_id.data()));
  }
  const std::uint8_t* sig = bytes(*signature) + 10;

  bool valid = false;
  // ED signs the BLAKE2b-512 digest of the message, Ed the message itself; a failed digest counts
  // as not verifying.
  if (algorithm == "ED") {
    const auto digest = blake2b512(message);
    valid = digest && ed25519_verify(key.key, sig, digest->data(), digest->size());
  } else {
    valid = ed25519_verify(key.key, sig, reinterpret_cast<const std::uint8_t*>(message.data()),
                           message.size());
  }
  if (!valid) return fail("signature does not verify");

  // The global signature covers the signature and the trusted comment together.
  std::string signed_comment(reinterpret_cast<const char*>(sig), 64);
  signed_comment += lines[2].substr(kTrustedPrefix.size());
  if (!ed25519_verify(key.key, bytes(*global), bytes(signed_comment), signed_comment.size())) {
    return fail("trusted comment signature does not verify");
  }
  return success();
}

}  // namespace velto::updater
