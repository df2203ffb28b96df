// Verification of minisign signatures (Ed25519) against the updater's public key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "updater/expected.h"

namespace velto::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads the key from the Base64 text of a minisign public-key file (a comment line and a
// key line).
Expected<MinisignPublicKey> parse_public_key(std::string_view base64_file);

// Checks a minisign signature file (four lines: untrusted comment, signature, trusted
// comment, global signature) for these bytes. Both the prehashed ("ED", BLAKE2b-512) and
// the legacy ("Ed") algorithm are accepted; the key id must match and the global
// signature over the trusted comment must verify too. The error says what failed.
Status verify_signature(const MinisignPublicKey& key, std::string_view signature_file,
                        std::string_view message);

}  // namespace velto::updater
