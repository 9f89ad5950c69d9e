/*
 * Parses a minisign public key and signature, then checks a package file against them with
 * libsodium. `verify_minisign` drives the work: both texts are split into lines and decoded from
 * Base64 into fixed-size fields, the key ids are compared, the package is read as the signature's
 * algorithm requires, and two Ed25519 signatures are checked. The first covers the package or its
 * digest, the second covers the first signature plus the trusted comment. The comment is returned
 * after both have passed; a failure at any step ends the check with its own error.
 */
#include "shell/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::shell {

namespace {

using platform::Error;

// The decoded key and signature blobs share one layout: two algorithm letters, this many bytes of
// key id, then the key or signature itself.
constexpr std::size_t kKeyIdSize = 8;
constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix, so the text kept after it starts at the comment's
// first character.
constexpr std::string_view kTrusted = "trusted comment: ";

// The id tells which key a signature names; it is compared before the signature is checked but
// proves nothing by itself.
struct PublicKey {
  std::array<unsigned char, kKeyIdSize> id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

// `signature` covers the package or its digest, chosen by `prehashed`; `global_signature` covers
// `signature` followed by `trusted_comment`.
struct Signature {
  bool prehashed = false;
  std::array<unsigned char, kKeyIdSize> key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

// The lines of a minisign file, without their line ends ("\n" or "\r\n").
std::vector<std::string_view> lines_of(std::string_view text) {
  // The returned views point into `text`, so the caller's buffer must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // The last line may lack a line end. A text that does end in "\n" leaves nothing after it, so
    // it adds no empty line.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::optional<PublicKey> parse_public_key(std::string_view file) {
  auto lines = lines_of(file);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) return std::nullopt;
  auto raw = decode_base64(lines[1]);
  // The blob must be exactly 2 + 8 + 32 = 42 bytes, which makes the fixed-size copies below stay
  // in bounds.
  if (!raw || raw->size() != 2 + kKeyIdSize + crypto_sign_PUBLICKEYBYTES || raw->compare(0, 2, "Ed") != 0) {
    return std::nullopt;
  }
  PublicKey key;
  std::copy_n(raw->begin() + 2, kKeyIdSize, key.id.begin());
  std::copy_n(raw->begin() + 2 + kKeyIdSize, key.key.size(), key.key.begin());
  return key;
}

std::optional<Signature> parse_signature(std::string_view file) {
  auto lines = lines_of(file);
  // Four lines are needed: comment, signature, trusted comment, global signature. Further lines
  // are ignored.
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return std::nullopt;
  auto raw = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // The first blob is 2 + 8 + 64 = 74 bytes and the second is a bare 64-byte signature without
  // letters or key id.
  if (!raw || raw->size() != 2 + kKeyIdSize + crypto_sign_BYTES || !global || global->size() != crypto_sign_BYTES) {
    return std::nullopt;
  }
  Signature signature;
  // The case of the second letter selects the mode: "ED" means the digest was signed, "Ed" the
  // package bytes. Other letters are rejected.
  if (raw->compare(0, 2, "ED") == 0) {
    signature.prehashed = true;
  } else if (raw->compare(0, 2, "Ed") != 0) {
    return std::nullopt;
  }
  std::copy_n(raw->begin() + 2, kKeyIdSize, signature.key_id.begin());
  std::copy_n(raw->begin() + 2 + kKeyIdSize, crypto_sign_BYTES, signature.signature.begin());
  // Stored without its prefix, because the global signature is computed over the comment text
  // alone.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::copy(global->begin(), global->end(), signature.global_signature.begin());
  return signature;
}

// The signed message: the BLAKE2b-512 digest of the package (prehashed) or the package itself, read in
// chunks so that a large package is hashed without being held.
std::optional<std::vector<unsigned char>> signed_message(const std::filesystem::path& package, bool prehashed) {
  std::ifstream in(package, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> message;
  crypto_generichash_state state;
  // No key is given, so this is plain BLAKE2b at its longest output, 64 bytes.
  if (prehashed) crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<char> chunk(1 << 16);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read usually comes up short and sets the stream's fail state, yet its bytes still
    // count; `gcount` gives their number, 0 for an empty file.
    auto count = static_cast<std::size_t>(in.gcount());
    auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
    if (prehashed) {
      crypto_generichash_update(&state, bytes, count);
    } else {
      // In this mode the whole package ends up in memory, since Ed25519 verification needs the
      // full message at once.
      message.insert(message.end(), bytes, bytes + count);
    }
  }
  // Reaching the end of the file is the normal way out of the loop; `bad` singles out a real read
  // error, so a partial message is not returned.
  if (in.bad()) return std::nullopt;
  if (prehashed) {
    message.resize(crypto_generichash_BYTES_MAX);
    crypto_generichash_final(&state, message.data(), message.size());
  }
  return message;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
  if (sodium_init() < 0) return std::nullopt;
  // Four characters give three bytes, so 56 characters need 42; the extra 3 cover the rounding
  // down for unpadded text. The string serves as a byte buffer and may contain zero bytes.
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium can succeed after decoding just a leading part, so the end
  // must also match the end of the text. The unpadded variant is tried when this one fails.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
      return std::nullopt;
    }
  }
  out.resize(length);
  return out;
}

platform::Result<std::string> verify_minisign(std::string_view public_key_file, std::string_view signature_file,
                                 const std::filesystem::path& package) {
  if (sodium_init() < 0) return Error{"cannot initialise libsodium"};
  auto key = parse_public_key(public_key_file);
  if (!key) return Error{"the public key is not a minisign key"};
  auto signature = parse_signature(signature_file);
  if (!signature) return Error{"the signature is not a minisign signature"};
  // Checked before the package is read, so a signature from another key gets its own message and
  // costs no file access.
  if (signature->key_id != key->id) return Error{"the package is signed with another key"};
  auto message = signed_message(package, signature->prehashed);
  if (!message) return Error{"cannot read the package"};
  if (crypto_sign_verify_detached(signature->signature.data(), message->data(), message->size(), key->key.data()) != 0) {
    return Error{"the package's signature does not verify"};
  }
  // The global signature covers the signature and the trusted comment together.
  std::vector<unsigned char> global(signature->signature.begin(), signature->signature.end());
  // The order matters: signature bytes first, then the comment, with nothing between them.
  global.insert(global.end(), signature->trusted_comment.begin(), signature->trusted_comment.end());
  if (crypto_sign_verify_detached(signature->global_signature.data(), global.data(), global.size(), key->key.data()) != 0) {
    return Error{"the signature's trusted comment does not verify"};
  }
  return std::move(signature->trusted_comment);
}

}  // namespace kelvo::shell
