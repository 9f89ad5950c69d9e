// Files dropped on a window from another program. The engine tells the page that such a drop happened but
// hands it no file; the page takes the files from the shell, which reads only those the platform saw
// dropped on that very window, never a path the page names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/platform.hpp"

namespace kelvo::shell {

struct App;

inline constexpr std::string_view TAKE_DROPPED_FILES_COMMAND = "take_dropped_files";
// What the add sheet accepts: larger files stay out of the page's memory.
inline constexpr std::uintmax_t DROPPED_FILE_LIMIT = 50ull * 1024 * 1024;
inline constexpr std::string_view DROPPED_FILE_TOO_LARGE = "Le fichier dépasse 50 Mo.";
inline constexpr std::string_view DROPPED_FOLDER = "Un dossier ne se dépose pas : déposez les fichiers qu’il contient.";
inline constexpr std::string_view DROPPED_FILE_UNREADABLE = "Le fichier n’a pas pu être lu.";

struct DroppedFile {
  std::string name;  // UTF-8, invalid bytes replaced
  std::string type;  // media type from the extension; empty when unknown, as a browser leaves it
  std::optional<std::string> bytes;
  std::optional<std::string_view> refusal;  // set instead of bytes
};

// The media type a browser gives a file of that name; empty for an extension it does not know.
std::string_view dropped_file_type(std::string_view name);
DroppedFile read_dropped_file(const std::filesystem::path& path, std::uintmax_t limit = DROPPED_FILE_LIMIT);
// {name, type, data: base64} or {name, error}.
nlohmann::json dropped_file_json(const DroppedFile& file);

// Answers the files of the calling window's last drop, read on a worker, each once.
void take_dropped_files_command(App& app, const std::string& window, const nlohmann::json& args,
                                platform::Responder respond);

}  // namespace kelvo::shell
