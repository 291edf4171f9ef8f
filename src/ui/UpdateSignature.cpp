/*
 * Reads minisign public keys and checks files against minisign signatures with libsodium. Lines
 * and Base64 turn the text of keys and signatures into exact byte counts. VerifyMinisignFile
 * compares the key id, then verifies the signature over the file or its BLAKE2b-512 hash, and then
 * verifies the global signature over the signature bytes plus the trusted comment. libsodium is
 * initialised once, on first use.
 */
#include "ui/UpdateSignature.h"

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace lwb {

namespace {

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The lines of a text, trimmed, empty ones dropped.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trimmed(line);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// The buffer holds three bytes beyond `expected`, so a longer decode either fails in libsodium or
// fails the length test instead of being cut short. Example: a public key must decode to exactly
// 42 bytes.
bool Base64(const std::string& text, std::vector<unsigned char>& out, size_t expected) {
  out.assign(expected + 3, 0);
  size_t len = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len != expected)
    return false;
  out.resize(len);
  return true;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The static is initialised once, so a failed sodium_init stays failed for the rest of the run.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

// Example: the bytes 01 02 … 08 print as "0807060504030201".
std::string MinisignKeyIdText(const std::array<unsigned char, 8>& id) {
  std::string out;
  char buf[3];
  for (size_t i = id.size(); i-- > 0;) {
    std::snprintf(buf, sizeof buf, "%02X", id[i]);
    out += buf;
  }
  return out;
}

std::optional<MinisignPublicKey> ParseMinisignPublicKey(const std::string& text, std::string* error) {
  auto fail = [error](const char* why) {
    if (error) *error = why;
    return std::nullopt;
  };
  std::string keyLine;
  // The last line that is not a comment is taken as the key.
  for (const std::string& line : Lines(text))
    if (!StartsWith(line, "untrusted comment:")) keyLine = line;
  if (keyLine.empty()) return fail("No public key for updates is set.");
  std::vector<unsigned char> raw;
  // Bytes 0–1 are the algorithm, 2–9 the key id and 10–41 the Ed25519 key.
  if (!Base64(keyLine, raw, 42) || raw[0] != 'E' || raw[1] != 'd')
    return fail("The public key for updates is not a minisign public key.");
  MinisignPublicKey key;
  std::copy(raw.begin() + 2, raw.begin() + 10, key.KeyId.begin());
  std::copy(raw.begin() + 10, raw.end(), key.Key.begin());
  return key;
}

std::string VerifyMinisignFile(const std::string& path, const std::string& signatureText,
                               const MinisignPublicKey& key, std::string* trustedComment) {
  if (!SodiumReady()) return "The signature check could not be started.";
  const std::vector<std::string> lines = Lines(signatureText);
  // Blank lines are dropped first, so exactly four non-empty lines must remain.
  if (lines.size() != 4 || !StartsWith(lines[0], "untrusted comment:") || !StartsWith(lines[2], "trusted comment: "))
    return "The signature file is not a minisign signature.";
  std::vector<unsigned char> sig, global;
  if (!Base64(lines[1], sig, 74) || !Base64(lines[3], global, 64))
    return "The signature file is not a minisign signature.";
  const bool prehashed = sig[0] == 'E' && sig[1] == 'D';
  if (!prehashed && !(sig[0] == 'E' && sig[1] == 'd')) return "The signature uses an unknown algorithm.";
  if (!std::equal(key.KeyId.begin(), key.KeyId.end(), sig.begin() + 2)) {
    std::array<unsigned char, 8> id{};
    std::copy(sig.begin() + 2, sig.begin() + 10, id.begin());
    return "The package was signed with another key (key id " + MinisignKeyIdText(id) + ", expected " +
           MinisignKeyIdText(key.KeyId) + ").";
  }

  std::ifstream in(path, std::ios::binary);
  if (!in) return "The downloaded package could not be read.";
  std::vector<char> buffer(1 << 16);
  std::vector<unsigned char> message;
  crypto_generichash_state state;
  // The hashed form streams the file through BLAKE2b with a 64-byte result. The legacy form holds
  // the whole file in memory.
  if (prehashed) crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // gcount also counts the short last read that sets eof, so the final bytes are not lost.
    const auto got = static_cast<size_t>(in.gcount());
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    if (prehashed)
      crypto_generichash_update(&state, bytes, got);
    else
      message.insert(message.end(), bytes, bytes + got);
  }
  if (in.bad()) return "The downloaded package could not be read.";
  if (prehashed) {
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, message.data(), message.size());
  }
  if (crypto_sign_verify_detached(sig.data() + 10, message.data(), message.size(), key.Key.data()) != 0)
    return "The signature of the package does not match.";

  // The trusted comment is signed together with the signature.
  const std::string comment = lines[2].substr(std::string("trusted comment: ").size());
  // The global signature covers the 64 signature bytes followed by the comment text after "trusted
  // comment: ".
  std::vector<unsigned char> signedComment(sig.begin() + 10, sig.end());
  signedComment.insert(signedComment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global.data(), signedComment.data(), signedComment.size(), key.Key.data()) != 0)
    return "The trusted comment of the signature does not match.";
  if (trustedComment) *trustedComment = comment;
  return {};
}

}  // namespace lwb
