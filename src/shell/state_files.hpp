// The shell's small state files in the per-user application configuration directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::shell {

// The application configuration directory; absent when it cannot be determined (no home directory),
// in which case state files are neither read nor written.
struct ConfigDirectory {
  std::optional<std::filesystem::path> path;

  std::optional<std::filesystem::path> file(std::string_view name) const;
};

// The whole file, or absent when it is missing or cannot be read.
std::optional<std::string> read_state_file(const std::optional<std::filesystem::path>& file);

// Replaces the file with `text`: creates missing folders, writes a temporary file beside it and renames
// it over the old one, so a reader sees the old text or the new one, never a part. False when anything
// failed; the old file is then left as it was, and the first failure of the process is reported in one
// line on standard error, naming the file and the cause.
bool write_state_file(const std::optional<std::filesystem::path>& file, std::string_view text);

std::string_view trim_ascii_whitespace(std::string_view text);

}  // namespace kelvo::shell
