// The real program (the shell on the GTK platform layer) serving fixture pages in place of the web
// client, so window tests can watch what the shell does to a page:  shell_probe <fixtures folder> [args]
// Every file of the folder is served under its name; "index.html" is the page of every instance window.
// The remaining arguments reach the program as they would reach kelvo (links among them).
// KELVO_PROBE_FIXTURES names the folder in place of the first argument.
// KELVO_PROBE_UPDATE_ENDPOINT and KELVO_PROBE_UPDATE_PUBKEY replace the updater's server and public key.

#include <brotli/encode.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "main_entry.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "shell/assets.hpp"
#include "shell/https.hpp"

namespace {

std::string brotli(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                        reinterpret_cast<const uint8_t*>(bytes.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = kelvo::shell::run_https_helper(argc, argv)) return *status;
  // The folder: the first argument, or KELVO_PROBE_FIXTURES, which a restart (run without arguments) keeps.
  const char* from_environment = std::getenv("KELVO_PROBE_FIXTURES");
  if (!from_environment && argc < 2) return 2;
  const std::filesystem::path folder = from_environment ? from_environment : argv[1];
  char** rest = from_environment ? argv + 1 : argv + 2;
  std::vector<std::string> keys, streams;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    keys.push_back("/" + entry.path().filename().string());
    streams.push_back(brotli(std::string((std::istreambuf_iterator<char>(in)), {})));
  }
  std::vector<kelvo::shell::EmbeddedFile> files;
  for (std::size_t i = 0; i < keys.size(); ++i) files.push_back({keys[i], streams[i]});

  std::vector<char*> args{argv[0]};
  args.insert(args.end(), rest, argv + argc);
  auto count = static_cast<int>(args.size());
  args.push_back(nullptr);
  auto platform = kelvo::platform::gtk::make_platform(count, args.data());
  return kelvo::run_entry(*platform, [&files] {
    auto context = kelvo::configuration::build_context(files, {});
    // An update test's own server and signing key in place of the maker's.
    if (const char* endpoint = std::getenv("KELVO_PROBE_UPDATE_ENDPOINT")) context.configuration.updater.endpoints = {endpoint};
    if (const char* key = std::getenv("KELVO_PROBE_UPDATE_PUBKEY")) context.configuration.updater.pubkey = key;
    return context;
  });
}
