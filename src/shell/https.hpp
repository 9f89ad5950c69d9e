// HTTPS requests of the updater, with libcurl: the system's certificate authorities, https only (also
// after redirects), time limits, and a cap on the size of what is received.
// Each request runs in a short-lived child of the program (the same executable, started with
// HTTPS_HELPER_ARGUMENT), which loads libcurl and its TLS libraries itself: once loaded they could never
// leave this long-running process (OpenSSL stays until exit), for a check made once an hour.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// Every `main` that may run requests calls this first: started as the request child it runs the request
// and returns the exit status; otherwise nullopt and the program goes on.
inline constexpr std::string_view HTTPS_HELPER_ARGUMENT = "--kelvo-https-request";
std::optional<int> run_https_helper(int argc, char** argv);

}  // namespace kelvo::shell
