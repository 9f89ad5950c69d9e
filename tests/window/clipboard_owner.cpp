// Owns the clipboard with a PNG picture, as a screenshot tool or an image viewer's "Copy" leaves it, for the
// window tests that paste a picture into the program:
//   clipboard_owner <png file>
// Offers the file's bytes as image/png only, prints "owned" once it owns the clipboard, and ends when
// another program takes the clipboard or when it is stopped.

#include <gtk/gtk.h>

#include <cstdio>

namespace {

gchar* png = nullptr;
gsize png_length = 0;

void give_png(GtkClipboard*, GtkSelectionData* data, guint, gpointer) {
  gtk_selection_data_set(data, gdk_atom_intern_static_string("image/png"), 8, reinterpret_cast<const guchar*>(png),
                         static_cast<gint>(png_length));
}

void lost(GtkClipboard*, gpointer) { gtk_main_quit(); }

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2 || !g_file_get_contents(argv[1], &png, &png_length, nullptr)) {
    std::fprintf(stderr, "usage: clipboard_owner <png file>\n");
    return 2;
  }
  GtkTargetEntry target{const_cast<gchar*>("image/png"), 0, 0};
  if (!gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), &target, 1, give_png, lost, nullptr)) {
    std::fprintf(stderr, "clipboard_owner: the clipboard could not be owned\n");
    return 1;
  }
  std::puts("owned");
  std::fflush(stdout);
  gtk_main();
  return 0;
}
