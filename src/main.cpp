// The Kelvo desktop shell on GTK and WebKitGTK.
#include "main_entry.hpp"
#include "platform/gtk/gtk_platform.hpp"

int main(int argc, char** argv) {
  auto platform = kelvo::platform::gtk::make_platform(argc, argv);
  return kelvo::run_entry(*platform);
}
