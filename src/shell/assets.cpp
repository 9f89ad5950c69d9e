/*
 * Resolves request paths to decoded files with a content type. `serve` normalises the path through
 * `request_key`, tries candidate keys with `get`, and labels the first one that decodes. The table
 * holds views and pointers into the array given at construction, so that array must outlive it.
 * Decoded bytes are not kept, so `release_pages` can drop the compressed pages between requests
 * and the next `get` reads them in again.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>

#include "shell/utf8.hpp"

namespace kelvo::shell {

// Drains the output through a fixed 64 KiB buffer, so the decoded size need not be known
// beforehand.
std::optional<std::string> brotli_decode(std::string_view stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;

  std::string out;
  std::array<uint8_t, 64 * 1024> buffer;
  size_t available_in = stream.size();
  auto next_in = reinterpret_cast<const uint8_t*>(stream.data());
  while (true) {
    size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out,
                                                nullptr);
    // What is left in available_out was not written: with 65000 of 65536 bytes left, 536 are
    // appended.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean it is not the stream that was stored.
        if (available_in != 0) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" followed by two hex digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the sign: for "a%4" the test is 3 < 3, so the "%" is copied as it
    // is.
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = hex_value(text[i + 1]);
      int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, a slash. The skip then passes both digits, so decoded
        // output is not decoded a second time.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The size test comes first because substr throws when the offset lies past the end.
bool starts_with_at(std::string_view content, size_t offset, std::string_view signature) {
  return content.size() >= offset + signature.size() && content.substr(offset, signature.size()) == signature;
}

// Types recognised from the leading bytes of a file.
std::optional<std::string_view> sniffed_type(std::string_view content) {
  using namespace std::string_view_literals;
  struct Signature {
    size_t offset;
    std::string_view bytes;
    std::string_view type;
  };
  // The sv suffix keeps the zero bytes: as a plain literal, "\0asm" would become an empty view and
  // match whatever it is compared with.
  static constexpr Signature signatures[] = {
      {0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
      {0, "\xff\xd8\xff"sv, "image/jpeg"},
      {0, "GIF87a"sv, "image/gif"},
      {0, "GIF89a"sv, "image/gif"},
      {0, "\0asm"sv, "application/wasm"},
      {0, "wOFF"sv, "application/font-woff"},
      {0, "wOF2"sv, "application/font-woff"},
      {0, "OTTO"sv, "application/font-sfnt"},
      {0, "\0\1\0\0\0"sv, "application/font-sfnt"},
      {0, "%PDF-"sv, "application/pdf"},
      {0, "PK\x03\x04"sv, "application/zip"},
      {0, "\x1f\x8b"sv, "application/gzip"},
      {0, "\x1a\x45\xdf\xa3"sv, "video/webm"},
      {0, "OggS"sv, "audio/ogg"},
      {0, "ID3"sv, "audio/mpeg"},
      {0, "\0\0\1\0"sv, "image/x-icon"},
      {0, "BM"sv, "image/bmp"},
      {4, "ftyp"sv, "video/mp4"},
  };
  if (starts_with_at(content, 0, "RIFF") && starts_with_at(content, 8, "WEBP")) return "image/webp";
  if (starts_with_at(content, 0, "RIFF") && starts_with_at(content, 8, "WAVE")) return "audio/x-wav";
  for (const auto& signature : signatures) {
    if (starts_with_at(content, signature.offset, signature.bytes)) return signature.type;
  }
  return std::nullopt;
}

// The comparison is case-sensitive, and a missing or unlisted extension gives text/html. A dot in
// a directory counts too: "/v1.2/page" yields "2/page", which matches nothing.
std::string_view type_from_extension(std::string_view key) {
  auto dot = key.rfind('.');
  auto extension = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
  struct Entry {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Entry table[] = {
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  };
  for (const auto& entry : table) {
    if (entry.extension == extension) return entry.type;
  }
  return "text/html";
}

}  // namespace

// One trailing slash goes before decoding, so an encoded "%2F" at the end survives. "/docs/" gives
// "/docs"; "a", "/a" and "//a" all give "/a".
std::string request_key(std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode(request_path));
  if (path.empty()) return "/index.html";
  if (path.starts_with('/')) path.erase(0, 1);
  return path.starts_with('/') ? path : "/" + path;
}

// Outside .svg keys the bytes win over the extension: a PNG stored under a .txt key is served as
// image/png.
std::string content_type(std::string_view key, std::string_view content) {
  if (key.ends_with(".svg")) return std::string(type_from_extension(key));
  if (auto sniffed = sniffed_type(content)) return std::string(*sniffed);
  return std::string(type_from_extension(key));
}

namespace {

// Whether [begin, end) lies within one read-only mapping of a file none of whose pages was ever written
// (no copied page: "Anonymous: 0 kB"), by /proc/self/smaps; dropping such pages changes no byte.
bool in_unwritten_file(std::uintptr_t begin, std::uintptr_t end) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    // A mapping's line: "start-end perms offset device inode path", then its "Name: value" lines.
    std::uintptr_t start = 0, stop = 0, inode = 0;
    char perms[5] = "";
    // A mapping's header line fills four fields, the starred ones not being counted; the value
    // lines below it do not fit the pattern.
    if (std::sscanf(line.c_str(), "%lx-%lx %4s %*s %*s %lu", &start, &stop, perms, &inode) == 4) {
      if (inside) return false;  // the mapping ended without its Anonymous line
      if (begin < start || begin >= stop) continue;
      // The range begins in this mapping, so the answer is settled here: the mapping must also
      // hold the end, be unwritable and have an inode, which is 0 for memory without a file.
      if (end > stop || perms[1] != '-' || inode == 0) return false;
      inside = true;
    } else if (inside && line.starts_with("Anonymous:")) {
      return std::stol(line.substr(10)) == 0;
    }
  }
  return false;
}

}  // namespace

// Treats the streams as one span from the lowest to the highest address. Whatever lies between
// them is dropped too, which is why the whole span has to pass in_unwritten_file.
std::size_t AssetTable::release_pages() const {
  if (files_.empty()) return 0;
  std::uintptr_t first = UINTPTR_MAX, last = 0;
  for (const auto& file : files_) {
    auto begin = reinterpret_cast<std::uintptr_t>(file.brotli.data());
    first = std::min(first, begin);
    last = std::max(last, begin + file.brotli.size());
  }
  // Whole pages only: the pages at either end may hold other data.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, streams from 5000 to 20000 give 8192 to 16384, so 8192 bytes can go.
  // Streams from 5000 to 6000 give 8192 and 4096, and nothing is released.
  std::uintptr_t begin = (first + page - 1) / page * page, end = last / page * page;
  if (end <= begin || !in_unwritten_file(begin, end)) return 0;
  return ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0 ? end - begin : 0;
}

AssetTable::AssetTable(std::span<const EmbeddedFile> files) : files_(files) {
  by_key_.reserve(files.size());
  // With duplicate keys, emplace keeps the first file.
  for (const auto& file : files_) by_key_.emplace(file.key, &file);
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
  auto it = by_key_.find(key);
  if (it == by_key_.end()) return std::nullopt;
  return brotli_decode(it->second->brotli);
}

std::optional<ServedAsset> AssetTable::serve(std::string_view request_path) const {
  const std::string key = request_key(request_path);
  // "/docs" tries "/docs", "/docs.html", "/docs/index.html" and "/index.html". A candidate whose
  // stream does not decode is passed over like a missing one.
  for (std::string candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (auto bytes = get(candidate)) {
      // Worked out before the moves below empty the candidate and the bytes.
      auto type = content_type(candidate, *bytes);
      return ServedAsset{std::move(candidate), std::move(*bytes), std::move(type)};
    }
  }
  return std::nullopt;
}

}  // namespace kelvo::shell
