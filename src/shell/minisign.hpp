// Minisign signatures of update packages: the public-key file and the signature file as minisign writes
// them, checked with Ed25519 over the package (legacy "Ed") or over its BLAKE2b-512 digest (prehashed
// "ED"), and the global signature that covers the trusted comment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace kelvo::shell {

// `public_key_file` and `signature_file` are the files' texts (not their Base64 wrapping).
// The package is read from `package`. Gives the signature's trusted comment, which the signer vouches for
// with the package; the error says which check failed.
platform::Result<std::string> verify_minisign(std::string_view public_key_file, std::string_view signature_file,
                                 const std::filesystem::path& package);

// Decodes standard Base64 (padding optional, no spaces); absent when the text is not Base64.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace kelvo::shell
