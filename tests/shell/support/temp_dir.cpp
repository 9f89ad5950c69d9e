/*
 * Gives each test its own directory under the system's temporary folder, with helpers to write,
 * read and list files in it, and compresses test data with Brotli.
 */
#include "shell/support/temp_dir.hpp"

#include <brotli/encode.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kelvo::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
  // `mkdtemp` replaces the X characters in place, so it needs the writable buffer, and `pattern`
  // then holds the real path.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(std::string_view name, std::string_view text) const {
  auto file = path_ / std::string(name);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::optional<std::string> TempDir::read(std::string_view name) const { return read_path(path_ / std::string(name)); }

std::optional<std::string> TempDir::read_path(const std::filesystem::path& file) {
  // A directory of that name counts as absent.
  if (!std::filesystem::is_regular_file(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(path_)) names.push_back(item.path().filename().string());
  // Directory iteration has no defined order.
  std::ranges::sort(names);
  return names;
}

std::string brotli_encode(std::string_view bytes) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 64;
  std::string out(size, '\0');
  // `size` goes in as the buffer's capacity and comes back as the compressed length, to which the
  // string is then cut.
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

}  // namespace kelvo::test
