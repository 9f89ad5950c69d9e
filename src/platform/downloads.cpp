/*
 * Picks a path for a download: plain_name() reduces the suggested name to one path element, then
 * download_destination() numbers it until `exists` reports a free one. Nothing is created or
 * reserved on disk here.
 */
#include <string>

#include "platform/platform.hpp"

namespace kelvo::platform {

namespace {

constexpr int kMaxNumber = 999;

// The last path element, without control characters or leading dots (no hidden files).
std::string plain_name(std::string_view suggested) {
  auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (unsigned char c : suggested) {
    // Bytes from 0x80 up are kept, so UTF-8 letters survive.
    if (c >= 0x20 && c != 0x7f) name.push_back(static_cast<char>(c));
  }
  // A name of dots and spaces alone, such as "..", ends up empty and takes the fallback name.
  auto start = name.find_first_not_of(". ");
  name = start == std::string::npos ? "" : name.substr(start);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "téléchargement" : name;
}

}  // namespace

Result<std::filesystem::path> download_destination(const std::filesystem::path& folder, std::string_view suggested,
                                                   const std::function<bool(const std::filesystem::path&)>& exists) {
  std::string name = plain_name(suggested);
  auto dot = name.rfind('.');
  // Only the last dot splits: "a.tar.gz" becomes "a.tar (2).gz".
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  auto candidate = folder / name;
  for (int number = 2; exists(candidate); ++number) {
    // Reached once the plain name and numbers 2 to 999 are all taken.
    if (number > kMaxNumber) return Error{"no free name for " + name + " in " + folder.string()};
    candidate = folder / (stem + " (" + std::to_string(number) + ")" + extension);
  }
  return candidate;
}

}  // namespace kelvo::platform
