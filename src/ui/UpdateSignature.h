// Signatures of update packages in the format of the minisign tool (Ed25519), checked with libsodium.
//
// A public key is minisign's public-key text: an optional "untrusted comment:" line and one base64 line
// of "Ed" + 8-byte key id + 32-byte Ed25519 key. A signature file is an "untrusted comment:" line, a
// base64 line of the algorithm ("ED": the signature covers the BLAKE2b-512 hash of the file; "Ed", the
// legacy form: it covers the file itself) + key id + 64-byte signature, a "trusted comment:" line and a
// base64 line of the 64-byte signature of (signature + trusted comment text).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace lwb {

struct MinisignPublicKey {
  std::array<unsigned char, 8> KeyId{};
  std::array<unsigned char, 32> Key{};
};

// The key of minisign's public-key text; nothing (and why in *error) when it is not one.
std::optional<MinisignPublicKey> ParseMinisignPublicKey(const std::string& text, std::string* error = nullptr);

// Checks the file at `path` against the text of its signature file. Empty when the signature is good
// (and its trusted comment, which the signature covers, in *trustedComment); otherwise what failed, in
// words for the user.
std::string VerifyMinisignFile(const std::string& path, const std::string& signatureText,
                               const MinisignPublicKey& key, std::string* trustedComment = nullptr);

// The key id as minisign prints it (16 upper-case hex digits, last byte first).
std::string MinisignKeyIdText(const std::array<unsigned char, 8>& id);

}  // namespace lwb
