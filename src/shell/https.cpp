/*
 * Performs each request in a child copy of the program and brings its outcome back through a pipe.
 * In the parent, https_get and https_download hand their arguments to run_child, which spawns the
 * executable, reads the child's output to its end and turns it into a reply or an error. In the
 * child, run_https_helper recognises those arguments and calls get_here or download_here, which
 * load libcurl, run perform and print one answer. The two sides share only the argument order and
 * the answer format, so a change to either must be made on both.
 */
#include "shell/https.hpp"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

extern char** environ;

namespace kelvo::shell {

namespace {

using platform::Error;

// These limits are `long` because curl_easy_setopt is variadic and reads its numeric options as
// `long`; an `int` would not be converted.
constexpr long kConnectSeconds = 15;
// Below 1 KiB/s for a minute, a transfer is given up.
constexpr long kLowSpeedBytes = 1024;
constexpr long kLowSpeedSeconds = 60;

// ------------------------------------------------------------ in the child: libcurl

// The calls made into libcurl, found at run time: the program does not link it.
struct CurlCalls {
  // The types come from the curl header, so calls through these pointers are checked at compile
  // time although the addresses are found at run time.
  decltype(&curl_global_init) global_init;
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_easy_cleanup) easy_cleanup;
};

platform::Result<CurlCalls> load_curl() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!library) return Error{std::string("cannot load libcurl: ") + dlerror()};
  // Every slot starts null, and one missing symbol turns `found` false for good, so no partly
  // filled table is ever returned.
  CurlCalls calls{};
  bool found = true;
  auto find = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
    found = found && slot;
  };
  find(calls.global_init, "curl_global_init");
  find(calls.easy_init, "curl_easy_init");
  find(calls.easy_setopt, "curl_easy_setopt");
  find(calls.easy_perform, "curl_easy_perform");
  find(calls.easy_getinfo, "curl_easy_getinfo");
  find(calls.easy_strerror, "curl_easy_strerror");
  find(calls.easy_cleanup, "curl_easy_cleanup");
  if (!found) return Error{"libcurl lacks a call the updater needs"};
  // Global initialisation comes before any easy handle is made. The library is never closed, since
  // the returned pointers lead into it.
  calls.global_init(CURL_GLOBAL_DEFAULT);
  return calls;
}

// Where a body goes and why receiving stopped. One of `memory` and `file` must be set before the
// transfer; `memory` wins when both are.
struct Sink {
  std::uint64_t max_bytes;
  std::uint64_t received = 0;
  std::string* memory = nullptr;
  std::FILE* file = nullptr;
  bool too_large = false;
  bool write_failed = false;
};

// libcurl calls this for each piece of the body. Returning fewer bytes than it was given makes
// libcurl abort, and the flag set beforehand tells perform the reason.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  std::size_t bytes = size * count;
  sink->received += bytes;
  // The total is counted before the piece is stored, so nothing beyond the cap is kept. With a cap
  // of 100, pieces of 60 and 40 pass; one more byte makes 101 and stops the transfer.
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
platform::Result<long> perform(const CurlCalls& curl, const std::string& url, long total_seconds, bool fail_on_error,
                               Sink& sink) {
  // The handle is released through the loaded cleanup call on every return path.
  std::unique_ptr<CURL, decltype(curl.easy_cleanup)> request(curl.easy_init(), curl.easy_cleanup);
  if (!request) return Error{"cannot start a request"};
  CURL* handle = request.get();
  curl.easy_setopt(handle, CURLOPT_URL, url.c_str());
  // The second option covers redirects: without it, a redirect could lead to a protocol other than
  // https.
  curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
  curl.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
  curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl.easy_setopt(handle, CURLOPT_TIMEOUT, total_seconds);
  curl.easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
  curl.easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl.easy_setopt(handle, CURLOPT_USERAGENT, "Kelvo-updater");
  if (fail_on_error) curl.easy_setopt(handle, CURLOPT_FAILONERROR, 1L);  // a 4xx or 5xx status is an error
  curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, receive);
  curl.easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
  char detail[CURL_ERROR_SIZE] = "";
  curl.easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
  CURLcode code = curl.easy_perform(handle);
  // The sink's flags are examined before `code`, because libcurl reports both aborts as the same
  // general write error.
  if (sink.too_large) return Error{url + " is larger than " + std::to_string(sink.max_bytes) + " bytes"};
  if (sink.write_failed) return Error{"cannot write the download of " + url};
  // The error buffer stays empty when libcurl has no details to give; the generic text for the
  // code is used then.
  if (code != CURLE_OK) return Error{"cannot fetch " + url + ": " + (*detail ? detail : curl.easy_strerror(code))};
  long status = 0;
  curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// What the child writes on its standard output: "S<status>\n" and the body, or "E" and the error.
