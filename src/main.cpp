// The Kelvo desktop shell on GTK and WebKitGTK.
#include "main_entry.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "shell/https.hpp"

int main(int argc, char** argv) {
  // The updater's request child: no display, no windows.
  if (auto status = kelvo::shell::run_https_helper(argc, argv)) return *status;
  auto platform = kelvo::platform::gtk::make_platform(argc, argv);
  return kelvo::run_entry(*platform);
}
