// Build tool: writes the table of the web client's files, each Brotli-compressed, as a C++ source.
// Usage: embed_www WWW_DIR OUTPUT_CPP. The output is rewritten only when its text changes, so an
// unchanged web build compiles nothing again.
#include <brotli/encode.h>
#include <sched.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

std::string compress(const std::string& bytes) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS,
                             BROTLI_MODE_GENERIC, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// The cores this process may run on (its affinity, which a container or `taskset` narrows), at least 1.
unsigned usable_cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Compresses every stream, at most one per usable core at a time: quality 11 is slow and memory-hungry,
// and a build already runs other jobs beside this one.
std::vector<std::string> compress_all(const std::vector<std::string>& contents) {
  std::vector<std::string> compressed(contents.size());
  std::vector<std::exception_ptr> failures(contents.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < contents.size(); i = next++) {
      try {
        compressed[i] = compress(contents[i]);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  std::vector<std::jthread> workers;
  const size_t count = std::min<size_t>(usable_cores(), contents.size());
  for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  workers.clear();  // joins
  for (const auto& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  return compressed;
}

// "'sha256-<Base64 of the digest>'", the script hash source of a content-security policy.
std::string script_hash(const std::string& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

// A C++ string literal of any bytes, cut into lines; octal escapes are at most three digits, so the
// character after one is never taken into it.
std::string literal(std::string_view bytes) {
  std::string out = "\"";
  size_t line = 0;
  for (unsigned char byte : bytes) {
    if (line >= 110) {
      out += "\"\n    \"";
      line = 0;
    }
    if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
      line += 1;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", byte);
      out += escape;
      line += 4;
    }
  }
  return out + "\"sv";
}

struct Entry {
  std::string key;
  size_t stream;  // index into the distinct streams
};

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 3) {
    std::cerr << "usage: embed_www WWW_DIR OUTPUT_CPP\n";
    return 2;
  }
  const fs::path root = argv[1];
  const fs::path output = argv[2];
  if (!fs::is_directory(root)) {
    std::cerr << "embed_www: " << root << " is not a folder; build the web client first (npm run build)\n";
    return 1;
  }
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");

  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    files.emplace_back("/" + fs::relative(item.path(), root).generic_string(), item.path());
  }
  std::ranges::sort(files);

  // Identical files share one stream.
  std::vector<std::string> contents;
  std::map<std::string, size_t> stream_of_content;
  std::vector<Entry> entries;
  std::vector<std::string> hashes;
  for (const auto& [key, path] : files) {
    std::string bytes = read_file(path);
    if (key.ends_with(".js")) hashes.push_back(script_hash(bytes));
    auto [it, added] = stream_of_content.try_emplace(bytes, contents.size());
    if (added) contents.push_back(std::move(bytes));
    entries.push_back({key, it->second});
  }
  std::ranges::sort(hashes);

  const std::vector<std::string> compressed = compress_all(contents);

  std::ostringstream code;
  code << "// Generated by embed_www from the web client's build. Do not edit.\n"
       << "#include <array>\n#include <string_view>\n\n#include \"shell/assets.hpp\"\n\n"
       << "namespace kelvo::generated {\nnamespace {\nusing namespace std::string_view_literals;\n\n";
  for (size_t i = 0; i < compressed.size(); ++i) {
    code << "constexpr std::string_view stream_" << i << " =\n    " << literal(compressed[i]) << ";\n\n";
  }
  code << "constexpr std::array<shell::EmbeddedFile, " << entries.size() << "> files{{\n";
  for (const auto& entry : entries) code << "    {" << literal(entry.key) << ", stream_" << entry.stream << "},\n";
  code << "}};\n\nconstexpr std::array<std::string_view, " << hashes.size() << "> hashes{{\n";
  for (const auto& hash : hashes) code << "    " << literal(hash) << ",\n";
  code << "}};\n\n}  // namespace\n\n"
       << "std::span<const shell::EmbeddedFile> embedded_files() { return files; }\n"
       << "std::span<const std::string_view> script_hashes() { return hashes; }\n\n"
       << "}  // namespace kelvo::generated\n";

  const std::string text = std::move(code).str();
  if (fs::exists(output) && read_file(output) == text) return 0;
  fs::create_directories(output.parent_path());
  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
  }
  fs::rename(temporary, output);
  return 0;
} catch (const std::exception& error) {
  std::cerr << "embed_www: " << error.what() << "\n";
  return 1;
}
