// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(std::string_view name, std::string_view text) const;
  // The file's text, or absent when it does not exist.
  std::optional<std::string> read(std::string_view name) const;
  static std::optional<std::string> read_path(const std::filesystem::path& file);
  // Names of the files in the folder, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

// Brotli stream of `bytes`, for tables built by tests.
std::string brotli_encode(std::string_view bytes);

}  // namespace kelvo::test
