// The web client's files compiled into the program (Brotli streams), and how a request path of the
// local origin finds one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvo::shell {

struct EmbeddedFile {
  std::string_view key;     // path from the web build's root, beginning with "/"
  std::string_view brotli;  // the file's bytes, Brotli-compressed
};

// The decoded bytes, or absent when the stream is corrupt or truncated.
std::optional<std::string> brotli_decode(std::string_view stream);

// The table key a request path names (trailing "/" dropped, percent-decoded, "/" in front; the empty
// path names "/index.html").
std::string request_key(std::string_view request_path);

// Content type of a served file from its key and leading bytes.
std::string content_type(std::string_view key, std::string_view content);

struct ServedAsset {
  std::string key;  // the file served, after the fallback chain
  std::string bytes;
  std::string content_type;
};

class AssetTable {
 public:
  AssetTable() = default;
  explicit AssetTable(std::span<const EmbeddedFile> files);

  // The decoded file for an exact key; a corrupt stream counts as absent. Decodes on every call.
  std::optional<std::string> get(std::string_view key) const;

  // The file for a request path (the URL's path, still percent-encoded): the path, the path + ".html",
  // the path + "/index.html", then "/index.html". Absent only when "/index.html" is missing too.
  std::optional<ServedAsset> serve(std::string_view request_path) const;

  std::span<const EmbeddedFile> files() const { return files_; }

  // Takes the compressed streams' pages out of this process when they lie in a read-only, never written
  // mapping of a file (the program's own data, read again from the file when next asked for); streams
  // anywhere else are left alone. Returns the bytes released.
  std::size_t release_pages() const;

 private:
  std::span<const EmbeddedFile> files_;
  std::unordered_map<std::string_view, const EmbeddedFile*> by_key_;
};

}  // namespace kelvo::shell

// Generated at build time from www/.
namespace kelvo::generated {
std::span<const shell::EmbeddedFile> embedded_files();
// "'sha256-…'" sources of the scripts' decoded bytes, sorted.
std::span<const std::string_view> script_hashes();
}  // namespace kelvo::generated
