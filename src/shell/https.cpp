#include "shell/https.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace kelvo::shell {

namespace {

using platform::Error;

constexpr long kConnectSeconds = 15;
// Below 1 KiB/s for a minute, a transfer is given up.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 60;

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Curl = std::unique_ptr<CURL, CurlDeleter>;

Curl new_request(const std::string& url, long total_seconds) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  Curl curl(curl_easy_init());
  if (!curl) return curl;
  CURL* handle = curl.get();
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // runs on a worker thread
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, total_seconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(handle, CURLOPT_USERAGENT, "Kelvo-updater");
  return curl;
}

struct Sink {
  std::uint64_t max_bytes;
  std::uint64_t received = 0;
  std::string* memory = nullptr;
  std::FILE* file = nullptr;
  bool too_large = false;
  bool write_failed = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t bytes = size * count;
  sink->received += bytes;
  if (sink->received > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // aborts the transfer
  }
  if (sink->memory) {
    sink->memory->append(data, bytes);
    return bytes;
  }
  if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
    sink->write_failed = true;
    return 0;
  }
  return bytes;
}

// Runs the request into `sink`; the status, or the error that stopped it.
platform::Result<long> perform(CURL* handle, Sink& sink, const std::string& url) {
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  char detail[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  CURLcode code = curl_easy_perform(handle);
  if (sink.too_large) return Error{url + " is larger than " + std::to_string(sink.max_bytes) + " bytes"};
  if (sink.write_failed) return Error{"cannot write the download of " + url};
  if (code != CURLE_OK) return Error{"cannot fetch " + url + ": " + (*detail ? detail : curl_easy_strerror(code))};
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

platform::Result<HttpReply> https_get(const std::string& url, std::uint64_t max_bytes) {
  Curl curl = new_request(url, 60);
  if (!curl) return Error{"cannot start a request"};
  HttpReply reply;
  Sink sink{max_bytes};
  sink.memory = &reply.body;
  auto status = perform(curl.get(), sink, url);
  if (!status) return status.error();
  reply.status = *status;
  return reply;
}

platform::Status https_download(const std::string& url, const std::filesystem::path& file, std::uint64_t max_bytes) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return Error{"cannot write " + file.string() + ": " + std::strerror(errno)};
  Curl curl = new_request(url, 30 * 60);
  if (!curl) {
    std::fclose(out);
    return Error{"cannot start a request"};
  }
  curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);  // a 4xx or 5xx status is an error
  Sink sink{max_bytes};
  sink.file = out;
  auto status = perform(curl.get(), sink, url);
  bool closed = std::fclose(out) == 0;
  if (!status) return status.error();
  if (*status < 200 || *status > 299) return Error{url + " answered with status " + std::to_string(*status)};
  if (!closed) return Error{"cannot write " + file.string()};
  return {};
}

}  // namespace kelvo::shell