bool write_all(int fd, std::string_view data) {
  // A pipe may take only part of the data, so the rest is offered again until nothing is left. An
  // interrupted call is repeated.
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The exit status is 0 when the answer was written in full, even if that answer is an error; 1
// means that the writing itself failed.
int answer(const platform::Result<long>& status, std::string_view body) {
  if (!status) return write_all(STDOUT_FILENO, "E" + status.error().message) ? 0 : 1;
  return write_all(STDOUT_FILENO, "S" + std::to_string(*status) + "\n") && write_all(STDOUT_FILENO, body) ? 0 : 1;
}

int get_here(const std::string& url, std::uint64_t max_bytes) {
  auto curl = load_curl();
  if (!curl) return answer(curl.error(), {});
  std::string body;
  Sink sink{max_bytes};
  sink.memory = &body;
  // HTTP error statuses are not turned into errors here: a 404 reaches the caller as status 404
  // with its body.
  auto status = perform(*curl, url, 60, false, sink);  // before `body` is read
  return answer(status, body);
}

int download_here(const std::string& url, const std::string& file, std::uint64_t max_bytes) {
  // The file first: a folder that cannot be written ends the request before the network is asked.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return answer(Error{"cannot write " + file + ": " + std::strerror(errno)}, {});
  auto curl = load_curl();
  if (!curl) {
    std::fclose(out);
    return answer(curl.error(), {});
  }
  Sink sink{max_bytes};
  sink.file = out;
  // The whole download may take 1800 seconds, against 60 for a body kept in memory.
  auto status = perform(*curl, url, 30 * 60, true, sink);
  // fclose writes out what is still buffered, so a full disk may only show here. Its result is
  // kept and reported below if nothing failed earlier.
  bool closed = std::fclose(out) == 0;
  // Statuses from 400 up have already failed in perform; this also refuses the others outside 2xx,
  // such as a 304.
  if (status && (*status < 200 || *status > 299)) status = Error{url + " answered with status " + std::to_string(*status)};
  if (status && !closed) status = Error{"cannot write " + file};
  return answer(status, {});
}

// ------------------------------------------------------------ in the program: the child

// Starts this same executable as the request child and reads its answer.
platform::Result<HttpReply> run_child(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"kelvo", std::string(HTTPS_HELPER_ARGUMENT)});
  // The pointers lead into the strings of `arguments`, which must not change from here until the
  // spawn. The list ends with a null pointer, as exec requires.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int out[2];
  // Both ends close at exec. The copy made on standard output below does not inherit that flag, so
  // it is the child's only way to the pipe.
  if (::pipe2(out, O_CLOEXEC) != 0) return Error{std::string("cannot start the request: ") + std::strerror(errno)};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Nothing else of this process's (windows' sockets, state files) reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  pid_t child = 0;
  // /proc/self/exe: the running program's own file, even after an update was renamed over it.
  int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  // The parent's write end is closed next; while it stayed open, the read loop would never see the
  // end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // posix_spawn returns its error number instead of setting `errno`.
  if (spawned != 0) {
    ::close(out[0]);
    return Error{std::string("cannot start the request: ") + std::strerror(spawned)};
  }
  std::string output;
  char buffer[65536];
  // The output is drained before the child is waited for: a body larger than the pipe's capacity
  // would otherwise block the child while the parent waited for its exit.
  for (;;) {
    ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int wait_status = 0;
  while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  if (output.starts_with('E')) return Error{output.substr(1)};
  // For "S200\nhello", the digits between the first character and the line end give 200, and
  // "hello" is the body. Later newlines belong to the body.
  std::size_t line_end = output.find('\n');
  long status = 0;
  if (!output.starts_with('S') || line_end == std::string::npos ||
      std::from_chars(output.data() + 1, output.data() + line_end, status).ec != std::errc{}) {
    return Error{"the request ended without an answer"};
  }
  return HttpReply{status, output.substr(line_end + 1)};
}

std::optional<std::uint64_t> parse_size(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: "12x", an empty text and a value too large for 64 bits are
  // all absent.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

platform::Result<HttpReply> https_get(const std::string& url, std::uint64_t max_bytes) {
  return run_child({"get", url, std::to_string(max_bytes)});
}

platform::Status https_download(const std::string& url, const std::filesystem::path& file, std::uint64_t max_bytes) {
  auto reply = run_child({"download", url, std::to_string(max_bytes), file.string()});
  if (!reply) return reply.error();
  return {};
}

std::optional<int> run_https_helper(int argc, char** argv) {
  // The first two arguments are the program name and the marker that run_child puts in front; the
  // request's own arguments follow.
  if (argc < 2 || argv[1] != HTTPS_HELPER_ARGUMENT) return std::nullopt;
  std::vector<std::string_view> arguments(argv + 2, argv + argc);
  auto max_bytes = arguments.size() >= 3 ? parse_size(arguments[2]) : std::nullopt;
  if (max_bytes && arguments.size() == 3 && arguments[0] == "get") return get_here(std::string(arguments[1]), *max_bytes);
  // The order is command, address, size limit, file, as https_download builds it.
  if (max_bytes && arguments.size() == 4 && arguments[0] == "download") {
    return download_here(std::string(arguments[1]), std::string(arguments[3]), *max_bytes);
  }
  return answer(Error{"a request child with arguments it does not know"}, {});
}

}  // namespace kelvo::shell
