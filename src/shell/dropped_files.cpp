#include "shell/dropped_files.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "shell/app.hpp"
#include "shell/utf8.hpp"

namespace kelvo::shell {

using nlohmann::json;

std::string_view dropped_file_type(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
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

DroppedFile read_dropped_file(const std::filesystem::path& path, std::uintmax_t limit) {
  DroppedFile file;
  file.name = utf8_lossy(path.filename().native());
  file.type = dropped_file_type(file.name);
  std::error_code error;
  auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return file.refusal = DROPPED_FILE_UNREADABLE, file;
  if (std::filesystem::is_directory(status)) return file.refusal = DROPPED_FOLDER, file;
  if (!std::filesystem::is_regular_file(status)) return file.refusal = DROPPED_FILE_UNREADABLE, file;
  auto size = std::filesystem::file_size(path, error);
  if (error) return file.refusal = DROPPED_FILE_UNREADABLE, file;
  if (size > limit) return file.refusal = DROPPED_FILE_TOO_LARGE, file;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Read with the same limit: the file may have grown since it was measured.
  if (!in.eof() && in.fail()) return file.refusal = DROPPED_FILE_UNREADABLE, file;
  if (bytes.size() > limit) return file.refusal = DROPPED_FILE_TOO_LARGE, file;
  file.bytes = std::move(bytes);
  return file;
}

json dropped_file_json(const DroppedFile& file) {
  if (!file.bytes) return {{"name", file.name}, {"error", std::string(file.refusal.value_or(DROPPED_FILE_UNREADABLE))}};
  const auto& bytes = *file.bytes;
  std::string data(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(data.data(), data.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  data.resize(data.size() - 1);  // the terminating NUL
  return {{"name", file.name}, {"type", file.type}, {"data", std::move(data)}};
}

void take_dropped_files_command(App& app, const std::string& window, const json&, platform::Responder respond) {
  auto paths = app.platform.take_dropped_files(window);
  // Up to 50 MB a file: read off the main loop.
  app.platform.spawn([paths = std::move(paths), respond = std::move(respond)] {
    json files = json::array();
    for (const auto& path : paths) files.push_back(dropped_file_json(read_dropped_file(path)));
    respond(platform::CommandReply::value(files.dump()));
  });
}

}  // namespace kelvo::shell
