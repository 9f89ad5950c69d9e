/*
 * Hands dropped files to a page as one-time addresses of 4 MiB parts. The command takes the
 * window's dropped paths, checks them on a worker, registers the parts in `HandedFiles` and
 * answers with JSON. When the page requests an address, `serve_handed_file` takes the part out of
 * the table, checks the file again and reads just that range. The table is shared between the
 * worker and the serving side, so its mutex guards each access.
 */
#include "shell/dropped_files.hpp"

#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/app.hpp"
#include "shell/utf8.hpp"

namespace kelvo::shell {

using nlohmann::json;

std::string_view dropped_file_type(std::string_view name) {
  auto dot = name.rfind('.');
  // A name whose sole dot comes first, such as ".png", has no extension. "a.tar.gz" counts as
  // "gz".
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which bytes outside ASCII could be as plain char.
  std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
  struct Entry {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Entry table[] = {
      {"pdf", "application/pdf"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"svg", "image/svg+xml"},
      {"heic", "image/heic"},
      {"csv", "text/csv"},
      {"txt", "text/plain"},
      {"md", "text/markdown"},
      {"html", "text/html"},
      {"json", "application/json"},
      {"xml", "application/xml"},
      {"zip", "application/zip"},
      {"gz", "application/gzip"},
      {"doc", "application/msword"},
      {"xls", "application/vnd.ms-excel"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"odt", "application/vnd.oasis.opendocument.text"},
      {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
      {"mp3", "audio/mpeg"},
      {"mp4", "video/mp4"},
  };
  for (const auto& entry : table) {
    if (entry.extension == extension) return entry.type;
  }
  return {};
}

// The name and type are filled in before the checks, so a refused file can still be named to the
// page. The size is set on success and stays 0 in a refusal.
DroppedFile check_dropped_file(const std::filesystem::path& path, std::uintmax_t limit) {
  DroppedFile file;
  file.path = path;
  file.name = utf8_lossy(path.filename().native());
  file.type = dropped_file_type(file.name);
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  // The returns below use the comma operator: they set the refusal, then return the file.
  if (error || !std::filesystem::exists(status)) return file.refusal = DROPPED_FILE_UNREADABLE, file;
  if (std::filesystem::is_directory(status)) return file.refusal = DROPPED_FOLDER, file;
  if (!std::filesystem::is_regular_file(status)) return file.refusal = DROPPED_FILE_UNREADABLE, file;
  auto size = std::filesystem::file_size(path, error);
  if (error) return file.refusal = DROPPED_FILE_UNREADABLE, file;
  // A file of exactly the limit is accepted.
  if (size > limit) return file.refusal = DROPPED_FILE_TOO_LARGE, file;
  if (::access(path.c_str(), R_OK) != 0) return file.refusal = DROPPED_FILE_UNREADABLE, file;
  file.size = size;
  return file;
}

json dropped_file_json(const DroppedFile& file, const std::vector<std::string>& parts) {
  if (file.refusal) return {{"name", file.name}, {"error", std::string(*file.refusal)}};
  return {{"name", file.name}, {"type", file.type}, {"size", file.size}, {"parts", parts}};
}

namespace {

// 16 random bytes become 32 hex digits after the prefix; the byte 0x3f is written "3f". The page
// must be told the path, as it cannot be worked out from the file.
std::string secret_request_path() {
  std::array<unsigned char, 16> secret;
  randombytes_buf(secret.data(), secret.size());
  std::string request_path(HANDED_FILES_PATH);
  for (unsigned char byte : secret) {
    static constexpr char digits[] = "0123456789abcdef";
    request_path += digits[byte >> 4];
    request_path += digits[byte & 15];
  }
  return request_path;
}

}  // namespace

std::vector<std::vector<std::string>> HandedFiles::hand(std::string_view window, const std::vector<DroppedFile>& files) {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) std::abort();  // no secret can be drawn
  std::lock_guard lock(mutex_);
  std::erase_if(by_path_, [&](const auto& entry) { return entry.second.window == window; });
  std::vector<std::vector<std::string>> addresses;
  for (const auto& file : files) {
    // Added before the refusal test, so that the result keeps one entry per file, in the same
    // order; the command pairs the two lists by index.
    auto& parts = addresses.emplace_back();
    if (file.refusal) continue;
    // A 10 MiB file gives offsets 0, 4 and 8 MiB with lengths 4, 4 and 2 MiB. An empty file gives
    // no parts, and the page learns its size of 0 from the JSON.
    for (std::uintmax_t offset = 0; offset < file.size; offset += HANDED_FILE_PART) {
      parts.push_back(secret_request_path());
      by_path_.emplace(parts.back(), Handed{std::string(window), {file.path, offset, std::min(HANDED_FILE_PART, file.size - offset)}});
    }
  }
  return addresses;
}

// Lookup and removal happen under one lock, so two requests for the same path cannot both get the
// part.
std::optional<HandedPart> HandedFiles::take(std::string_view request_path) {
  std::lock_guard lock(mutex_);
  auto found = by_path_.find(request_path);
  if (found == by_path_.end()) return std::nullopt;
  HandedPart part = std::move(found->second.part);
  by_path_.erase(found);
  return part;
}

void take_dropped_files_command(App& app, const std::string& window, const json&, platform::Responder respond) {
  auto paths = app.platform.take_dropped_files(window);
  HandedFiles& handed = app.handed_files;
  // The files may lie on a slow disk or a network mount: checked off the main loop.
  app.platform.spawn([&handed, window, paths = std::move(paths), respond = std::move(respond)] {
    std::vector<DroppedFile> files;
    for (const auto& path : paths) files.push_back(check_dropped_file(path));
    auto addresses = handed.hand(window, files);
    json answer = json::array();
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::vector<std::string> parts;
      // The leading "/" of the request path is dropped before the address is built.
      for (const auto& request_path : addresses[i]) parts.push_back(platform::local_url(request_path.substr(1)));
      answer.push_back(dropped_file_json(files[i], parts));
    }
    respond(platform::CommandReply::value(answer.dump()));
  });
}

std::optional<platform::Asset> serve_handed_file(App& app, std::string_view request_path) {
  // The part is used up here, even if a check or the read below fails; the same address then finds
  // nothing.
  auto part = app.handed_files.take(request_path);
  if (!part) return std::nullopt;
  // Checked again: the file may have changed since the page was told of it.
  DroppedFile file = check_dropped_file(part->path);
  // A file that has grown still passes, since the test asks just that the part's end lies within
  // it.
  if (file.refusal || file.size < part->offset + part->length) return std::nullopt;
  std::ifstream in(part->path, std::ios::binary);
  std::vector<std::uint8_t> bytes(part->length);
  in.seekg(static_cast<std::streamoff>(part->offset));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A short read sets the stream's fail state, so a file cut after the check gives no answer
  // rather than a part padded with zeros.
  if (!in) return std::nullopt;
  return platform::Asset{std::move(bytes), "application/octet-stream"};
}

}  // namespace kelvo::shell
