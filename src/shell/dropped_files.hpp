// Files dropped on a window from another program. The engine tells the page that such a drop happened but
// hands it no file; the page takes the files from the shell, which hands only those the platform saw
// dropped on that very window, never a path the page names. Each file is handed as the addresses of its
// parts on the local origin, each served once, read from the file when the page asks for it: the page
// reads them in turn, so the program holds one part at a time, and no file is turned into text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Request paths of the local origin under which handed files are served, and the size of a part.
inline constexpr std::string_view HANDED_FILES_PATH = "/.dropped/";
inline constexpr std::uintmax_t HANDED_FILE_PART = 4ull * 1024 * 1024;

struct DroppedFile {
  std::filesystem::path path;
  std::string name;  // UTF-8, invalid bytes replaced
  std::string type;  // media type from the extension; empty when unknown, as a browser leaves it
  std::uintmax_t size = 0;
  std::optional<std::string_view> refusal;  // why the page cannot have it
};

// The media type a browser gives a file of that name; empty for an extension it does not know.
std::string_view dropped_file_type(std::string_view name);
// Whether the page may have the file: a readable regular file up to the limit.
DroppedFile check_dropped_file(const std::filesystem::path& path, std::uintmax_t limit = DROPPED_FILE_LIMIT);
// {name, type, size, parts: [address...]} or {name, error}.
nlohmann::json dropped_file_json(const DroppedFile& file, const std::vector<std::string>& parts);

// A part of a handed file: `length` bytes from `offset`.
struct HandedPart {
  std::filesystem::path path;
  std::uintmax_t offset = 0;
  std::uintmax_t length = 0;
  bool operator==(const HandedPart&) const = default;
};

// The parts handed to pages and not read yet, by request path.
class HandedFiles {
 public:
  // The files of one drop on a window: for each, the request paths of its parts in order, secrets of the
  // page they are handed to. Parts handed to this window before and never read are no longer served.
  std::vector<std::vector<std::string>> hand(std::string_view window, const std::vector<DroppedFile>& files);
  // The part at a request path, once.
  std::optional<HandedPart> take(std::string_view request_path);

 private:
  struct Handed {
    std::string window;
    HandedPart part;
  };
  std::mutex mutex_;
  std::map<std::string, Handed, std::less<>> by_path_;
};

// Answers the files of the calling window's last drop, checked on a worker, each once.
void take_dropped_files_command(App& app, const std::string& window, const nlohmann::json& args,
                                platform::Responder respond);
// The local origin's answer for an address under HANDED_FILES_PATH: the part handed there, read from its
// file while that is still one the page may have and as long as when it was handed; absent otherwise.
std::optional<platform::Asset> serve_handed_file(App& app, std::string_view request_path);

}  // namespace kelvo::shell
