// HTTPS requests of the updater, with libcurl: the system's certificate authorities, https only (also
// after redirects), time limits, and a cap on the size of what is received.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/result.hpp"

namespace kelvo::shell {

struct HttpReply {
  long status = 0;
  std::string body;
};

// A GET whose body is kept in memory; a body larger than `max_bytes` is an error.
platform::Result<HttpReply> https_get(const std::string& url, std::uint64_t max_bytes);
// A GET streamed into `file` (created or truncated); a status other than 2xx, or more than `max_bytes`,
// is an error and leaves whatever was written for the caller to remove.
platform::Status https_download(const std::string& url, const std::filesystem::path& file, std::uint64_t max_bytes);

}  // namespace kelvo::shell
