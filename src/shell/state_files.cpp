#include "shell/state_files.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kelvo::shell {

std::optional<std::filesystem::path> ConfigDirectory::file(std::string_view name) const {
  if (!path) return std::nullopt;
  return *path / std::string(name);
}

std::optional<std::string> read_state_file(const std::optional<std::filesystem::path>& file) {
  if (!file) return std::nullopt;
  int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return std::nullopt;  // a folder, or an I/O error
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return text;
}

namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// A name no other writer in this process or another one uses at the same time.
std::filesystem::path temporary_beside(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  std::string name = "." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                     std::to_string(counter.fetch_add(1));
  return file.parent_path() / name;
}

}  // namespace

namespace {

// errno of the step that failed; 0 when the file was replaced.
int replace_file(const std::filesystem::path& file, std::string_view text) {
  std::error_code ignored;  // a folder that cannot be made fails the open below, which names the cause
  std::filesystem::create_directories(file.parent_path(), ignored);

  const auto temporary = temporary_beside(file);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  // fsync before rename: after a crash the file holds the old text or the new one, never nothing.
  int error = write_all(fd, text) && ::fsync(fd) == 0 ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

}  // namespace

bool write_state_file(const std::optional<std::filesystem::path>& file, std::string_view text) {
  if (!file) return false;
  const int error = replace_file(*file, text);
  if (error == 0) return true;
  // The shell carries on without its state files, but says so once: what is not saved is gone at the
  // next start.
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) {
    std::fprintf(stderr, "kelvo: cannot save %s: %s\n", file->c_str(), std::strerror(error));
  }
  return false;
}

std::string_view trim_ascii_whitespace(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace kelvo::shell
